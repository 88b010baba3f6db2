// In-store readings (walk-in and by the open customer) and cash amounts: closed
// Rent_Back rows marked InStudy, so that the day's in-store takings are one sum.
#include "desk/DeskSession.h"

#include "core/Counter.h"
#include "core/Prompts.h"
#include "db/Clock.h"
#include "db/Schema.h"
#include "desk/DeskSql.h"

#include <QRegularExpression>

namespace {

// A reading is written already closed: returned (flgRet 1), in store (InStudy 1), BState 'IN'.
// RDate and BDate are both the moment of reading, IDate is its day and piece is the charge. The
// :Counter value is left to Counter::params.
const QString kInsertReading = QStringLiteral(
    "INSERT INTO Rent_Back (Guest_CODE,Book_Code,Vol,RDate,IDate,New,piece,BDate,flgRet,InStudy,BState,WorkManCode,"
    "Counter) VALUES (:Guest,:BookCode,:Vol,:Now,:Today,'否',:piece,:Now2,1,1,'IN',:WorkCode,:Counter)");

// Today and Tomorrow, the bounds of the current day for the in-store sums and lists.
Params todayBounds()
{
    const QDate today = Clock::today();
    return {{QStringLiteral("Today"), today}, {QStringLiteral("Tomorrow"), today.addDays(1)}};
}

void bookNotFound()
{
    Prompts::msgBox(QStringLiteral("查無此書！"), QStringLiteral("查詢錯誤！"), QStringLiteral("Waning"));
}

} // namespace

// Writes one reading row for the customer and book, charged at the book's Cost_Old, and counts the
// book's borrowings up by one. The row's id is read right after the insert, before the second
// statement, and is returned for the journal.
qint64 DeskSession::insertReading(const QString& customer, const TBook& book)
{
    const QDateTime now = Clock::now();
    m_db.exec(kInsertReading, Counter::params({{QStringLiteral("Guest"), customer},
                                               {QStringLiteral("BookCode"), book.Code},
                                               {QStringLiteral("Vol"), book.Vol},
                                               {QStringLiteral("Now"), now},
                                               {QStringLiteral("Today"), now.date()},
                                               {QStringLiteral("piece"), book.Cost_Old},
                                               {QStringLiteral("Now2"), now},
                                               {QStringLiteral("WorkCode"), m_dutyCode}}));
    const qint64 id = m_db.lastInsertId();
    m_db.send(QStringLiteral("UPDATE BookDetail SET Brrow_Total = ") + DeskSql::countUp("Brrow_Total") +
                  QStringLiteral(" WHERE Code = :BookCode"),
              {{QStringLiteral("BookCode"), book.Code}});
    return id;
}

qint64 DeskSession::TodayInStoreTotal()
{
    qint64 total = 0;
    run([&] { total = m_db.scalar(DeskSql::todayInStoreTotal(), todayBounds()).toLongLong(); });
    return total;
}

// Fills m_qryBook with today's readings and stands on its last row; WalkInReading closes it after
// its message.
void DeskSession::ShowTodayReadings()
{
    run([&] {
        m_qryBook->setSql(DeskSql::todayReadings());
        m_qryBook->clearParams();
        const Params bounds = todayBounds();
        for (auto it = bounds.cbegin(); it != bounds.cend(); ++it)
            m_qryBook->setParam(it.key(), it.value());
        m_qryBook->open();
        m_qryBook->last();
    });
}

void DeskSession::WalkInReading(const QString& entry)
{
    run([&] {
        TBook book;
        if (!findBook(entry, book)) {
            bookNotFound();
            selectInput();
            return;
        }
        {
            // Row and journal entry go in one transaction under the shop's account; the journal
            // gets the cost as a negative amount.
            Transaction tx(m_db);
            const qint64 id = insertReading(Schema::kShopAccount, book);
            journal(Schema::kShopAccount, QStringLiteral("IN"), id, -book.Cost_Old);
            tx.commit();
        }
        // The total is read after the commit, so it includes this reading. The grid is filled and
        // flushed before the blocking message, then closed, and the desk is reset.
        const qint64 total = TodayInStoreTotal();
        ShowTodayReadings();
        ShowStatus(book.Name, QStringLiteral("內閱書本:") + entry);
        flush(); // the window shows the readings behind the message
        Prompts::msgBox(QStringLiteral("內閱總金額：") + QString::number(total), QStringLiteral("內閱"),
                        QStringLiteral("Inf"));
        m_qryBook->close();
        ResetDesk();
    });
}

// Charges a reading to the open customer; an empty entry settles the visit instead.
void DeskSession::MemberReading(const QString& customer, const QString& entry)
{
    run([&] {
        if (entry.isEmpty()) {
            Settle(customer);
            return;
        }
        if (refuseClosedAccount()) {
            selectInput();
            return;
        }
        // The whole barcode, as in a walk-in reading: a prefix would become a row that points at no book.
        TBook book;
        if (!findBook(entry, book)) {
            bookNotFound();
            selectInput();
            return;
        }
        {
            // One transaction holds the reading row, the customer's counters and the journal
            // entry. RentNo and RentInNo count up, Last_Rent becomes today, Tot_Cost rises and
            // Leave_Mon falls by the cost: a reading of 15 takes Leave_Mon from 100 to 85.
            Transaction tx(m_db);
            const qint64 id = insertReading(customer, book);
            m_db.exec(QStringLiteral("UPDATE Guest SET RentNo = ") + DeskSql::countUp("RentNo") +
                          QStringLiteral(",Last_Rent = :Today,Leave_Mon = Leave_Mon - :Cost,RentInNo = ") +
                          DeskSql::countUp("RentInNo") +
                          QStringLiteral(",Tot_Cost = Tot_Cost + :Cost WHERE GuestCode = :GuestCode"),
                      {{QStringLiteral("Today"), Clock::today()},
                       {QStringLiteral("Cost"), book.Cost_Old},
                       {QStringLiteral("GuestCode"), customer}});
            journal(customer, QStringLiteral("IN"), id, -book.Cost_Old);
            tx.commit();
        }
        ShowStatus(QString(), QStringLiteral("內閱書本:") + entry);
        clearInput();
        // The reading is charged at once: show the balance as it now stands.
        if (m_qryGuest->isOpen())
            m_qryGuest->refresh();
    });
}

// Records a cash amount as a closed in-store row with Book_Code '金額', no customer and no journal.
// The entry must be a whole number from 1 to 32767: "+20" passes, "1.5" fails the pattern, and
// "-3" and "40000" fail the range.
void DeskSession::EnterAmount(const QString& entry)
{
    run([&] {
        const auto refuse = [&](const QString& text) {
            Prompts::msgBox(text, QStringLiteral("金額錯誤！"), QStringLiteral("Waning"));
            selectInput();
        };
        const QString text = entry.trimmed();
        static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
        if (!whole.match(text).hasMatch()) {
            refuse(QStringLiteral("內閱金額輸入錯誤！"));
            return;
        }
        bool ok = false;
        const qint64 amount = text.toLongLong(&ok);
        if (!ok || amount < 1 || amount > 32767) {
            refuse(QStringLiteral("內閱金額輸入錯誤！\n金額必須在 1 至 32767 之間。"));
            return;
        }
        // An insert the database rejects is told as the same input error.
        try {
            const QDateTime now = Clock::now();
            m_db.exec(QStringLiteral("INSERT INTO Rent_Back (Book_Code,Vol,RDate,IDate,New,piece,BDate,flgRet,InStudy,"
                                     "Counter) VALUES ('金額','0',:RDate,:IDate,'否',:piece,:BDate,1,1,:Counter)"),
                      Counter::params({{QStringLiteral("RDate"), now},
                                       {QStringLiteral("IDate"), now.date()},
                                       {QStringLiteral("piece"), amount},
                                       {QStringLiteral("BDate"), now}}));
        } catch (const DbError&) {
            refuse(QStringLiteral("內閱金額輸入錯誤！"));
            return;
        }
        // The message shows the day's total after this amount, not the amount typed.
        const qint64 total = TodayInStoreTotal();
        ShowStatus(entry, QStringLiteral("內閱總金額:") + entry);
        ShowTodayReadings();
        flush();
        Prompts::msgBox(QStringLiteral("內閱金額：") + QString::number(total), QStringLiteral("內閱"),
                        QStringLiteral("Inf"));
        ResetDesk();
    });
}
