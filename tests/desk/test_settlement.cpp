// Whole visits settled at the desk, every row they write checked; a settlement
// that fails halfway; in-store readings and cash amounts; the price adjustment
// and the note.
#include "DeskFixture.h"

using namespace DeskRules;

class TestDeskSettlement : public QObject {
    Q_OBJECT

private slots:
    void returnsAndRental();
    void renewal();
    void withdrawnRentalLeavesNoRow();
    void failedDeleteOfWithdrawnRentalIsRetried();
    void untouchedVisitWritesNothing();
    void compensation();
    void closesOnlyTheLinesOwnRow();
    void failureHalfwayLeavesDatabaseAsBefore();
    void walkInReading();
    void memberReadings();
    void cashAmounts();
    void priceAdjustment();
    void noteShowsAtOnce();
    void rowChangedBeforeSettlement_data();
    void rowChangedBeforeSettlement();
    void twoDesksOnOneLoan_data();
    void twoDesksOnOneLoan();
    void anotherVisitsPendingRentalIsNoLine();
    void countersStopAtTheirLimit();
    void chargeBeyondTheJournalIsRefused_data();
    void chargeBeyondTheJournalIsRefused();
    void adjustedDueDateIsTheOneUsed();
};

namespace {
QVariant cell(TestShop& s, const QString& sql, const Params& p = {})
{
    return s.scalar(sql, p);
}
} // namespace

// One visit with a late return, an on-time return and a new rental, settled together; every
// Rent_Back, GuestCost, Guest and BookDetail value it writes is checked.
void TestDeskSettlement::returnsAndRental()
{
    DeskFixture f;
    f.shop.addGuest("G1", QStringLiteral("王"), 100);
    f.shop.addBook("B1", QStringLiteral("海賊"), 101, 10, 5);
    f.shop.addBook("B2", QStringLiteral("火影"), 102, 10, 5);
    f.shop.addBook("N1", QStringLiteral("三國"), 201, 10, 5);
    // Out 7 days and due 2 days ago; at a daily fine of 5 this loan owes 10, which is the lab6Over
    // figure checked below.
    const qint64 late = f.shop.addLoan("G1", "B1", 7, -2);
    const qint64 onTime = f.shop.addLoan("G1", "B2", 3, 3);
    f.start();
    DeskSession& d = *f.desk;
    d.SubmitInput(QStringLiteral("G1"));
    d.SubmitInput(QStringLiteral("B1"));
    d.SubmitInput(QStringLiteral("B2"));
    d.SubmitInput(QStringLiteral("N1"));
    // The rental's row already exists before settlement, so its idno can be read now and later
    // shown to be the same row that settlement turns into an open loan.
    const qint64 rental = cell(f.shop, "SELECT idno FROM Rent_Back WHERE Book_Code = 'N1'").toLongLong();
    QCOMPARE(d.lab5RentMoney(), QStringLiteral("10"));
    QCOMPARE(d.lab6Over(), QStringLiteral("10"));
    // The balance is shown before anything is written: 100 less the fine of 10 and the rental fee
    // of 10 gives 80.
    QCOMPARE(d.lab9BalMon(), QStringLiteral("80"));
    f.settleChecked();

    // The fixture's clock; every BDate and CostDate written by this settlement must carry exactly
    // this value.
    const QString now = QStringLiteral("2026-03-10 10:00:00");
    QCOMPARE(f.shop.count("Rent_Back", "idno = :i AND flgRet = 1 AND Bstate = 'BCK' AND OverMoney = 10 AND BDate = :n",
                          {{"i", late}, {"n", now}}),
             1);
    // Returned before its due date, so it closes with a fine of 0.
    QCOMPARE(
        f.shop.count("Rent_Back", "idno = :i AND flgRet = 1 AND Bstate = 'BCK' AND OverMoney = 0", {{"i", onTime}}), 1);
    // The pending rental becomes an open loan in state 'RetB', with the desk worker's code, a due
    // date five days after today and the book's price of 10.
    QCOMPARE(f.shop.count("Rent_Back",
                          "idno = :i AND flgRet = 0 AND Bstate = 'RetB' AND WorkManCode = '6475' "
                          "AND IDate = '2026-03-15 00:00:00' AND piece = 10",
                          {{"i", rental}}),
             1);
    // Only two journal rows: the on-time return charges nothing, so it writes no GuestCost row at
    // all.
    QCOMPARE(f.shop.count("GuestCost"), 2);
    // Charges go into the journal as negative amounts, and Tran_CODE links each row to its
    // Rent_Back row by the idno written as text.
    QCOMPARE(f.shop.count("GuestCost",
                          "Guest_CODE = 'G1' AND Mode = 'OV' AND piece = -10 AND Cost = 0 AND "
                          "Tran_CODE = :t AND worker = '6475' AND CostDate = :n",
                          {{"t", QString::number(late)}, {"n", now}}),
             1);
    QCOMPARE(
        f.shop.count("GuestCost", "Mode = 'DR' AND piece = -10 AND Tran_CODE = :t", {{"t", QString::number(rental)}}),
        1);
    QCOMPARE(f.balance("G1"), 80.0);
    // Tot_Cost is 20, the fine of 10 plus the fee of 10; Tot_OverDate holds the fine of 10; RentNo
    // counts the one rental; Last_Rent is today at midnight.
    QCOMPARE(cell(f.shop, "SELECT Tot_Cost || '/' || Tot_OverDate || '/' || RentNo || '/' || Last_Rent FROM Guest "
                          "WHERE GuestCode = 'G1'")
                 .toString(),
             QStringLiteral("20/10/1/2026-03-10 00:00:00"));
    // A return adds nothing to Brrow_Total, while the rental puts one N1 copy out and counts one
    // borrow.
    QCOMPARE(cell(f.shop, "SELECT group_concat(Code || ':' || RetNum || ':' || Brrow_Total, ' ') FROM BookDetail")
                 .toString(),
             QStringLiteral("B1:0:0 B2:0:0 N1:1:1"));
    // After settling, the desk clears its totals and closes the customer.
    QCOMPARE(d.guest().RentTotal, 0);
    QVERIFY(!d.customerOpen());
}

void TestDeskSettlement::renewal()
{
    DeskFixture f;
    f.shop.addGuest("G1", QStringLiteral("王"), 100);
    f.shop.addBook("B1", QStringLiteral("海賊"), 101, 10, 5);
    // Rented 6 days ago and due 3 days ago: at 5 a day the old loan owes 15 when it is renewed.
    const qint64 old = f.shop.addLoan("G1", "B1", 6, -3, 12);
    f.start();
    DeskSession& d = *f.desk;
    d.SubmitInput(QStringLiteral("G1"));
    // The index refers to the only loan line; index 0 is not a loan line (see below).
    d.Action6(1);
    // The renewal fee is the book's price of 10, not the 12 given to the loan; the old loan's fine
    // of 15 is charged as well.
    QCOMPARE(d.guest().RentTotal, 10);
    QCOMPARE(d.guest().OverTotal, 15);
    f.settleChecked();
    // A renewed loan is closed with its fine like a return, but its state is 'RetB' rather than
    // the 'BCK' of a plain return.
    QCOMPARE(f.shop.count("Rent_Back",
                          "idno = :i AND flgRet = 1 AND OverMoney = 15 AND Bstate = 'RetB' AND "
                          "BDate = '2026-03-10 10:00:00'",
                          {{"i", old}}),
             1);
    // The renewal is a new row with a higher idno, in state 'con1', rented now and due two days
    // after today.
    QCOMPARE(f.shop.count("Rent_Back",
                          "idno > :i AND Guest_CODE = 'G1' AND Book_Code = 'B1' AND Bstate = 'con1' AND "
                          "flgRet = 0 AND piece = 10 AND IDate = '2026-03-12 00:00:00' AND "
                          "RDate = '2026-03-10 10:00:00'",
                          {{"i", old}}),
             1);
    QCOMPARE(cell(f.shop, "SELECT RetNum || '/' || Brrow_Total FROM BookDetail WHERE Code = 'B1'").toString(),
             QStringLiteral("1/1")); // still one copy out
    // The journal holds the renewal fee first and then the fine.
    QCOMPARE(cell(f.shop, "SELECT group_concat(Mode || piece, ' ') FROM GuestCost").toString(),
             QStringLiteral("CO-10 OV-15"));
    // The renewal counts as one rental for the guest.
    QCOMPARE(cell(f.shop, "SELECT RentNo FROM Guest WHERE GuestCode = 'G1'").toInt(), 1);

    // The renewal is a loan of today: it cannot be renewed again today.
    d.SubmitInput(QStringLiteral("G1"));
    // Two entries for one loan: entry 0 is not a line, which is also why f.line gives 0 for a book
    // that is not listed.
    QCOMPARE(d.lines().size(), size_t(2));
    d.Action6(1);
    // The renewal is refused, so the line stays Due.
    QCOMPARE(int(d.lines()[1].State), int(Due));
}

// A rental withdrawn before settlement leaves neither a Rent_Back row nor a charge.
void TestDeskSettlement::withdrawnRentalLeavesNoRow()
{
    DeskFixture f;
    f.shop.addGuest("G1", QStringLiteral("王"), 100);
    f.shop.addBook("N1", QStringLiteral("三國"), 201, 10);
    f.shop.addBook("N2", QStringLiteral("水滸"), 202, 15);
    f.start();
    DeskSession& d = *f.desk;
    d.SubmitInput(QStringLiteral("G1"));
    d.SubmitInput(QStringLiteral("N1"));
    d.SubmitInput(QStringLiteral("N2"));
    // Toggling the N1 line withdraws its pending rental while N2's stays.
    d.ToggleLine(f.line("N1"));
    f.settleChecked();
    // N1's pending row is gone, so N2's is the only Rent_Back row.
    QCOMPARE(f.shop.count("Rent_Back"), 1);
    QCOMPARE(f.shop.count("Rent_Back", "Book_Code = 'N2' AND Bstate = 'RetB'"), 1);
    QCOMPARE(cell(f.shop, "SELECT RetNum FROM BookDetail WHERE Code = 'N1'").toInt(), 0);
    // Only N2's fee of 15 is taken from 100.
    QCOMPARE(f.balance("G1"), 85.0);
}

void TestDeskSettlement::failedDeleteOfWithdrawnRentalIsRetried()
{
    DeskFixture f;
    f.shop.addGuest("G1", QStringLiteral("王"), 100);
    f.shop.addBook("N1", QStringLiteral("三國"), 201, 10);
    f.shop.addBook("N2", QStringLiteral("水滸"), 202, 15);
    f.start();
    DeskSession& d = *f.desk;
    d.SubmitInput(QStringLiteral("G1"));
    d.SubmitInput(QStringLiteral("N1"));
    d.SubmitInput(QStringLiteral("N2"));
    d.ToggleLine(f.line("N1"));
    // Only the delete of the withdrawn rental's pending row is made to fail, and only once.
    f.shop.db().failNextStatementContaining(QStringLiteral("DELETE FROM Rent_Back WHERE idno"));
    f.settleChecked(); // reported, and the settlement goes on
    // The failure is reported as an SQL error prompt, not as a failed settlement.
    QCOMPARE(f.shop.prompts.last().caption, QStringLiteral("SQL語法錯誤"));
    QVERIFY(f.shop.prompts.last().text.endsWith(QStringLiteral("語法錯誤")));
    QCOMPARE(f.shop.count("Rent_Back", "Book_Code = 'N2' AND Bstate = 'RetB'"), 1);
    QCOMPARE(f.shop.count("Rent_Back", "Book_Code = 'N1'"), 0); // the reset after it removed the row
}

// Settling a visit where nothing was marked writes nothing, not even the overdue loan's fine.
void TestDeskSettlement::untouchedVisitWritesNothing()
{
    DeskFixture f;
    f.shop.addGuest("G1", QStringLiteral("王"), 100);
    f.shop.addBook("B1", QStringLiteral("海賊"), 101);
    f.shop.addLoan("G1", "B1", 9, -4);
    f.start();
    // The whole database as text, so any row written anywhere would show up in the comparison.
    const QString before = f.dump();
    f.desk->SubmitInput(QStringLiteral("G1"));
    f.settleChecked();
    QCOMPARE(f.dump(), before);
}

// A lost book is paid for: one copy is written off, the loan is closed and both the compensation
// and the fine are charged.
void TestDeskSettlement::compensation()
{
    DeskFixture f;
    f.shop.addGuest("G1", QStringLiteral("王"), 500);
    // The last argument gives the book 3 copies, which the written-off copy brings down to 2.
    f.shop.addBook("B1", QStringLiteral("海賊"), 101, 10, 5, 3);
    // Due 1 day ago, so at 5 a day it owes a fine of 5 on top of the compensation.
    const qint64 loan = f.shop.addLoan("G1", "B1", 5, -1, 120);
    f.start();
    DeskSession& d = *f.desk;
    d.SubmitInput(QStringLiteral("G1"));
    d.Action9(1);
    // The compensation is 120, the value given as the loan's last argument.
    QCOMPARE(d.guest().RentTotal, 120);
    QCOMPARE(d.guest().OverTotal, 5);
    f.settleChecked();
    // One copy fewer in stock, and none left out on loan.
    QCOMPARE(cell(f.shop, "SELECT Number || '/' || RetNum FROM BookDetail WHERE Code = 'B1'").toString(),
             QStringLiteral("2/0"));
    QCOMPARE(f.shop.count("Rent_Back", "idno = :i AND flgRet = 1 AND BDate = '2026-03-10 10:00:00' AND OverMoney = 5",
                          {{"i", loan}}),
             1);
    QCOMPARE(cell(f.shop, "SELECT group_concat(Mode || piece, ' ') FROM GuestCost").toString(),
             QStringLiteral("PN-120 OV-5"));
    // 500 less the compensation of 120 and the fine of 5.
    QCOMPARE(f.balance("G1"), 375.0);
    f.desk->SubmitInput(QStringLiteral("G1")); // not listed again
    // Only entry 0 remains, so the closed loan is no longer listed.
    QCOMPARE(f.desk->lines().size(), size_t(1));
}

// Two open loans of one barcode: scanning it closes only the row behind the matched line.
void TestDeskSettlement::closesOnlyTheLinesOwnRow()
{
    DeskFixture f;
    f.shop.addGuest("G1", QStringLiteral("王"), 100);
    // The book has 2 copies, so both loans can be out at once.
    f.shop.addBook("B1", QStringLiteral("海賊"), 101, 10, 5, 2);
    const qint64 first = f.shop.addLoan("G1", "B1", 8, -1);
    const qint64 second = f.shop.addLoan("G1", "B1", 2, 3);
    f.start();
    f.desk->SubmitInput(QStringLiteral("G1"));
    f.desk->SubmitInput(QStringLiteral("B1")); // the first line of that barcode
    f.settleChecked();
    // The first loan, which is overdue, is the one closed.
    QCOMPARE(f.shop.count("Rent_Back", "idno = :i AND flgRet = 1", {{"i", first}}), 1);
    QCOMPARE(f.shop.count("Rent_Back", "idno = :i AND flgRet = 0", {{"i", second}}), 1);
    // One copy is still out, on the second loan.
    QCOMPARE(cell(f.shop, "SELECT RetNum FROM BookDetail WHERE Code = 'B1'").toInt(), 1);
}

// The same visit is failed halfway twice: once it is settled again, and once the desk is reset.
void TestDeskSettlement::failureHalfwayLeavesDatabaseAsBefore()
{
    for (const bool settleAgain : {true, false}) {
        DeskFixture f;
        f.shop.addGuest("G1", QStringLiteral("王"), 100);
        f.shop.addBook("B1", QStringLiteral("海賊"), 101, 10, 5);
        f.shop.addBook("B2", QStringLiteral("火影"), 102, 10, 5);
        f.shop.addBook("N1", QStringLiteral("三國"), 201, 10, 5);
        f.shop.addLoan("G1", "B1", 7, -2);
        f.shop.addLoan("G1", "B2", 7, -2);
        f.start();
        // Taken before any input, so the reset can be compared with a database that has no pending
        // rental.
        const QString beforeVisit = f.dump();
        DeskSession& d = *f.desk;
        d.SubmitInput(QStringLiteral("G1"));
        d.SubmitInput(QStringLiteral("N1"));
        d.SubmitInput(QStringLiteral("B1"));
        // B2 is renewed rather than returned, so the settlement both closes rows and inserts the
        // renewal.
        d.Action6(f.line("B2"));
        // Taken after marking, so it already holds N1's pending row.
        const QString beforeSettle = f.dump();
        // The second line's close fails, after the first line's rows were written.
        f.shop.db().failNextStatementContaining(
            QStringLiteral("UPDATE Rent_Back SET flgRet = 1,InStudy = 0,BDate = :BDate,"
                           "OverMoney = :OverMoney,Counter = :Counter WHERE"));
        // An empty input settles the visit.
        d.SubmitInput(QString());
        QCOMPARE(f.shop.prompts.last().kind, QStringLiteral("Err"));
        QCOMPARE(f.shop.prompts.last().text, QStringLiteral("injected engine failure"));
        // Rows the first line had already written are undone: the database matches its state from
        // just before settling.
        QCOMPARE(f.dump(), beforeSettle);
        QCOMPARE(d.mode(), int(DeskSession::ModeCustomer));
        // The desk keeps every line's mark, so the same settlement can simply be run again.
        QCOMPARE((QList<int>{f.state("B1"), f.state("B2"), f.state("N1")}), (QList<int>{8, 3, 6}));
        // 20 is N1's fee of 10 plus B2's renewal fee of 10.
        QCOMPARE(d.guest().RentTotal, 20);
        // 20 is B1's fine of 10 plus B2's fine of 10.
        QCOMPARE(d.guest().OverTotal, 20);
        if (settleAgain) {
            f.settleChecked();
            // Four rows: the N1 fee, both fines and the renewal fee.
            QCOMPARE(f.shop.count("GuestCost"), 4);
            // 100 less the 20 in fees and the 20 in fines.
            QCOMPARE(f.balance("G1"), 60.0);
        } else {
            // Resetting also deletes N1's pending row, which brings the database back to how it
            // was before the visit.
            d.ResetDesk();
            QCOMPARE(f.dump(), beforeVisit);
        }
    }
}

// A reading in the store by a walk-in customer is written closed at once and charged to the guest
// code 'A001'.
void TestDeskSettlement::walkInReading()
{
    DeskFixture f;
    f.shop.addBook("B1", QStringLiteral("海賊"), 101, 10);
    // Two earlier cash rows: 7 today, and 100 at the last second of the day before, which must not
    // count in today's total.
    f.shop.db().exec("INSERT INTO Rent_Back (Book_Code, Vol, RDate, IDate, New, piece, BDate, flgRet, InStudy) "
                     "VALUES ('金額', '0', '2026-03-10 08:00:00', '2026-03-10 00:00:00', '否', 7, "
                     "'2026-03-10 08:00:00', 1, 1), ('金額', '0', '2026-03-09 23:59:59', '2026-03-09 00:00:00', '否', "
                     "100, '2026-03-09 23:59:59', 1, 1)");
    f.start();
    DeskSession& d = *f.desk;
    // With no customer open, Action4 starts a walk-in reading.
    d.Action4();
    d.SubmitInput(QStringLiteral("b1")); // the whole code, without regard to case
    const qint64 id = cell(f.shop, "SELECT idno FROM Rent_Back WHERE Guest_CODE = 'A001'").toLongLong();
    // The reading is closed from the start (flgRet 1, InStudy 1), and it is returned at the moment
    // it is rented.
    QCOMPARE(f.shop.count("Rent_Back",
                          "idno = :i AND Book_Code = 'B1' AND Vol = '1' AND piece = 10 AND flgRet = 1 "
                          "AND InStudy = 1 AND Bstate = 'IN' AND WorkManCode = '6475' AND "
                          "IDate = '2026-03-10 00:00:00' AND RDate = '2026-03-10 10:00:00' AND BDate = RDate",
                          {{"i", id}}),
             1);
    // The walk-in reading writes a journal row of -10 linked to its idno.
    QCOMPARE(f.shop.count("GuestCost", "Guest_CODE = 'A001' AND Mode = 'IN' AND piece = -10 AND Tran_CODE = :t",
                          {{"t", QString::number(id)}}),
             1);
    // The reading counts as one borrow of the book.
    QCOMPARE(cell(f.shop, "SELECT Brrow_Total FROM BookDetail WHERE Code = 'B1'").toInt(), 1);
    // 17 is this reading's 10 plus the 7 already taken today.
    QCOMPARE(f.shop.prompts.texts(), QStringList{QStringLiteral("內閱總金額：17")}); // yesterday's row not counted
    QCOMPARE(f.shop.prompts.last().caption, QStringLiteral("內閱"));
    // The walk-in reading ends on its own: the desk waits again and the book dataset is closed.
    QCOMPARE(d.mode(), int(DeskSession::ModeWaiting));
    QVERIFY(!d.qryBook().isOpen());
}

// Readings by a member are charged one by one as they are scanned, not at settlement, and nothing
// of another guest changes.
void TestDeskSettlement::memberReadings()
{
    DeskFixture f;
    f.shop.addGuest("G1", QStringLiteral("王"), 100);
    f.shop.addGuest("G2", QStringLiteral("李"), 100);
    f.shop.addBook("B1", QStringLiteral("海賊"), 101, 10);
    f.shop.addBook("B2", QStringLiteral("火影"), 102, 15);
    f.start();
    DeskSession& d = *f.desk;
    // G2's line of the dump, kept to show at the end that no write touched that guest.
    const QString other = f.dump().section(QStringLiteral("G2"), 1, 1).section(QLatin1Char('\n'), 0, 0);
    d.SubmitInput(QStringLiteral("G1"));
    d.Action4();
    // Action4 with a customer open, then a barcode, puts the desk into member reading mode.
    d.SubmitInput(QStringLiteral("B1"));
    QCOMPARE(d.mode(), int(DeskSession::ModeMemberReading));
    QCOMPARE(d.panelText(0), QStringLiteral("內閱書本:B1"));
    // Still in reading mode, a second code, entered in lower case, is taken as another reading.
    d.SubmitInput(QStringLiteral("b2"));
    // Both readings are already charged: 100 less 10 and 15.
    QCOMPARE(f.balance("G1"), 75.0);
    QCOMPARE(d.lab9BalMon(), QStringLiteral("75"));
    // Tot_Cost is 25, and each reading adds to both RentInNo and RentNo.
    QCOMPARE(cell(f.shop, "SELECT Tot_Cost || '/' || RentInNo || '/' || RentNo FROM Guest WHERE GuestCode = 'G1'")
                 .toString(),
             QStringLiteral("25/2/2"));
    QCOMPARE(f.shop.count("Rent_Back", "Guest_CODE = 'G1' AND InStudy = 1 AND Bstate = 'IN' AND flgRet = 1 AND "
                                       "Book_Code IN ('B1', 'B2')"),
             2);
    // Each reading's journal row points to its own Rent_Back row.
    QCOMPARE(f.shop.count("GuestCost", "Guest_CODE = 'G1' AND Mode = 'IN' AND Tran_CODE IN (SELECT CAST(idno AS TEXT) "
                                       "FROM Rent_Back WHERE Guest_CODE = 'G1')"),
             2);
    // Journal amounts since id 0 sum to the -25 of the two readings.
    QCOMPARE(f.journalSince(0), -25);
    QCOMPARE(f.dump().section(QStringLiteral("G2"), 1, 1).section(QLatin1Char('\n'), 0, 0), other);
    QVERIFY(f.shop.prompts.shown().isEmpty());
    f.settleChecked(); // the readings were charged already: the settlement takes nothing more
    QCOMPARE(f.balance("G1"), 75.0);
}

// A cash amount entered after a walk-in reading is stored as a bookless row, and the total prompt
// adds it to the reading.
void TestDeskSettlement::cashAmounts()
{
    DeskFixture f;
    f.shop.addBook("B1", QStringLiteral("海賊"), 101, 10);
    f.start();
    DeskSession& d = *f.desk;
    d.Action4();
    d.SubmitInput(QStringLiteral("B1"));
    // Two further presses of Action4 from the waiting state reach amount entry.
    d.Action4();
    d.Action4();
    QCOMPARE(d.mode(), int(DeskSession::ModeAmount));
    // Behind the total's message the grid lists today's readings; the cash row has no book.
    QStringList shown;
    // The grid's rows are recorded only the first time the dataset is open on a change, so later
    // changes cannot overwrite what was shown behind the message; rows are counted from 1.
    connect(&d, &DeskSession::changed, this, [&] {
        Dataset& q = d.qryBook();
        if (q.isOpen() && shown.isEmpty())
            for (int r = 1; r <= q.recordCount(); ++r)
                shown << q.valueAt(r, q.fieldIndex("Book_Code")).toString() +
                             q.valueAt(r, q.fieldIndex("State")).toString();
    });
    d.SubmitInput(QStringLiteral("30"));
    // Only the B1 reading is listed; the cash row, having no book, is not.
    QCOMPARE(shown, QStringList{QStringLiteral("B1內閱")});
    // The cash row carries the entered 30, no guest and no state, and is closed at once with
    // today's date at midnight as its due date.
    QCOMPARE(f.shop.count("Rent_Back", "Book_Code = '金額' AND Vol = '0' AND piece = 30 AND flgRet = 1 AND InStudy = 1 "
                                       "AND Guest_CODE IS NULL AND Bstate IS NULL AND IDate = '2026-03-10 00:00:00'"),
             1);
    // 40 is the reading's 10 plus the 30 in cash.
    QCOMPARE(f.shop.prompts.last().text, QStringLiteral("內閱金額：40"));
    QCOMPARE(f.shop.count("GuestCost"), 1); // the walk-in's only
    QCOMPARE(d.mode(), int(DeskSession::ModeWaiting));
    QVERIFY(!d.qryBook().isOpen());
}

// The price and due date of a line can be changed before settlement, within the journal's range.
void TestDeskSettlement::priceAdjustment()
{
    DeskFixture f;
    f.shop.addGuest("G1", QStringLiteral("王"), 100);
    f.shop.addBook("B1", QStringLiteral("海賊"), 101, 10, 5);
    f.shop.addBook("N1", QStringLiteral("三國"), 201, 10, 5);
    // Due in 2 days, so not overdue yet.
    f.shop.addLoan("G1", "B1", 3, 2);
    f.start();
    DeskSession& d = *f.desk;
    d.SubmitInput(QStringLiteral("G1"));
    d.SubmitInput(QStringLiteral("N1"));
    const int n1 = f.line("N1");
    const QDate due = d.lines()[size_t(n1)].IDate;
    // The new price replaces 10 and is written to the pending row at once.
    QVERIFY(d.SetLinePrice(n1, QStringLiteral("8"), due));
    QCOMPARE(d.guest().RentTotal, 8);
    QCOMPARE(f.shop.count("Rent_Back", "Book_Code = 'N1' AND piece = 8"), 1);

    // 40000 is above 32767 and "abc" is not a number: both are refused with the same prompt, and
    // the total stays at 8.
    QVERIFY(!d.SetLinePrice(n1, QStringLiteral("40000"), due));
    QVERIFY(!d.SetLinePrice(n1, QStringLiteral("abc"), due));
    QCOMPARE(f.shop.prompts.texts().count(QStringLiteral("價格必須是 0 至 32767 的整數！")), 2);
    QCOMPARE(d.guest().RentTotal, 8);

    // Three days back on a line that was not overdue; returned, it is fined.
    QVERIFY(d.SetLinePrice(f.line("B1"), QVariant(), QDate(2026, 3, 7)));
    QCOMPARE(int(d.lines()[size_t(f.line("B1"))].OverDays), 3);
    QCOMPARE(d.guest().RentTotal, 8); // a due line charges no fee
    d.SubmitInput(QStringLiteral("B1"));
    // Three days at 5 a day.
    QCOMPARE(d.guest().OverTotal, 15);
    f.settleChecked();
    // The fine is journalled before the rental fee.
    QCOMPARE(cell(f.shop, "SELECT group_concat(Mode || piece, ' ') FROM GuestCost").toString(),
             QStringLiteral("OV-15 DR-8"));
    // The returned loan records its fine; its own price is 0.
    QCOMPARE(f.shop.count("Rent_Back", "Book_Code = 'B1' AND piece = 0 AND OverMoney = 15"), 1);
}

// A note saved during a visit is written to the guest at once and shown without settling.
void TestDeskSettlement::noteShowsAtOnce()
{
    DeskFixture f;
    f.shop.addGuest("G1", QStringLiteral("王"), 100);
    f.shop.addBook("N1", QStringLiteral("三國"), 201, 10);
    f.start();
    DeskSession& d = *f.desk;
    d.SubmitInput(QStringLiteral("G1"));
    d.SubmitInput(QStringLiteral("N1"));
    QVERIFY(d.SavePS(QStringLiteral("押金未付")));
    QCOMPARE(d.qryGuest().text("PS"), QStringLiteral("押金未付"));
    QCOMPARE(d.guest().PS, QStringLiteral("押金未付"));
    QCOMPARE(cell(f.shop, "SELECT PS FROM Guest WHERE GuestCode = 'G1'").toString(), QStringLiteral("押金未付"));
    // Saving the note leaves the pending rental and its fee as they were.
    QCOMPARE(d.guest().RentTotal, 10);
}

// What the desk marked is changed by someone else before the settlement: nothing of it is
// written and nothing is charged; the desk stays on the customer and says why.
void TestDeskSettlement::rowChangedBeforeSettlement_data()
{
    QTest::addColumn<QString>("mark"); // "scan", "F6", "F9" on B1, or "rent" N1
    QTest::addColumn<QString>("elsewhere");
    // The pending rental row that was written when N1 was scanned.
    QTest::newRow("pending rental removed") << "rent"
                                            << "DELETE FROM Rent_Back WHERE Bstate = 'Ret'";
    QTest::newRow("returned loan closed") << "scan"
                                          << "UPDATE Rent_Back SET flgRet = 1 WHERE Book_Code = 'B1'";
    QTest::newRow("returned loan deleted") << "scan"
                                           << "DELETE FROM Rent_Back WHERE Book_Code = 'B1'";
    QTest::newRow("renewed loan closed") << "F6"
                                         << "UPDATE Rent_Back SET flgRet = 1 WHERE Book_Code = 'B1'";
    QTest::newRow("compensated loan closed") << "F9"
                                             << "UPDATE Rent_Back SET flgRet = 1 WHERE Book_Code = 'B1'";
}

// The mark is made first, then the change happens outside the desk, then the visit is settled.
void TestDeskSettlement::rowChangedBeforeSettlement()
{
    QFETCH(QString, mark);
    QFETCH(QString, elsewhere);
    DeskFixture f;
    f.shop.addGuest("G1", QStringLiteral("王"), 100);
    f.shop.addBook("B1", QStringLiteral("海賊"), 101, 10, 5);
    f.shop.addBook("N1", QStringLiteral("三國"), 201, 10, 5);
    f.shop.addLoan("G1", "B1", 7, -2);
    f.start();
    DeskSession& d = *f.desk;
    d.SubmitInput(QStringLiteral("G1"));
    if (mark == "rent")
        d.SubmitInput(QStringLiteral("N1"));
    else if (mark == "scan")
        d.SubmitInput(QStringLiteral("B1"));
    else if (mark == "F6")
        d.Action6(f.line("B1"));
    else
        d.Action9(f.line("B1"));
    // Runs on the same database but not through the desk.
    f.shop.db().exec(elsewhere);
    // Taken after the outside change, so only the settlement itself can make the comparison fail.
    const QString before = f.dump();
    // The settlement is refused whole: not even the unaffected parts are written.
    d.SubmitInput(QString());
    QCOMPARE(f.dump(), before);
    QCOMPARE(f.shop.prompts.last().kind, QStringLiteral("Err"));
    QVERIFY2(f.shop.prompts.last().text.contains(QStringLiteral("已被結清或刪除")),
             qPrintable(f.shop.prompts.last().text));
    // The desk stays on the customer, so the visit can be changed and settled again.
    QCOMPARE(d.mode(), int(DeskSession::ModeCustomer));
}

// Two desks at one customer mark the same loan: the one that settles first charges it, the other's
// settlement is refused whole, so no fine or fee is charged twice and no count goes below 0.
void TestDeskSettlement::twoDesksOnOneLoan_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("journal");
    // Each row gives the two desks' marks on B1 and the journal that must come out once only the
    // first has settled.
    QTest::newRow("both return") << "scan"
                                 << "scan"
                                 << "OV-10";
    QTest::newRow("both renew") << "F6"
                                << "F6"
                                << "CO-10 OV-10";
    QTest::newRow("renew, then return") << "F6"
                                        << "scan"
                                        << "CO-10 OV-10";
    QTest::newRow("both compensate") << "F9"
                                     << "F9"
                                     << "PN-10 OV-10";
}

void TestDeskSettlement::twoDesksOnOneLoan()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, journal);
    DeskFixture f;
    f.shop.addGuest("G1", QStringLiteral("王"), 100);
    f.shop.addBook("B1", QStringLiteral("海賊"), 101, 10, 5);
    f.shop.addBook("B2", QStringLiteral("火影"), 102, 10, 5);
    f.shop.addLoan("G1", "B1", 7, -2);
    // B2 is not yet due, so returning it charges nothing and writes no journal row.
    f.shop.addLoan("G1", "B2", 7, 2);
    f.start();
    // A second desk on the same database, opened on the same customer.
    DeskSession other(f.shop.db());
    const auto mark = [&](DeskSession& d, const QString& how) {
        d.SubmitInput(QStringLiteral("G1"));
        // The entry order of the two loans is not assumed; the B1 line is found by its code.
        const int i = d.lines()[1].Code == "B1" ? 1 : 2;
        if (how == "scan")
            d.SubmitInput(QStringLiteral("B1"));
        else if (how == "F6")
            d.Action6(i);
        else
            d.Action9(i);
    };
    mark(*f.desk, first);
    // The first desk's visit holds more than the shared loan, so its settlement has other rows to
    // write as well.
    f.desk->SubmitInput(QStringLiteral("B2")); // a return of a loan nobody else touched
    // The second desk marks after the first has marked but before it has settled.
    mark(other, second);
    f.settleChecked();
    const double balance = f.balance("G1");
    const QString settled = f.dump();
    // The second settlement is refused, so it leaves the database, the balance and the journal as
    // the first one left them.
    other.SubmitInput(QString());
    QCOMPARE(f.dump(), settled);
    QCOMPARE(f.balance("G1"), balance);
    QCOMPARE(cell(f.shop, "SELECT group_concat(Mode || piece, ' ') FROM GuestCost").toString(), journal);
    // No copy count goes below 0 from the same return being counted twice.
    QVERIFY(cell(f.shop, "SELECT MIN(RetNum) FROM BookDetail").toInt() >= 0);
    QCOMPARE(other.mode(), int(DeskSession::ModeCustomer));
}

// A rental still pending in another desk's visit is neither a line here nor a way to find its
// customer.
void TestDeskSettlement::anotherVisitsPendingRentalIsNoLine()
{
    DeskFixture f;
    f.shop.addGuest("G1", QStringLiteral("王"), 100);
    f.shop.addBook("B1", QStringLiteral("海賊"), 101, 10, 5);
    f.shop.addBook("N1", QStringLiteral("三國"), 201, 10, 5);
    f.shop.addLoan("G1", "B1", 3, 2);
    f.start();
    DeskSession other(f.shop.db());
    other.SubmitInput(QStringLiteral("G1"));
    // The other desk's N1 row exists only as a pending rental.
    other.SubmitInput(QStringLiteral("N1")); // pending in the other visit
    f.desk->SubmitInput(QStringLiteral("G1"));
    // This desk lists only the B1 loan.
    QCOMPARE(f.desk->lines().size(), size_t(2));
    QVERIFY(!f.line("N1"));
    QCOMPARE(f.desk->lab3NotRent(), QStringLiteral("1"));
    // Returning everything takes only B1; the other visit's pending rental survives this
    // settlement.
    f.desk->SubmitInput(QStringLiteral("*"));
    f.settleChecked();
    QCOMPARE(f.shop.count("Rent_Back", "Book_Code = 'N1' AND Bstate = 'Ret' AND flgRet = 0"), 1);
    // Nor is it a book on loan that opens its customer.
    f.desk->SubmitInput(QStringLiteral("N1"));
    QVERIFY(!f.desk->customerOpen());
    QCOMPARE(f.desk->panelText(0), QStringLiteral("無此筆資料！！"));
    // Once the other desk settles, its rental becomes an open loan in state 'RetB'.
    other.SubmitInput(QString());
    QCOMPARE(f.shop.count("Rent_Back", "Book_Code = 'N1' AND Bstate = 'RetB'"), 1);
}

// Counters already at 32767 stay there instead of going past, and an empty RentNo starts from
// nothing.
void TestDeskSettlement::countersStopAtTheirLimit()
{
    DeskFixture f;
    f.shop.addGuest("G1", QStringLiteral("王"), 100);
    f.shop.addGuest("G2", QStringLiteral("李"), 100);
    f.shop.addBook("N1", QStringLiteral("三國"), 201, 10, 5);
    f.shop.addBook("B1", QStringLiteral("海賊"), 101, 10, 5);
    f.shop.addLoan("G1", "B1", 3, 2);
    // 32767 is the largest 16-bit signed value.
    f.shop.db().exec("UPDATE Guest SET RentNo = 32767, RentInNo = 32767 WHERE GuestCode = 'G1'");
    f.shop.db().exec("UPDATE Guest SET RentNo = NULL WHERE GuestCode = 'G2'");
    f.shop.db().exec("UPDATE BookDetail SET Brrow_Total = 32767");
    f.start();
    DeskSession& d = *f.desk;
    d.SubmitInput(QStringLiteral("G1"));
    d.SubmitInput(QStringLiteral("N1"));
    // A rental and a renewal, both of which would add to RentNo and Brrow_Total.
    d.Action6(f.line("B1"));
    f.settleChecked();
    d.SubmitInput(QStringLiteral("G1"));
    d.Action4(); // in-store reading by the customer
    // A member reading, which adds to RentInNo, RentNo and Brrow_Total.
    d.SubmitInput(QStringLiteral("N1"));
    // Reaching the limit raises no prompt; the counters simply stop there.
    QVERIFY(f.shop.prompts.shown().isEmpty());
    // Both counters stayed at the limit through the rental, the renewal and the reading.
    QCOMPARE(cell(f.shop, "SELECT RentNo || '/' || RentInNo FROM Guest WHERE GuestCode = 'G1'").toString(),
             QStringLiteral("32767/32767"));
    QCOMPARE(cell(f.shop, "SELECT group_concat(Brrow_Total) FROM BookDetail").toString(),
             QStringLiteral("32767,32767"));
    d.ResetDesk();
    d.SubmitInput(QStringLiteral("G2"));
    d.SubmitInput(QStringLiteral("B1"));
    f.settleChecked();
    // A NULL RentNo is counted as 0, so one rental makes it 1.
    QCOMPARE(cell(f.shop, "SELECT RentNo FROM Guest WHERE GuestCode = 'G2'").toInt(), 1);
}

// A fine or price the journal's 16-bit amounts cannot hold is refused when the line is marked,
// so the visit can always be settled.
void TestDeskSettlement::chargeBeyondTheJournalIsRefused_data()
{
    QTest::addColumn<QString>("mark");
    QTest::newRow("scanned back") << "scan";
    QTest::newRow("all returned") << "*";
    QTest::newRow("renewed") << "F6";
    QTest::newRow("compensated") << "F9";
    QTest::newRow("due date moved back") << "F5";
}

void TestDeskSettlement::chargeBeyondTheJournalIsRefused()
{
    QFETCH(QString, mark);
    DeskFixture f;
    f.shop.addGuest("G1", QStringLiteral("王"), 100);
    f.shop.addBook("B1", QStringLiteral("海賊"), 101, 10, 5000);
    f.shop.addBook("B2", QStringLiteral("火影"), 102, 10, 5);
    // For F5 the loan is due tomorrow, so only the moved due date can bring on the fine.
    f.shop.addLoan("G1", "B1", 20, mark == "F5" ? 1 : -7); // 7 days late: a fine of 35000
    // B2 is 1 day late, a fine of 5 that stays within range.
    f.shop.addLoan("G1", "B2", 20, -1);
    f.start();
    DeskSession& d = *f.desk;
    d.SubmitInput(QStringLiteral("G1"));
    const int b1 = f.line("B1");
    if (mark == "F5") {
        d.SubmitInput(QStringLiteral("B1")); // returned while not yet due
        // Moving the due date back to seven days before today would fine 7 × 5000 = 35000; the
        // change is refused.
        QVERIFY(!d.SetLinePrice(b1, QStringLiteral("10"), QDate(2026, 3, 3)));
    } else if (mark == "F6") {
        d.Action6(b1);
    } else if (mark == "F9") {
        d.Action9(b1);
    } else {
        d.SubmitInput(mark == "*" ? QStringLiteral("*") : QStringLiteral("B1"));
    }
    QCOMPARE(f.shop.prompts.last().caption, QStringLiteral("金額過大"));
    QVERIFY2(f.shop.prompts.last().text.contains(QStringLiteral("32767")), qPrintable(f.shop.prompts.last().text));
    // The refused mark is not kept: B1 stays as it was before the action.
    QCOMPARE(f.state("B1"), mark == "F5" ? int(Returned) : int(Due));
    // Returning everything still returns B2 with its fine of 5; only B1 is left out.
    QCOMPARE(d.guest().OverTotal, mark == "*" ? 5 : 0);
    // With the oversized charge refused, the visit settles without error.
    f.settleChecked();
}

// The due date set with F5 is the one the loan leaves with: a renewal's is the new loan's, a new
// rental's stays when more books are rented; a day before the rental day is refused.
void TestDeskSettlement::adjustedDueDateIsTheOneUsed()
{
    DeskFixture f;
    f.shop.addGuest("G1", QStringLiteral("王"), 100);
    f.shop.addBook("B1", QStringLiteral("海賊"), 101, 10, 5);
    f.shop.addBook("N1", QStringLiteral("三國"), 201, 10, 5);
    f.shop.addBook("N2", QStringLiteral("水滸"), 202, 10, 5);
    const qint64 old = f.shop.addLoan("G1", "B1", 6, -3); // rented 2026-03-04
    f.start();
    DeskSession& d = *f.desk;
    d.SubmitInput(QStringLiteral("G1"));
    d.SubmitInput(QStringLiteral("N1"));
    const int b1 = f.line("B1"), n1 = f.line("N1");

    // The old loan was rented six days ago; a due date one day before that is refused.
    QVERIFY(!d.SetLinePrice(b1, QStringLiteral("10"), QDate(2026, 3, 3)));
    // N1 is rented today, so a due date one day before today is refused.
    QVERIFY(!d.SetLinePrice(n1, QStringLiteral("10"), QDate(2026, 3, 9)));
    // Each refusal names that line's own rental day.
    QCOMPARE(f.shop.prompts.texts().count(QStringLiteral("還書日不能早於租書日 2026/03/04！")), 1);
    QCOMPARE(f.shop.prompts.texts().count(QStringLiteral("還書日不能早於租書日 2026/03/10！")), 1);

    d.Action6(b1);
    // A renewal's default due date is two days after today.
    QCOMPARE(d.lineDue(b1), QDate(2026, 3, 12));
    QVERIFY(!d.SetLinePrice(b1, QStringLiteral("10"), QDate(2026, 3, 9))); // a renewal starts today
    QVERIFY(d.SetLinePrice(b1, QStringLiteral("10"), QDate(2026, 3, 20)));
    QVERIFY(d.SetLinePrice(n1, QStringLiteral("10"), QDate(2026, 3, 25)));
    // A rental added after the changes keeps the earlier lines' adjusted due dates.
    d.SubmitInput(QStringLiteral("N2"));
    QCOMPARE(d.lineDue(f.line("B1")), QDate(2026, 3, 20));
    QCOMPARE(d.guest().OverTotal, 15); // the old loan keeps its own due date and fine
    f.settleChecked();
    // The closed old loan keeps its own due date three days back, and its fine.
    QCOMPARE(f.shop.count("Rent_Back", "idno = :i AND IDate = '2026-03-07 00:00:00' AND OverMoney = 15", {{"i", old}}),
             1);
    // Open loans in idno order: N1 with the date it was moved to, N2 with the five-day default,
    // and B1's renewal last, because that row is inserted at settlement after both pending
    // rentals.
    QCOMPARE(cell(f.shop, "SELECT group_concat(Book_Code || ' ' || substr(IDate, 1, 10), ', ') FROM "
                          "(SELECT * FROM Rent_Back WHERE flgRet = 0 ORDER BY idno)")
                 .toString(),
             QStringLiteral("N1 2026-03-25, N2 2026-03-15, B1 2026-03-20"));
}

// Runs the cases under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestDeskSettlement)
#include "test_settlement.moc"
