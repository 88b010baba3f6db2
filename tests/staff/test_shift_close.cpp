// The hand-over without its windows: what a shift's record sums, where a shift
// begins and ends, what a refused or failed hand-over leaves, the cash boxes'
// reading, and the on-duty employee a restarted desk takes up.
#include "customers/Payments.h"
#include "desk/DeskSession.h"
#include "staff/ShiftClose.h"
#include "support/TestShop.h"

#include <QTest>

#include <memory>

using namespace ShiftClose;

namespace {

const QDate kDay(2026, 3, 10);
QDateTime at(int h, int m = 0, int s = 0)
{
    return QDateTime(kDay, QTime(h, m, s));
}

} // namespace

class TestShiftClose : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void shiftSums();
    void drawerAddsUp();
    void refusedHandOverWritesNothing_data();
    void refusedHandOverWritesNothing();
    void periodEndsBeforeTheHandOverInstant();
    void handOverWithoutBusinessKeepsTheCounts();
    void refusedTakerChangesNothing_data();
    void refusedTakerChangesNothing();
    void failedInsertWritesNothing();
    void openVisitRefusesTheHandOver();
    void readCount_data();
    void readCount();
    void cashTotal();
    void restartKeepsTheShift();

private:
    void addWorker(const QString& code, const QVariant& pswd, const QString& name, bool resigned = false)
    {
        shop->db().exec(QStringLiteral("INSERT INTO Worker (CODE, PSWD, Name, flgLV) VALUES (:c, :p, :n, :r)"),
                        {{"c", code}, {"p", pswd}, {"n", name}, {"r", resigned}});
    }
    void journal(const QString& mode, int cost, int piece, const QDateTime& when)
    {
        shop->dm->appendGuestCost("G1", mode, "", "6475", cost, piece, when);
    }
    void loan(const QString& guest, const QString& state, const QDateTime& rdate, const QVariant& bdate = {})
    {
        shop->db().exec(QStringLiteral("INSERT INTO Rent_Back (Guest_CODE, Book_Code, RDate, BDate, piece, Bstate) "
                                       "VALUES (:g, 'B1', :r, :b, 10, :s)"),
                        {{"g", guest}, {"r", rdate}, {"b", bdate}, {"s", state}});
    }
    Outcome handOver(const QDateTime& from, const QDateTime& to, const Counts& counts = {})
    {
        return ShiftClose::handOver(shop->db(), {"6475", "A1", "pw", counts, from, to});
    }
    QVariant record(const QString& column, qint64 no)
    {
        return shop->scalar(QStringLiteral("SELECT \"%1\" FROM WorkClass WHERE NO = :no").arg(column), {{"no", no}});
    }
    QString dump()
    {
        QString out;
        for (const char* table : {"WorkClass", "GuestCost", "Rent_Back", "Worker"}) {
            Statement st(shop->db(), QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(table));
            st.bind({});
            while (st.step())
                for (int i = 0; i < st.columnCount(); ++i)
                    out += st.value(i).toString() + QLatin1Char('|');
            out += QLatin1Char('\n');
        }
        return out;
    }

    std::unique_ptr<TestShop> shop;
};

void TestShiftClose::init()
{
    shop = std::make_unique<TestShop>(at(20));
    addWorker("A1", "pw", QStringLiteral("林小美"));
}

void TestShiftClose::cleanup()
{
    shop.reset();
}

void TestShiftClose::shiftSums()
{
    // In the shift 09:00-18:00: a rental of 30, a renewal of 20, a prepayment of 500 cash for 550
    // credit, a compensation, a reading, a fine, goods and a refund.
    journal("DR", 0, -30, at(10));
    journal("CO", 0, -20, at(11));
    journal("I", 500, 550, at(12));
    journal("PN", 0, -50, at(13));
    journal("IN", 0, -15, at(14));
    journal("OV", 0, -5, at(15));
    journal("TH", 40, 0, at(15));
    journal("TH", 0, -60, at(15, 30));
    journal("RT", -100, -100, at(16));
    journal("DR", 0, -99, at(8, 59, 59)); // the shift before
    loan("G1", "RetB", at(10));
    loan("G1", "RetB", at(11));
    loan("G2", "con1", at(11), at(11)); // a renewal: counted in no column, but G2 was served
    loan("G1", "BCK", at(8), at(12));   // lent before the shift, returned in it
    loan("A001", "IN", at(14), at(14)); // a walk-in reading: no customer
    loan("G3", "RetB", at(8));          // the shift before
    loan("G3", "BCK", at(8), at(18));   // returned at the hand-over: the next shift's

    const Outcome done = handOver(at(9), at(18), {1, 0, 1, 1, 1, 1, 0});
    QVERIFY2(done.ok, qPrintable(done.error));
    const QList<std::pair<const char*, int>> expected = {
        {"RetMoney", 50},  {"GetMoney", 500},  {"indemnify", 0},   {"RetInMoney", 15}, {"fineMoney", 5},
        {"SellMoney", 60}, {"GrossMoney", 0},  {"RetBook", 2},     {"BacBook", 1},     {"RetInBook", 1},
        {"PeopNum", 2},    {"TwoThousand", 1}, {"FiveHundred", 1}, {"Ten", 1},         {"One", 0}};
    for (const auto& [column, value] : expected)
        QCOMPARE(record(column, done.no).toInt(), value);
    QCOMPARE(record("WorkOver", done.no).toString(), QString("6475"));
    QCOMPARE(record("WorkTake", done.no).toString(), QString("A1"));
    QCOMPARE(dbDateTime(record("ClassTime", done.no)), at(18));
    QCOMPARE(done.next.code, QString("A1"));
    QCOMPARE(done.next.name, QStringLiteral("林小美"));
    QCOMPARE(done.next.start, at(18));
}

void TestShiftClose::drawerAddsUp()
{
    // The shift before handed 1,000 over at 09:00; A1 runs the shift as the desk and the pay
    // window do: a payment, a scheme purchase, a refund, a walk-in reading, a cash amount and a
    // visit settled from the balance.
    QVERIFY(handOver(at(8), at(9), {0, 1, 0, 0, 0, 0, 0}).ok);
    shop->addGuest("G1", QStringLiteral("王小明"), 0);
    shop->addBook("B1", QStringLiteral("海賊王"), 101, 10);
    shop->addBook("B2", QStringLiteral("雜誌"), 301, 15);
    Clock::set(at(10));
    DeskSession desk(shop->db());
    QCOMPARE(desk.dutyCode(), QString("A1"));
    Payments::SetPayCustomer("G1");
    QCOMPARE(Payments::CommitPayment(500, 500, "A1"), Payments::Result::Booked);
    QCOMPARE(Payments::CommitPayment(1000, 1100, "A1"), Payments::Result::Booked); // "預繳 1000 送 100"
    QCOMPARE(Payments::refund(100, "A1"), Payments::Result::Booked);
    const qint64 refunded = shop->scalar("SELECT Cost FROM GuestCost WHERE Mode = 'RT'").toLongLong();
    QVERIFY(refunded < 0);
    desk.WalkInReading("B2");
    desk.EnterAmount("30");
    desk.SubmitInput("G1");
    desk.SubmitInput("B1");
    desk.SubmitInput(QString());
    QCOMPARE(shop->count("GuestCost", "Mode = 'DR'"), 1);

    const CashFlow flow = cashFlow(shop->db(), at(9), at(18));
    QCOMPARE(flow.opening, 1000);
    QCOMPARE(flow.payments, 1500);
    QCOMPARE(flow.refunds, refunded);
    QCOMPARE(flow.walkIns, 15);
    QCOMPARE(flow.amounts, 30);
    QCOMPARE(flow.other, 0);
    const qint64 expected = 1000 + 1500 + refunded + 15 + 30;
    QCOMPARE(flow.expected(), expected);

    // Counted 5 short of that.
    const qint64 counted = expected - 5;
    const Counts counts{counted / 2000, counted % 2000 / 1000, counted % 1000 / 500, counted % 500 / 100,
                        counted % 100 / 50, counted % 50 / 10, counted % 10};
    const Outcome done = ShiftClose::handOver(shop->db(), {"A1", "A1", "pw", counts, at(9), at(18)});
    QVERIFY2(done.ok, qPrintable(done.error));
    QCOMPARE(done.flow.expected(), expected);
    QCOMPARE(record("ExpectMoney", done.no).toLongLong(), expected);
    QCOMPARE(record("DiffMoney", done.no).toLongLong(), -5);
    QCOMPARE(dbDateTime(record("ShiftStart", done.no)), at(9));
    QCOMPARE(ShiftClose::differenceCaption(-5), QStringLiteral("短少"));
    QCOMPARE(ShiftClose::differenceCaption(5), QStringLiteral("溢收"));
    // The record's own figures are as they always were.
    const QList<std::pair<const char*, int>> figures = {{"GetMoney", 1500}, {"RetMoney", 10},  {"RetInMoney", 15},
                                                        {"fineMoney", 0},   {"RetBook", 1},    {"RetInBook", 1},
                                                        {"PeopNum", 1},     {"indemnify", 0}};
    for (const auto& [column, value] : figures)
        QCOMPARE(record(column, done.no).toInt(), value);
}

void TestShiftClose::refusedHandOverWritesNothing_data()
{
    QTest::addColumn<QString>("over");
    QTest::addColumn<QDateTime>("moment");
    QTest::addColumn<QString>("error");
    QTest::newRow("handing-over code of no employee")
        << "9999" << at(18) << QStringLiteral("交班員工代號「9999」查無此員工，無法交班！");
    QTest::newRow("same second as the last hand-over")
        << "6475" << at(12) << QStringLiteral("上一次交班就在這一秒，請稍候一秒再交班！");
    QTest::newRow("clock behind the last hand-over")
        << "6475" << at(11, 59)
        << QStringLiteral("電腦的時鐘（2026/03/10 11:59:00）早於上一次交班的時間（2026/03/10 12:00:00），"
                          "請先校正電腦的日期與時間再交班！");
}

void TestShiftClose::refusedHandOverWritesNothing()
{
    QFETCH(QString, over);
    QFETCH(QDateTime, moment);
    QFETCH(QString, error);
    QVERIFY(handOver(at(9), at(12)).ok);
    journal("DR", 0, -30, at(12));
    const QString before = dump();
    const Outcome done = ShiftClose::handOver(shop->db(), {over, "A1", "pw", {}, at(12), moment});
    QVERIFY(!done.ok);
    QCOMPARE(done.error, error);
    QCOMPARE(dump(), before);
    // The next second is a hand-over of its own.
    QVERIFY(ShiftClose::handOver(shop->db(), {"6475", "A1", "pw", {}, at(12), at(12, 0, 1)}).ok);
}

void TestShiftClose::periodEndsBeforeTheHandOverInstant()
{
    journal("DR", 0, -30, at(12));
    loan("G1", "RetB", at(12));
    loan("G2", "RetB", at(12, 0, 1));
    const Outcome first = handOver(at(9), at(12));
    const Outcome second = handOver(at(12), at(12, 30));
    QVERIFY(first.ok && second.ok);
    QCOMPARE(record("RetMoney", first.no).toInt(), 0);
    QCOMPARE(record("RetBook", first.no).toInt(), 0);
    QCOMPARE(record("PeopNum", first.no).toInt(), 0);
    QCOMPARE(record("RetMoney", second.no).toInt(), 30);
    QCOMPARE(record("RetBook", second.no).toInt(), 2);
    QCOMPARE(record("PeopNum", second.no).toInt(), 2);
}

void TestShiftClose::handOverWithoutBusinessKeepsTheCounts()
{
    const Outcome first = handOver(at(9), at(12), {1, 2, 3, 4, 5, 6, 7});
    const Outcome second = handOver(at(12), at(12, 0, 1), {0, 0, 0, 0, 0, 0, 32767});
    QVERIFY(first.ok && second.ok);
    QVERIFY(second.no > first.no);
    for (const char* column :
         {"SellMoney", "GetMoney", "RetMoney", "RetInMoney", "fineMoney", "RetBook", "BacBook", "RetInBook", "PeopNum"})
        QCOMPARE(record(column, second.no).toInt(), 0);
    QCOMPARE(record("Thousand", first.no).toInt(), 2);
    QCOMPARE(record("One", first.no).toInt(), 7);
    QCOMPARE(record("One", second.no).toInt(), 32767);
}

void TestShiftClose::refusedTakerChangesNothing_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("right") << "A1"
                           << "pw" << true;
    QTest::newRow("password in other letter case") << "a1"
                                                   << "PW" << true;
    QTest::newRow("resigned employee") << "R1"
                                       << "r" << true;
    QTest::newRow("no password stored, none typed") << "N1"
                                                    << "" << true;
    QTest::newRow("wrong password") << "A1"
                                    << "px" << false;
    QTest::newRow("unknown code") << "ZZ"
                                  << "pw" << false;
    QTest::newRow("another's password") << "A1"
                                        << "r" << false;
}

void TestShiftClose::refusedTakerChangesNothing()
{
    QFETCH(QString, code);
    QFETCH(QString, password);
    QFETCH(bool, accepted);
    addWorker("R1", "r", QStringLiteral("離職者"), true);
    addWorker("N1", QVariant(), QStringLiteral("無密碼"));
    journal("DR", 0, -30, at(10));
    const QString before = dump();
    const Outcome done = ShiftClose::handOver(shop->db(), {"6475", code, password, {}, at(9), at(18)});
    QCOMPARE(done.ok, accepted);
    if (!accepted) {
        QCOMPARE(done.error, QStringLiteral("接班員工帳號或密碼錯誤！"));
        QCOMPARE(dump(), before);
    } else {
        QCOMPARE(done.next.code, code.toUpper());
    }
}

void TestShiftClose::failedInsertWritesNothing()
{
    journal("DR", 0, -30, at(10));
    const QString before = dump();
    shop->db().failNextStatementContaining("INSERT INTO WorkClass");
    const Outcome done = handOver(at(9), at(18));
    QVERIFY(!done.ok);
    QVERIFY(done.error.startsWith(QStringLiteral("交班失敗")));
    QVERIFY(done.next.code.isEmpty());
    QVERIFY(!shop->db().inTransaction());
    QCOMPARE(dump(), before);
}

void TestShiftClose::openVisitRefusesTheHandOver()
{
    const QString before = dump();
    shop->db().begin();
    const Outcome done = handOver(at(9), at(18));
    shop->db().rollback();
    QVERIFY(!done.ok);
    QVERIFY(done.error.contains(QStringLiteral("尚未結帳")));
    QCOMPARE(dump(), before);
}

void TestShiftClose::readCount_data()
{
    QTest::addColumn<int>("box");
    QTest::addColumn<QString>("text");
    QTest::addColumn<qlonglong>("value");
    QTest::addColumn<QString>("error");
    QTest::newRow("empty is 0") << 0 << "" << 0LL << "";
    QTest::newRow("digits") << 3 << "12" << 12LL << "";
    QTest::newRow("largest") << 6 << "32767" << 32767LL << "";
    QTest::newRow("one too many") << 0 << "32768" << 0LL << QStringLiteral("「二千元」的數量不可超過 32767！");
    QTest::newRow("more digits than a number holds")
        << 5 << "99999999999999999999" << 0LL << QStringLiteral("「拾元」的數量不可超過 32767！");
    QTest::newRow("letters") << 1 << "1a" << 0LL << QStringLiteral("金額輸入錯誤！");
    QTest::newRow("negative") << 1 << "-1" << 0LL << QStringLiteral("金額輸入錯誤！");
}

void TestShiftClose::readCount()
{
    QFETCH(int, box);
    QFETCH(QString, text);
    QFETCH(qlonglong, value);
    QFETCH(QString, error);
    const CountRead read = ShiftClose::readCount(box, text);
    QCOMPARE(read.value, value);
    QCOMPARE(read.error, error);
}

void TestShiftClose::cashTotal()
{
    QCOMPARE(ShiftClose::cashTotal({1, 0, 1, 1, 1, 1, 0}), qint64(2660));
    QCOMPARE(ShiftClose::cashTotal({32767, 32767, 32767, 32767, 32767, 32767, 32767}), qint64(3661) * 32767);
}

void TestShiftClose::restartKeepsTheShift()
{
    {
        DeskSession desk(shop->db());
        QCOMPARE(desk.dutyCode(), Schema::kDefaultWorkerCode);
        QCOMPARE(desk.dutyName(), Schema::kDefaultWorkerName);
        QCOMPARE(desk.dutyStart(), at(20));
    }
    QVERIFY(handOver(at(9), at(18)).ok);
    Clock::set(at(21));
    DeskSession restarted(shop->db());
    QCOMPARE(restarted.dutyCode(), QString("A1"));
    QCOMPARE(restarted.dutyName(), QStringLiteral("林小美"));
    QCOMPARE(restarted.dutyStart(), at(18));
    QCOMPARE(restarted.panelText(1), QStringLiteral("值班：林小美"));
}

QTEST_MAIN(TestShiftClose)
#include "test_shift_close.moc"
