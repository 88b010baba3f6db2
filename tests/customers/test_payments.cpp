// Payments and refunds of prepaid points: the rate and lookup arithmetic, and the
// customer and journal rows they write together or not at all.
#include "customers/Payments.h"
#include "support/TestShop.h"
#include "support/TransactionWatch.h"

#include <QTest>

using Payments::Result;

// Registers Result with the meta-type system so QTest data columns can hold it, as refund_data
// does with addColumn<Result>.
Q_DECLARE_METATYPE(Payments::Result)

namespace {

// Worker code passed to every booking in these tests; the journal row's worker column is compared
// against it.
const QString kWorker = QStringLiteral("W01");

// The money and payment fields of one Guest row, read straight from the table so the tests check
// what was stored rather than what Payments reports.
struct GuestFigures {
    double balance = 0, total = 0;
    // Last_Dis and Last_Mon stay QVariant so that a null can be told apart from zero, as the
    // failing-journal test needs for Last_Mon.
    QVariant lastDis, lastMon;
    qint64 payNum = 0;
};

// Reads balance (Leave_Mon), total paid (Total_Mon), Last_Dis, Last_Mon and Pay_Num for one code;
// returns a default GuestFigures (zeros and nulls) when no row matches.
GuestFigures figures(TestShop& shop, const QString& code)
{
    Statement st(shop.db(), QStringLiteral("SELECT Leave_Mon, Total_Mon, Last_Dis, Last_Mon, Pay_Num FROM Guest "
                                           "WHERE GuestCode = :c"));
    st.bind({{"c", code}});
    if (!st.step())
        return {};
    return {st.value(0).toDouble(), st.value(1).toDouble(), st.value(2), st.value(3), st.value(4).toLongLong()};
}

// One GuestCost journal row; Cost and piece are read as integers, so refunds show up as negative
// values.
struct JournalRow {
    QString guest, mode, tran, worker, date;
    qint64 cost = 0, piece = 0;
};

// Returns every journal row ordered by NO, so rows[0] is the first one written.
QList<JournalRow> journal(TestShop& shop)
{
    Statement st(shop.db(), QStringLiteral("SELECT Guest_CODE, Mode, Cost, piece, Tran_CODE, worker, CostDate "
                                           "FROM GuestCost ORDER BY NO"));
    st.bind({});
    QList<JournalRow> rows;
    // The braced initializer follows the struct's field order (guest, mode, tran, worker, date,
    // cost, piece), not the SELECT order, which is why columns 4, 5 and 6 come before 2 and 3.
    while (st.step())
        rows.append({st.value(0).toString(), st.value(1).toString(), st.value(4).toString(), st.value(5).toString(),
                     st.value(6).toString(), st.value(2).toLongLong(), st.value(3).toLongLong()});
    return rows;
}

// Writes Last_Dis directly: it is the per-cent figure that refundBasis reads back and that sets
// the cash of a refund, e.g. 500 points at 90 gives 450.
void setLastDis(TestShop& shop, const QString& code, int lastDis)
{
    shop.db().exec(QStringLiteral("UPDATE Guest SET Last_Dis = :d WHERE GuestCode = :c"),
                   {{"d", lastDis}, {"c", code}});
}

} // namespace

class TestPayments : public QObject {
    Q_OBJECT
private slots:
    void payCustomerStartsUnknownAndUnknownIsRefused();
    void rate_data();
    void rate();
    void manualLookup_data();
    void manualLookup();
    void payment_data();
    void payment();
    void refusedPaymentWritesNothing_data();
    void refusedPaymentWritesNothing();
    void refund_data();
    void refund();
    void failingJournalInsertLeavesCustomerUnchanged();
};

// QtTest runs the slots in the order they are declared, and this one comes first, so the first
// check sees the customer before any later slot calls SetPayCustomer("G1").
void TestPayments::payCustomerStartsUnknownAndUnknownIsRefused()
{
    QCOMPARE(Payments::GetPayCustomer(), QStringLiteral("unKnow"));
    TestShop shop;
    TransactionWatch watch(shop.prompts, shop.db());
    QCOMPARE(Payments::CommitPayment(1000, 1100, kWorker), Result::Refused);
    QCOMPARE(Payments::refund(10, kWorker), Result::Refused);
    QCOMPARE(shop.count("GuestCost"), 0);
    // One prompt for each refused call; the checks after this look only at the second prompt, the
    // refund's.
    QCOMPARE(shop.prompts.shown().size(), 2);
    QCOMPARE(watch.shownInTransaction(), 0);
    QCOMPARE(shop.prompts.last().caption, QStringLiteral("程序錯誤！"));
    QCOMPARE(shop.prompts.last().text, QStringLiteral("參數傳遞錯誤！\n\r找不到該筆顧客代碼！"));
    QCOMPARE(shop.prompts.last().kind, QStringLiteral("Waning"));
}

// Rate(no, into, pay) is expected to give into/pay as a whole per cent, rounded half to even: 1/8
// = 12.5 gives 12, 3/8 = 37.5 gives 38, -1/8 gives -12, and 2/3 = 66.7 gives 67.
void TestPayments::rate_data()
{
    QTest::addColumn<QVariant>("no");
    QTest::addColumn<QVariant>("into");
    QTest::addColumn<QVariant>("pay");
    QTest::addColumn<QString>("rate");
    // A default QVariant is null; it stands for an empty field in the rows below.
    const QVariant none;
    QTest::newRow("1000 -> 1100") << QVariant(1) << QVariant(1100) << QVariant(1000) << "110%";
    QTest::newRow("even") << QVariant(1) << QVariant(1000) << QVariant(1000) << "100%";
    QTest::newRow("half down to even") << QVariant(1) << QVariant(1) << QVariant(8) << "12%";
    QTest::newRow("half up to even") << QVariant(1) << QVariant(3) << QVariant(8) << "38%";
    QTest::newRow("negative half to even") << QVariant(1) << QVariant(-1) << QVariant(8) << "-12%";
    QTest::newRow("thirds") << QVariant(1) << QVariant(2) << QVariant(3) << "67%";
    // A zero or empty payment, empty points, or a row without a number all give empty text instead
    // of a rate.
    QTest::newRow("nothing paid") << QVariant(1) << QVariant(500) << QVariant(0) << "";
    QTest::newRow("paid empty") << QVariant(1) << QVariant(500) << none << "";
    QTest::newRow("points empty") << QVariant(1) << none << QVariant(500) << "";
    QTest::newRow("new row without number") << none << QVariant(1100) << QVariant(1000) << "";
}

void TestPayments::rate()
{
    QFETCH(QVariant, no);
    QFETCH(QVariant, into);
    QFETCH(QVariant, pay);
    QFETCH(QString, rate);
    QCOMPARE(Payments::Rate(no, into, pay), rate);
}

void TestPayments::manualLookup_data()
{
    QTest::addColumn<qint64>("amount");
    // Expected points are the amount scaled by the covering scheme's IntoMoney over PayMoney and
    // cut toward zero, e.g. 1005 × 1100 / 1000 = 1105.5 gives 1105.
    QTest::addColumn<qint64>("points"); // -1: no covering scheme
    QTest::newRow("1500 at 110%") << qint64(1500) << qint64(1650);
    QTest::newRow("lower end") << qint64(1000) << qint64(1100);
    QTest::newRow("upper end of 100%") << qint64(999) << qint64(999);
    QTest::newRow("cut toward zero") << qint64(1005) << qint64(1105);
    // 2500 is above every PayEnd (1999) and 0 is below every PayStart (1), so no scheme covers
    // either.
    QTest::newRow("2500 not covered") << qint64(2500) << qint64(-1);
    QTest::newRow("0 not covered") << qint64(0) << qint64(-1);
}

void TestPayments::manualLookup()
{
    QFETCH(qint64, amount);
    QFETCH(qint64, points);
    TestShop shop;
    // Clears the schemes the shop starts with, so only the three rows below decide the lookup.
    shop.db().exec(QStringLiteral("DELETE FROM PayMoney"));
    // A scheme without a rate comes first and covers everything: it must be passed over.
    const QString add = QStringLiteral("INSERT INTO PayMoney (Type, PayMoney, IntoMoney, PayStart, PayEnd) "
                                       "VALUES (:t, :p, :i, :s, :e)");
    shop.db().exec(add, {{"t", "free"}, {"p", 0}, {"i", 50}, {"s", 1}, {"e", 1999}});
    // The ranges 1–999 and 1000–1999 meet without a gap, so 999 and 1000 fall into different
    // schemes.
    shop.db().exec(add, {{"t", "100%"}, {"p", 500}, {"i", 500}, {"s", 1}, {"e", 999}});
    shop.db().exec(add, {{"t", "110%"}, {"p", 1000}, {"i", 1100}, {"s", 1000}, {"e", 1999}});

    // coveringRate gives an optional-like value: false when no scheme matches, otherwise
    // dereferenced to feed proposedPoints.
    const auto rate = Payments::coveringRate(amount);
    if (points < 0) {
        QVERIFY(!rate);
        return;
    }
    QVERIFY(rate);
    QCOMPARE(Payments::proposedPoints(amount, *rate), points);
}

// Expected Last_Dis is money paid per 100 points credited, cut toward zero: 1000 × 100 / 1100 =
// 90.9 gives 90, and 29 for 100 points gives exactly 29. A zero credit is expected to give 100.
void TestPayments::payment_data()
{
    QTest::addColumn<qint64>("paid");
    QTest::addColumn<qint64>("credited");
    QTest::addColumn<int>("lastDis");
    QTest::newRow("scheme 1000 -> 1100") << qint64(1000) << qint64(1100) << 90;
    QTest::newRow("no bonus") << qint64(1000) << qint64(1000) << 100;
    QTest::newRow("500 for 0 points") << qint64(500) << qint64(0) << 100;
    QTest::newRow("exact whole per cent") << qint64(29) << qint64(100) << 29;
}

void TestPayments::payment()
{
    QFETCH(qint64, paid);
    QFETCH(qint64, credited);
    QFETCH(int, lastDis);
    TestShop shop;
    // G2 is there only to prove that the booking touches G1 alone.
    shop.addGuest("G1", "王小明", 200);
    shop.addGuest("G2", "李大華", 300);
    // Non-zero starting figures, so the checks below show the payment is added on top, not written
    // over: Total_Mon 5000 becomes 5000 + paid, and Pay_Num 3 becomes 4.
    shop.db().exec(
        QStringLiteral("UPDATE Guest SET Total_Mon = 5000, Pay_Num = 3, Last_Dis = 0 WHERE GuestCode = 'G1'"));
    Payments::SetPayCustomer("G1");
    QCOMPARE(Payments::GetPayCustomer(), QStringLiteral("G1"));

    QCOMPARE(Payments::CommitPayment(paid, credited, kWorker), Result::Booked);

    const GuestFigures g = figures(shop, "G1");
    QCOMPARE(g.balance, 200.0 + double(credited));
    QCOMPARE(g.total, 5000.0 + double(paid));
    QCOMPARE(g.lastDis.toLongLong(), qint64(lastDis));
    // Last_Mon is expected as the day alone with a zero time, while the journal's CostDate below
    // keeps the time of day.
    QCOMPARE(g.lastMon.toString(), QStringLiteral("2026-03-10 00:00:00"));
    QCOMPARE(g.payNum, qint64(4));
    QCOMPARE(figures(shop, "G2").balance, 300.0);

    const auto rows = journal(shop);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].guest, QStringLiteral("G1"));
    QCOMPARE(rows[0].mode, QStringLiteral("I"));
    QCOMPARE(rows[0].cost, paid);
    QCOMPARE(rows[0].piece, credited);
    // A payment stores Tran_CODE "0"; a refund stores an empty one.
    QCOMPARE(rows[0].tran, QStringLiteral("0"));
    QCOMPARE(rows[0].worker, kWorker);
    QCOMPARE(rows[0].date, QStringLiteral("2026-03-10 10:00:00"));
    QVERIFY(shop.prompts.shown().isEmpty());
    // After a successful booking no transaction is left open.
    QVERIFY(!shop.db().inTransaction());
}

void TestPayments::refusedPaymentWritesNothing_data()
{
    QTest::addColumn<qint64>("paid");
    QTest::addColumn<qint64>("credited");
    QTest::addColumn<QString>("message"); // how the message begins
    QTest::addColumn<QString>("kind");
    // The first range check that fails decides the message: 40000 paid is refused on the money,
    // and 30000 paid is refused on its 33000 points.
    QTest::newRow("money out of range") << qint64(40000) << qint64(100) << "金額超出範圍！"
                                        << "Err";
    QTest::newRow("points out of range") << qint64(30000) << qint64(33000) << "產生點數超出範圍！"
                                         << "Err";
    // A zero payment is refused whatever the points, with a milder kind ("Waning") than the range
    // errors ("Err").
    QTest::newRow("nothing paid, nothing credited") << qint64(0) << qint64(0) << "繳款金額不可為 0！"
                                                    << "Waning";
    QTest::newRow("nothing paid") << qint64(0) << qint64(100) << "繳款金額不可為 0！"
                                  << "Waning";
}

void TestPayments::refusedPaymentWritesNothing()
{
    QFETCH(qint64, paid);
    QFETCH(qint64, credited);
    QFETCH(QString, message);
    QFETCH(QString, kind);
    TestShop shop;
    TransactionWatch watch(shop.prompts, shop.db());
    shop.addGuest("G1", "王小明", 200);
    Payments::SetPayCustomer("G1");

    QCOMPARE(Payments::CommitPayment(paid, credited, kWorker), Result::Refused);
    QCOMPARE(shop.prompts.shown().size(), 1);
    // Only the start of the message is compared, so on failure the whole text is printed.
    QVERIFY2(shop.prompts.last().text.startsWith(message), qPrintable(shop.prompts.last().text));
    QCOMPARE(shop.prompts.last().kind, kind);
    QCOMPARE(watch.shownInTransaction(), 0);
    // A refusal leaves the balance, Pay_Num and the journal as addGuest left them.
    QCOMPARE(figures(shop, "G1").balance, 200.0);
    QCOMPARE(figures(shop, "G1").payNum, 0);
    QCOMPARE(shop.count("GuestCost"), 0);
}

void TestPayments::refund_data()
{
    QTest::addColumn<double>("balance");
    QTest::addColumn<int>("lastDis");
    QTest::addColumn<qint64>("points");
    QTest::addColumn<Result>("result");
    QTest::addColumn<qint64>("cash");
    // Expected cash is points × Last_Dis / 100: 500 × 90 / 100 = 450 and 100 × 29 / 100 = 29. A
    // Last_Dis of 0 still books the refund, but with 0 cash.
    QTest::newRow("500 of 2000 at 90") << 2000.0 << 90 << qint64(500) << Result::Booked << qint64(450);
    QTest::newRow("exact whole cash") << 2000.0 << 29 << qint64(100) << Result::Booked << qint64(29);
    QTest::newRow("nothing paid yet") << 2000.0 << 0 << qint64(500) << Result::Booked << qint64(0);
    // The points must stay below the balance: taking exactly the whole 2000 is already TooMuch.
    QTest::newRow("whole balance") << 2000.0 << 90 << qint64(2000) << Result::TooMuch << qint64(0);
    QTest::newRow("above balance") << 2000.0 << 90 << qint64(2001) << Result::TooMuch << qint64(0);
    QTest::newRow("nothing") << 2000.0 << 90 << qint64(0) << Result::Refused << qint64(0);
    // 20000 × 200 / 100 = 40000 cash, the same amount that is out of range for a payment; 40000
    // points are refused in the same way.
    QTest::newRow("cash too large for the journal") << 50000.0 << 200 << qint64(20000) << Result::Refused << qint64(0);
    QTest::newRow("points too large for the journal")
        << 50000.0 << 100 << qint64(40000) << Result::Refused << qint64(0);
}

void TestPayments::refund()
{
    QFETCH(double, balance);
    QFETCH(int, lastDis);
    QFETCH(qint64, points);
    QFETCH(Result, result);
    QFETCH(qint64, cash);
    TestShop shop;
    TransactionWatch watch(shop.prompts, shop.db());
    shop.addGuest("G1", "王小明", balance);
    // G2 gets the same balance, so the check after the refund shows only G1 changed.
    shop.addGuest("G2", "李大華", balance);
    setLastDis(shop, "G1", lastDis);
    Payments::SetPayCustomer("G1");

    // refundBasis must report the balance and the Last_Dis that setLastDis just wrote, because the
    // refund's cash is worked out from them.
    const auto basis = Payments::refundBasis("G1");
    QVERIFY(basis);
    QCOMPARE(basis->balance, balance);
    QCOMPARE(basis->lastDis, qint64(lastDis));

    QCOMPARE(Payments::refund(points, kWorker), result);
    QCOMPARE(figures(shop, "G2").balance, balance);
    const auto rows = journal(shop);
    // Every refused path leaves G1 and the journal unchanged and shows exactly one prompt, outside
    // any transaction the watch counts.
    if (result != Result::Booked) {
        QCOMPARE(figures(shop, "G1").balance, balance);
        QCOMPARE(rows.size(), 0);
        QCOMPARE(shop.prompts.shown().size(), 1);
        QCOMPARE(watch.shownInTransaction(), 0);
        if (result == Result::TooMuch) {
            QCOMPARE(shop.prompts.last().text, QStringLiteral("退款金額過多！"));
            QCOMPARE(shop.prompts.last().caption, QStringLiteral("超出！"));
            QCOMPARE(shop.prompts.last().kind, QStringLiteral("Err"));
        } else if (points == 0) {
            QVERIFY(shop.prompts.last().text.startsWith(QStringLiteral("退款點數不可為 0！")));
        } else {
            QCOMPARE(shop.prompts.last().kind, QStringLiteral("Err"));
        }
        return;
    }
    // refundCash on its own gives the same cash as the table, and the journal row below records
    // it.
    QCOMPARE(Payments::refundCash(points, lastDis), cash);
    QCOMPARE(figures(shop, "G1").balance, balance - double(points));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].guest, QStringLiteral("G1"));
    QCOMPARE(rows[0].mode, QStringLiteral("RT"));
    // A refund is journaled as mode "RT" with both cost and piece negative.
    QCOMPARE(rows[0].cost, -cash);
    QCOMPARE(rows[0].piece, -points);
    QCOMPARE(rows[0].tran, QString(""));
    QCOMPARE(rows[0].worker, kWorker);
    QCOMPARE(rows[0].date, QStringLiteral("2026-03-10 10:00:00"));
    QVERIFY(shop.prompts.shown().isEmpty());
}

void TestPayments::failingJournalInsertLeavesCustomerUnchanged()
{
    TestShop shop;
    shop.addGuest("G1", "王小明", 2000);
    setLastDis(shop, "G1", 90);
    Payments::SetPayCustomer("G1");

    // The injected failure hits only the next statement that mentions GuestCost, the journal
    // insert; it is armed again before the refund.
    shop.db().failNextStatementContaining("GuestCost");
    QCOMPARE(Payments::CommitPayment(1000, 1100, kWorker), Result::Refused);
    shop.db().failNextStatementContaining("GuestCost");
    QCOMPARE(Payments::refund(500, kWorker), Result::Refused);

    const GuestFigures g = figures(shop, "G1");
    QCOMPARE(g.balance, 2000.0);
    // Total_Mon 0, Pay_Num 0 and a null Last_Mon are what addGuest left, so the payment's Guest
    // update was undone together with the failed insert.
    QCOMPARE(g.total, 0.0);
    QCOMPARE(g.payNum, 0);
    QVERIFY(g.lastMon.isNull());
    QCOMPARE(g.lastDis.toLongLong(), 90);
    QCOMPARE(shop.count("GuestCost"), 0);
    QVERIFY(!shop.db().inTransaction());
    // One prompt per failed booking; the last one carries the engine's error text.
    QCOMPARE(shop.prompts.shown().size(), 2);
    QCOMPARE(shop.prompts.last().kind, QStringLiteral("Err"));
    QVERIFY(shop.prompts.last().text.contains(QStringLiteral("injected engine failure")));

    // The same booking goes through once the engine works again.
    QCOMPARE(Payments::CommitPayment(1000, 1100, kWorker), Result::Booked);
    // 2000 + 1100 = 3100: the earlier failure left nothing behind that this booking adds to.
    QCOMPARE(figures(shop, "G1").balance, 3100.0);
    QCOMPARE(shop.count("GuestCost"), 1);
}

QTEST_GUILESS_MAIN(TestPayments)
#include "test_payments.moc"
