// The reservation rules without a window: the customer lookup, the list filter with its
// lending-time bounds and order, the state column, the pick list, and writing.
#include "reservations/Reservations.h"
#include "support/TestShop.h"

#include <QTest>

using namespace Reservations;

namespace {

const QDate kToday(2026, 3, 10);

} // namespace

class TestReservationRules : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void customerByCodeThenByName();
    void lendingTime_data();
    void lendingTime();
    void customerAndShowFilters();
    void statesCountFulfilledDuplicates();
    void filterTexts();
    void pickListKeepsEachBookOnce();
    void parseDay_data();
    void parseDay();
    void writeIsAllOrNothing();
    void writeRefusals();

private:
    // A reservation wanted `days` from today (null: no desired day).
    qint64 reserve(const QString& book, const QString& guest, const QVariant& days, bool done = false)
    {
        shop->db().exec("INSERT INTO SubBook (BookCode, GuestCode, SubDate, SubDate2, SubEnd) "
                        "VALUES (:b, :g, '2026-03-01 00:00:00', :w, :e)",
                        {{"b", book},
                         {"g", guest},
                         {"w", days.isNull() ? QVariant() : QVariant(toDbText(kToday.addDays(days.toInt())))},
                         {"e", done ? 1 : 0}});
        return shop->db().lastInsertId();
    }
    // The listed reservations' numbers, in list order.
    QList<qint64> listed(const ListFilter& f)
    {
        Dataset d(shop->db());
        d.setTable("SubBook", f.where, f.orderBy);
        for (auto it = f.params.cbegin(); it != f.params.cend(); ++it)
            d.setParam(it.key(), it.value());
        d.open();
        QList<qint64> out;
        for (int r = 1; r <= d.recordCount(); ++r)
            out << d.valueAt(r, d.fieldIndex("NO")).toLongLong();
        return out;
    }

    std::unique_ptr<TestShop> shop;
};

void TestReservationRules::init()
{
    shop = std::make_unique<TestShop>(QDateTime(kToday, QTime(10, 0)));
    shop->addGuest("G001", "王小明");
    shop->addGuest("G002", "李美玲");
    shop->addGuest("G003", "王小明");
    shop->db().exec("UPDATE Guest SET TEL = '0911222333' WHERE GuestCode = 'G001'");
    shop->addBook("B1", "海賊王", 101, 10, 5, 2);
    shop->addBook("B2", "火影忍者", 101, 10, 5, 1);
    shop->addLoan("G002", "B2", 1, 2); // its one copy is out
}

void TestReservationRules::cleanup()
{
    shop.reset();
}

void TestReservationRules::customerByCodeThenByName()
{
    Lookup l = findCustomer(shop->db(), "g001");
    QVERIFY(l.byCode);
    QCOMPARE(l.customer.code, QString("G001"));
    QCOMPARE(customerText(l.customer), QString("取得客戶代碼=G001 / 姓名=王小明 / 電話=0911222333"));

    l = findCustomer(shop->db(), "王小明"); // shared: the first registered
    QVERIFY(!l.byCode);
    QCOMPARE(l.customer.code, QString("G001"));

    QVERIFY(!findCustomer(shop->db(), "nobody").customer.found());
    QVERIFY(!findCustomer(shop->db(), "' OR '1'='1").customer.found());
    QVERIFY(!findCustomer(shop->db(), "").customer.found());
}

void TestReservationRules::lendingTime_data()
{
    QTest::addColumn<int>("days");
    QTest::addColumn<QList<int>>("wanted"); // desired days (from today) listed, in list order
    QTest::newRow("today and tomorrow: yesterday to tomorrow") << 1 << QList<int>({1, 0, -1});
    QTest::newRow("three days either side, both ends in") << 3 << QList<int>({3, 2, 1, 0, -1, -3});
    QTest::newRow("a week either side") << 7 << QList<int>({7, 4, 3, 2, 1, 0, -1, -3, -4, -7});
    QTest::newRow("no limit, never without a day") << kAnyTime << QList<int>({8, 7, 4, 3, 2, 1, 0, -1, -3, -4, -7, -8});
}

void TestReservationRules::lendingTime()
{
    QFETCH(int, days);
    QFETCH(QList<int>, wanted);
    QHash<qint64, int> dayOf;
    for (int d : {-8, -7, -4, -3, -1, 0, 1, 2, 3, 4, 7, 8})
        dayOf.insert(reserve("B1", "G001", d), d);
    reserve("B1", "G001", QVariant()); // no desired day
    // A desired moment late on the last day still counts as that day.
    shop->db().exec("UPDATE SubBook SET SubDate2 = '2026-03-12 18:30:00' WHERE SubDate2 = '2026-03-12 00:00:00'");
    dayOf.insert(dayOf.key(2), 2);

    QList<int> got;
    for (qint64 no : listed(listFilter(QString(), false, Show::Pending, days, kToday)))
        got << dayOf.value(no, 999);
    QCOMPARE(got, wanted);
}

void TestReservationRules::customerAndShowFilters()
{
    const qint64 a = reserve("B1", "G001", 1);
    const qint64 b = reserve("B2", "G003", 2, true);
    const qint64 c = reserve("B2", "G002", 3);
    const qint64 gone = reserve("NOBOOK", "G001", 1); // its book was deleted
    Q_UNUSED(gone);
    const QList<qint64> everyone = {c, b, a};
    QCOMPARE(listed(listFilter("", false, Show::All, kAnyTime, kToday)), everyone);
    QCOMPARE(listed(listFilter("", false, Show::Pending, kAnyTime, kToday)), QList<qint64>({c, a}));
    QCOMPARE(listed(listFilter("g003", true, Show::All, kAnyTime, kToday)), QList<qint64>({b}));
    // A shared name lists both customers' reservations.
    QCOMPARE(listed(listFilter("王小明", false, Show::All, kAnyTime, kToday)), QList<qint64>({b, a}));
    QCOMPARE(listed(listFilter("nobody", false, Show::All, kAnyTime, kToday)), QList<qint64>());
    // The opening list has no date condition.
    const qint64 undated = reserve("B1", "G002", QVariant());
    QCOMPARE(listed(openingFilter()), QList<qint64>({c, a, undated}));
}

void TestReservationRules::statesCountFulfilledDuplicates()
{
    const qint64 pairA = reserve("B2", "G001", 1);
    const qint64 pairB = reserve("b2", "G001", 2, true); // the same book, another letter case
    const qint64 onShelf = reserve("B1", "G002", 1);
    const qint64 noneLeft = reserve("B2", "G002", 1);
    const QHash<qint64, Details> pending = details(shop->db(), listFilter("", false, Show::Pending, kAnyTime, kToday));
    QCOMPARE(pending.size(), 3);
    QCOMPARE(stateText(pending.value(pairA)), QString("重複預約")); // its pair is fulfilled and not listed
    QCOMPARE(stateText(pending.value(onShelf)), QString("有現書"));
    QCOMPARE(stateText(pending.value(noneLeft)), QString("無現書"));
    QCOMPARE(pending.value(onShelf).onShelf, 2);
    QCOMPARE(pending.value(onShelf).guestName, QString("李美玲"));
    QCOMPARE(pending.value(onShelf).bookName, QString("海賊王"));

    const QHash<qint64, Details> all = details(shop->db(), listFilter("", false, Show::All, kAnyTime, kToday));
    QCOMPARE(stateText(all.value(pairB)), QString("重複預約"));
}

void TestReservationRules::filterTexts()
{
    QCOMPARE(filterText("", Show::Pending, kAnyTime, kToday), QString("搜尋所有客戶 / 尚未出借資料 / 日期範圍無限制"));
    QCOMPARE(filterText("G001", Show::All, 3, kToday),
             QString("客戶名稱=G001 / 全部預約資料 / 從 2026/03/07 到 2026/03/13 止"));
    QCOMPARE(openingFilterText(), QString("搜尋所有客戶 / 尚未出借的預約 / 日期範圍無限制"));
}

void TestReservationRules::pickListKeepsEachBookOnce()
{
    PickList p;
    QVERIFY(p.add({"B1", "海賊王", "1"}));
    QVERIFY(!p.add({"b1", "海賊王", "1"}));
    QVERIFY(p.add({"B2", "火影忍者", "3"}));
    QCOMPARE(p.entries().last().text(), QString("B2          火影忍者 3"));
    p.replaceAll({{"B3", "x", "1"}, {"B1", "y", "1"}, {"B3", "x", "1"}});
    QCOMPARE(p.codes(), QStringList({"B3", "B1"}));
    p.removeAt(5);
    p.removeAt(0);
    QCOMPARE(p.codes(), QStringList({"B1"}));
    QVERIFY(p.add({"B3", "x", "1"})); // removed: may come back
    p.clear();
    QVERIFY(p.isEmpty());
    QVERIFY(p.add({"B1", "", ""}));
}

void TestReservationRules::parseDay_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QDate>("day");
    QTest::newRow("shown form") << "2026/03/16" << QDate(2026, 3, 16);
    QTest::newRow("dashes") << "2026-03-16" << QDate(2026, 3, 16);
    QTest::newRow("digits only") << "20260316" << QDate(2026, 3, 16);
    QTest::newRow("no such day") << "2026/02/30" << QDate();
    QTest::newRow("half typed") << "2026/03/" << QDate();
    QTest::newRow("empty mask") << "//" << QDate();
}

void TestReservationRules::parseDay()
{
    QFETCH(QString, typed);
    QFETCH(QDate, day);
    QCOMPARE(Reservations::parseDay(typed), day);
}

void TestReservationRules::writeIsAllOrNothing()
{
    QCOMPARE(write(shop->db(), "G001", {"B1", "B2"}, kToday, kToday.addDays(6)), 2);
    QCOMPARE(shop->count("SubBook", "GuestCode = 'G001' AND SubDate = '2026-03-10 00:00:00' AND "
                                    "SubDate2 = '2026-03-16 00:00:00' AND SubEnd = 0"),
             2);
    // The second book cannot be written: neither is.
    const QString tooLong(31, QLatin1Char('X'));
    QVERIFY_THROWS_EXCEPTION(DbError, write(shop->db(), "G002", {"B1", tooLong}, kToday, kToday));
    QCOMPARE(shop->count("SubBook", "GuestCode = 'G002'"), 0);
    QVERIFY(!shop->db().inTransaction());
    QCOMPARE(write(shop->db(), "G002", {}, kToday, QDate()), 0); // nothing to write, nothing asked
    QVERIFY(shop->prompts.shown().isEmpty());
}

void TestReservationRules::writeRefusals()
{
    QVERIFY_THROWS_EXCEPTION(Abort, write(shop->db(), "G001", {"B1"}, kToday, QDate()));
    QCOMPARE(shop->prompts.last().text, QString("欲借日期不是正確的日期，請重新輸入！"));
    QVERIFY_THROWS_EXCEPTION(Abort, write(shop->db(), "G999", {"B1"}, kToday, kToday));
    QCOMPARE(shop->prompts.last().text, QString("客戶「G999」已經不在客戶資料中，預約沒有寫入！"));
    QCOMPARE(shop->count("SubBook"), 0);
    QVERIFY(!shop->db().inTransaction());
}

QTEST_MAIN(TestReservationRules)
#include "test_reservation_rules.moc"
