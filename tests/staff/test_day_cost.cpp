// The daily income record: a day recomputed from the journal, the loans and the hand-overs,
// a month, a failure that leaves the row as it was, and the listing window's actions.
#include "app/RegisterWindows.h"
#include "customers/UF61_GuestCostRec.h"
#include "desk/DeskSession.h"
#include "framework/DBGrid.h"
#include "framework/UFDlg_ProcBar.h"
#include "framework/WindowRegistry.h"
#include "staff/DailyIncome.h"
#include "staff/UF31_DayCost.h"
#include "support/TestShop.h"

#include <QHeaderView>
#include <QRegularExpression>
#include <QTest>

namespace {

const QDate kDay(2026, 3, 9); // the clock stands on the 10th
const QStringList kFigures = {"money",    "CostIn", "CostOut",  "money2", "OverMoney", "realMoney", "RetBook",
                              "BackBook", "InBook", "GuestNum", "ComMon", "FicMon",    "MegMon",    "OthMon"};

QDateTime at(const QString& time)
{
    // "10:00" on the day, "+1 01:30" on the next.
    const bool next = time.startsWith('+');
    return QDateTime(kDay.addDays(next ? 1 : 0), QTime::fromString(time.section(' ', -1), "HH:mm"));
}

// One fixture row per line:
//   J <mode> <cost> <piece> <time>                 a journal row
//   L <state> <class> <guest> <piece> <lent> [<closed>]   a loan of a book of that class
//   W <time> <thousands> <hundreds>                a hand-over with its cash count
void addRows(TestShop& shop, const QStringList& lines)
{
    int book = 0;
    for (const QString& line : lines) {
        const QStringList w = line.split(' ');
        if (w[0] == "J") {
            shop.db().exec("INSERT INTO GuestCost (Guest_CODE, Mode, Cost, piece, worker, CostDate) "
                           "VALUES ('G001', :m, :c, :p, '6475', :t)",
                           {{"m", w[1]}, {"c", w[2].toInt()}, {"p", w[3].toInt()}, {"t", at(w.mid(4).join(' '))}});
        } else if (w[0] == "L") {
            const QString code = QString("B%1").arg(++book);
            shop.addBook(code, "書" + code, w[2].toInt());
            const QStringList times = w.mid(5).join(' ').split(',');
            shop.db().exec("INSERT INTO Rent_Back (Guest_CODE, Book_Code, RDate, BDate, piece, flgRet, Bstate) "
                           "VALUES (:g, :b, :r, :bd, :p, :ret, :s)",
                           {{"g", w[3]},
                            {"b", code},
                            {"p", w[4].toInt()},
                            {"r", at(times[0])},
                            {"bd", times.size() > 1 ? QVariant(at(times[1])) : QVariant()},
                            {"ret", times.size() > 1 ? 1 : 0},
                            {"s", w[1]}});
        } else if (w[0] == "W") {
            const int n = line.startsWith("W +") ? 3 : 2;
            shop.db().exec("INSERT INTO WorkClass (WorkOver, WorkTake, ClassTime, Thousand, Hundred) "
                           "VALUES ('6475', '6475', :t, :k, :h)",
                           {{"t", at(w.mid(1, n - 1).join(' '))}, {"k", w[n].toInt()}, {"h", w[n + 1].toInt()}});
        }
    }
}

// The figures of the day's row as "name=value" for every non-zero one; "none" without a row.
QString storedFigures(TestShop& shop, const QDate& day)
{
    Statement st(shop.db(), "SELECT * FROM DayCost WHERE DayDate = :d");
    st.bind({{"d", day}});
    if (!st.step())
        return "none";
    QStringList out;
    for (int i = 0; i < st.columnCount(); ++i) {
        // Field names hold without regard to case (a server spells "money" as "Money" does elsewhere).
        const qsizetype k = kFigures.indexOf(QRegularExpression(QRegularExpression::escape(st.columnName(i)),
                                                                 QRegularExpression::CaseInsensitiveOption));
        if (k >= 0 && st.value(i).toLongLong() != 0)
            out << kFigures[k] + "=" + QString::number(st.value(i).toLongLong());
    }
    return out.join(' ');
}

} // namespace

class TestDayCost : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void recomputeDay_data();
    void recomputeDay();
    void recomputeOverwritesAndKeepsOneRow();
    void pastDayStaysAsItWas();
    void monthCoversTheDaysThatWere_data();
    void monthCoversTheDaysThatWere();
    void failureLeavesTheRowAsItWas();
    void windowShowsTodayRecomputedOnTheNewestRow();
    void keysRecomputeAndKeepThePlace();
    void dayJournalOrItsMessage();
    void looksOfTheListing();

private:
    TF31_DayCost* open()
    {
        auto* w = qobject_cast<TF31_DayCost*>(openWindow("TF31_DayCost", nullptr));
        if (w && !QTest::qWaitForWindowExposed(w))
            qWarning("daily income not shown");
        return w;
    }
    std::unique_ptr<TestShop> shop;
};

void TestDayCost::init()
{
    shop = std::make_unique<TestShop>();
    registerWindows();
    shop->addGuest("G001", "王小明");
    shop->addGuest("G002", "李美玲");
}

void TestDayCost::cleanup()
{
    delete F31_DayCost;
    delete F61_GuestCostRec;
    delete FDlg_ProcBar;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    shop.reset();
}

void TestDayCost::recomputeDay_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("figures");
    QTest::newRow("nothing happened") << QStringList() << "";
    QTest::newRow("rental 30 and renewal 20") << QStringList({"J DR 0 -30 10:00", "J CO 0 -20 23:59"}) << "CostOut=50";
    QTest::newRow("1000 cash for 1100 credit") << QStringList({"J I 1000 1100 10:00"}) << "money=1000";
    QTest::newRow("compensation and refund ignored")
        << QStringList({"J PN 0 -100 10:00", "J RT -500 -500 11:00"}) << "";
    QTest::newRow("fines, reading and goods by their sizes")
        << QStringList({"J OV 0 -20 10:00", "J OV 0 -30 11:00", "J IN 0 -15 12:00", "J TH 40 0 12:00"})
        << "CostIn=15 OverMoney=50";
    QTest::newRow("the next midnight is the next day") << QStringList({"J DR 0 -30 +1 00:00"}) << "";
    QTest::newRow("lent and returned the same day")
        << QStringList({"L BCK 1 G001 10 09:00,15:00"}) << "BackBook=1 GuestNum=1 ComMon=10";
    QTest::newRow("returned today, lent before: counted as returned only")
        << QStringList({"L RetB 2 G001 8 09:00", "L BCK 2 G002 6 +1 09:00"}) << "RetBook=1 GuestNum=1 FicMon=8";
    QTest::newRow("the shop's own account is no visitor")
        << QStringList({"L IN 3 A001 5 09:00,09:30"}) << "InBook=1 MegMon=5";
    QTest::newRow("three loans, one customer")
        << QStringList({"L RetB 1 G001 10 09:00", "L RetB 1 G001 10 09:10", "L con1 2 G001 7 09:20"})
        << "RetBook=2 GuestNum=1 ComMon=20 FicMon=7";
    QTest::newRow("classes 4 and 5 are other")
        << QStringList({"L RetB 4 G001 7 09:00", "L RetB 5 G002 8 09:00"}) << "RetBook=2 GuestNum=2 OthMon=15";
    QTest::newRow("the later of two hand-overs") << QStringList({"W 15:00 1 0", "W 23:00 2 3"}) << "realMoney=2300";
    QTest::newRow("a hand-over at 01:30 closes the day before")
        << QStringList({"W 15:00 1 0", "W 23:00 2 3", "W +1 01:30 0 4"}) << "realMoney=400";
    QTest::newRow("one after 02:24 does not") << QStringList({"W 23:00 2 3", "W +1 02:25 0 4"}) << "realMoney=2300";
}

void TestDayCost::recomputeDay()
{
    QFETCH(QStringList, rows);
    QFETCH(QString, figures);
    addRows(*shop, rows);
    QVERIFY(DailyIncome::RecomputeDay(shop->db(), kDay));
    QCOMPARE(storedFigures(*shop, kDay), figures);
    QVERIFY(shop->prompts.shown().isEmpty());
}

void TestDayCost::recomputeOverwritesAndKeepsOneRow()
{
    shop->db().exec("INSERT INTO DayCost (DayDate, money, OthMon) VALUES (:d, 77, 5)", {{"d", kDay}});
    addRows(*shop, {"J DR 0 -30 10:00"});
    QVERIFY(DailyIncome::RecomputeDay(shop->db(), kDay));
    QVERIFY(DailyIncome::RecomputeDay(shop->db(), kDay));
    QCOMPARE(storedFigures(*shop, kDay), QString("CostOut=30"));
    QCOMPARE(shop->count("DayCost", "DayDate = :d", {{"d", kDay}}), qint64(1));
}

void TestDayCost::pastDayStaysAsItWas()
{
    // At the desk on the day: G001 rents two books, returns one of them in the afternoon.
    shop->db().exec("UPDATE Guest SET Leave_Mon = 100 WHERE GuestCode = 'G001'");
    shop->addBook("B1", "一", 101, 10);
    shop->addBook("B2", "二", 201, 10);
    Clock::set(at("10:00"));
    DeskSession desk(shop->db());
    for (const char* entry : {"G001", "B1", "B2", ""})
        desk.SubmitInput(entry);
    Clock::set(at("15:00"));
    for (const char* entry : {"G001", "B2", ""})
        desk.SubmitInput(entry);
    QVERIFY(DailyIncome::RecomputeDay(shop->db(), kDay));
    const QString onTheDay = storedFigures(*shop, kDay);
    QCOMPARE(onTheDay, QString("RetBook=1 BackBook=1 GuestNum=1 ComMon=10 FicMon=10 CostOut=20"));

    // The next day the other book comes back; the day is recomputed again.
    Clock::set(at("+1 11:00"));
    for (const char* entry : {"G001", "B1", ""})
        desk.SubmitInput(entry);
    QCOMPARE(shop->count("Rent_Back", "Bstate = 'BCK'"), qint64(2));
    QVERIFY(DailyIncome::RecomputeDay(shop->db(), kDay));
    QCOMPARE(storedFigures(*shop, kDay), onTheDay);
    QVERIFY(DailyIncome::RecomputeDay(shop->db(), kDay.addDays(1)));
    QCOMPARE(storedFigures(*shop, kDay.addDays(1)), QString("BackBook=1"));
    QVERIFY(shop->prompts.shown().isEmpty());
}

void TestDayCost::monthCoversTheDaysThatWere_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<int>("days");
    QTest::addColumn<QList<int>>("firstSteps");
    QTest::newRow("the current month up to the 10th") << QDate(2026, 3, 25) << 10 << QList<int>({10, 20, 30});
    QTest::newRow("a past month, all of it") << QDate(2026, 2, 14) << 28 << QList<int>({4, 7, 11});
}

void TestDayCost::monthCoversTheDaysThatWere()
{
    QFETCH(QDate, day);
    QFETCH(int, days);
    QFETCH(QList<int>, firstSteps);
    QList<int> steps;
    DailyIncome::RecomputeMonth(shop->db(), day, [&](int p) { steps << p; });
    const QDate first(day.year(), day.month(), 1);
    QCOMPARE(shop->count("DayCost", "DayDate >= :a AND DayDate < :b", {{"a", first}, {"b", first.addMonths(1)}}),
             qint64(days));
    QCOMPARE(steps.size(), days + 1);
    QCOMPARE(steps.mid(0, 3), firstSteps);
    QCOMPARE(steps.mid(days - 1), QList<int>({100, 100}));
}

void TestDayCost::failureLeavesTheRowAsItWas()
{
    shop->db().exec("INSERT INTO DayCost (DayDate, money) VALUES (:d, 77)", {{"d", kDay}});
    addRows(*shop, {"J DR 0 -30 10:00", "J DR 0 -30 +1 10:00"});
    shop->db().failNextStatementContaining("UPDATE DayCost");
    QVERIFY(!DailyIncome::RecomputeDay(shop->db(), kDay));
    QCOMPARE(storedFigures(*shop, kDay), QString("money=77"));
    QCOMPARE(shop->prompts.last().text, QString("新增每日資料錯誤！"));
    QCOMPARE(shop->prompts.last().caption, QString("SQL錯誤！"));
    QCOMPARE(shop->prompts.last().kind, QString("Err"));

    // A day without a row gets none; a month goes on with the next day.
    shop->prompts.clear();
    shop->db().failNextStatementContaining("UPDATE DayCost");
    DailyIncome::RecomputeMonth(shop->db(), QDate(2026, 3, 1));
    QCOMPARE(shop->prompts.shown().size(), 1);
    QCOMPARE(storedFigures(*shop, QDate(2026, 3, 1)), QString("none"));
    QCOMPARE(storedFigures(*shop, kDay), QString("CostOut=30"));
    QCOMPARE(storedFigures(*shop, kDay.addDays(1)), QString("CostOut=30"));
}

void TestDayCost::windowShowsTodayRecomputedOnTheNewestRow()
{
    shop->db().exec("INSERT INTO DayCost (DayDate, money) VALUES (:d, 5)", {{"d", kDay}});
    addRows(*shop, {"J DR 0 -30 +1 09:00"}); // today
    TF31_DayCost* w = open();
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), QString("每日收入明細"));
    QCOMPARE(w->qryMain->recordCount(), 2);
    QCOMPARE(w->qryMain->recNo(), 2);
    QCOMPARE(w->qryMain->date("DayDate"), kDay.addDays(1));
    QCOMPARE(w->qryMain->integer("CostOut"), qint64(30));
    QCOMPARE(w->panelText(1), QString("2/總筆數：2　　"));
    QVERIFY(shop->prompts.shown().isEmpty());
}

void TestDayCost::keysRecomputeAndKeepThePlace()
{
    for (const QDate& d : {QDate(2026, 2, 1), QDate(2026, 2, 2), QDate(2026, 2, 3), kDay})
        shop->db().exec("INSERT INTO DayCost (DayDate) VALUES (:d)", {{"d", d}});
    TF31_DayCost* w = open();
    addRows(*shop, {"J I 500 500 10:00"});
    w->qryMain->moveTo(4);
    QCOMPARE(w->qryMain->date("DayDate"), kDay);
    QTest::keyClick(w, Qt::Key_F2);
    QCOMPARE(w->qryMain->integer("money"), qint64(500));
    QCOMPARE(w->qryMain->date("DayDate"), kDay);

    // F3 on a February row: every day of February, and back on the same row.
    w->qryMain->moveTo(2);
    QTest::keyClick(w, Qt::Key_F3);
    QCOMPARE(w->qryMain->date("DayDate"), QDate(2026, 2, 2));
    QCOMPARE(w->qryMain->recordCount(), 28 + 2); // and the 9th and 10th of March
    QTest::keyClick(w, Qt::Key_Insert);
    QCOMPARE(w->qryMain->recNo(), w->qryMain->recordCount());
}

void TestDayCost::dayJournalOrItsMessage()
{
    shop->db().exec("INSERT INTO DayCost (DayDate) VALUES (:d)", {{"d", kDay.addDays(-1)}});
    addRows(*shop, {"J I 500 500 10:00", "J DR 0 -30 23:59"});
    shop->db().exec("INSERT INTO DayCost (DayDate) VALUES (:d)", {{"d", kDay}});
    TF31_DayCost* w = open();

    w->qryMain->moveTo(1);
    QTest::keyClick(w, Qt::Key_F4);
    QCOMPARE(shop->prompts.last().text, QString("無此日交易明細！"));
    QCOMPARE(shop->prompts.last().caption, QString("空白！"));
    QCOMPARE(shop->prompts.last().kind, QString("Waning"));
    QVERIFY(F61_GuestCostRec && !F61_GuestCostRec->isVisible());

    w->qryMain->moveTo(2);
    QTest::keyClick(w, Qt::Key_F4);
    QVERIFY(F61_GuestCostRec->isVisible());
    QCOMPARE(F61_GuestCostRec->qryGuestCost->recordCount(), 2);
    QCOMPARE(shop->prompts.shown().size(), 1);
}

void TestDayCost::looksOfTheListing()
{
    shop->db().exec("INSERT INTO DayCost (DayDate, money) VALUES (:d, 5)", {{"d", kDay}});
    TF31_DayCost* w = open();
    DBGrid* g = w->dxDBGrid1;
    QCOMPARE(g->bands(), QStringList({" ", "當日收入", "租還書數量", "分類金額"}));
    QVERIFY(g->hasFixedFirstBand());
    QCOMPARE(w->Action2->text(), QString("重算此日(&I)"));
    QCOMPARE(w->Action3->text(), QString("重算此月份(&M)"));
    QCOMPARE(w->Action4->text(), QString("此日交易明細"));
    QVERIFY(!w->isButtonVisible(w->Action5));

    // A zero is faint, a figure is not.
    DatasetModel* m = g->datasetModel();
    const QVariant zero = m->data(m->index(0, m->columnOf("CostIn")), Qt::ForegroundRole);
    QVERIFY(zero.isValid());
    QVERIFY(!m->data(m->index(0, m->columnOf("money")), Qt::ForegroundRole).isValid());

    // At 700 pixels and wider the columns fill the grid; narrower, the grid scrolls.
    w->resize(1000, 500);
    QTRY_COMPARE(g->horizontalHeader()->length(), g->viewport()->width());
    w->resize(600, 500);
    QTRY_VERIFY(g->horizontalHeader()->length() > g->viewport()->width());
}

QTEST_MAIN(TestDayCost)
#include "test_day_cost.moc"
