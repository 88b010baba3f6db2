// The settlement of a visit: every line's statements, the journal rows of its
// charges, the counters of books and customer and the customer's balance, all
// in one short transaction, then the reset of the desk. The writes are sent
// ahead (a server gets them in one round trip); the checks on their answers
// run before the commit.
#include "desk/DeskSession.h"

#include "core/Counter.h"
#include "core/Prompts.h"
#include "core/UDMMain.h"
#include "db/Clock.h"
#include "desk/DeskRules.h"
#include "desk/DeskSql.h"

using namespace DeskRules;

namespace {

// Statement A, by the line's own row; statement C is the same with Bstate 'BCK'. Both close
// only a loan that is still open, so a loan closed meanwhile (elsewhere) is never charged twice.
// The loan then names the counter that closed it: its shift counts the book back.
const QString kCloseLoan = QStringLiteral("UPDATE Rent_Back SET flgRet = 1,InStudy = 0,BDate = :BDate,"
                                          "OverMoney = :OverMoney,Counter = :Counter WHERE idno = :idno AND flgRet = 0");
const QString kReturnLoan =
    QStringLiteral("UPDATE Rent_Back SET flgRet = 1,InStudy = 0,BDate = :BDate,OverMoney = :OverMoney,BState = 'BCK',"
                   "Counter = :Counter WHERE idno = :idno AND flgRet = 0");
// A returned or written-off copy is no longer on loan; the count never goes below 0.
const QString kBackOnShelf = QStringLiteral("UPDATE BookDetail SET RetNum = MAX(RetNum - 1, 0) WHERE Code = :BookCode");
// Statement B: the loan of a renewal.
const QString kRenewalLoan = QStringLiteral("INSERT INTO Rent_Back (Guest_Code,Book_Code,RDate,IDate,New,piece,BDate,"
                                            "flgRet,InStudy,Bstate,Counter) VALUES (:Guest,:BookCode,:RDate,:IDate,"
                                            "'否',:piece,:BDate,0,0,'con1',:Counter)");

// The row a line's statement had to change is no longer as the desk read it: nothing of the
// settlement may stay, so the whole transaction is given up with a message that says why. The
// check runs when the statement's answer is read, before the settlement commits.
std::function<void(int)> expectOpen(const TBook& line)
{
    return [name = line.Name, code = line.Code](int changed) {
        if (changed != 1)
            throw DbError(QStringLiteral("「%1」（%2）的借閱資料已被結清或刪除，這次結帳沒有記任何帳。\n"
                                         "請按重設後再開啟這位客戶。")
                              .arg(name, code));
    };
}

} // namespace

void DeskSession::journal(const QString& customer, const QString& mode, qint64 idno, qint32 piece)
{
    if (!DMMain)
        throw DbError(QStringLiteral("TDMMain 尚未建立"));
    DMMain->sendGuestCost(customer, mode, QString::number(idno), m_dutyCode, 0, piece, Clock::now());
}

void DeskSession::CountRental(const QString& customer, const QString& bookCode, bool renewal)
{
    run([&] {
        // A renewal closes one loan of the copy as it opens the other: the copies on loan stay.
        // Counters that only count stop at their column's largest value: they never block a settlement.
        m_db.send(renewal ? QStringLiteral("UPDATE BookDetail SET Brrow_Total = ") + DeskSql::countUp("Brrow_Total") +
                                QStringLiteral(" WHERE Code = :BookCode")
                          : QStringLiteral("UPDATE BookDetail SET RetNum = ") + DeskSql::countUp("RetNum") +
                                QStringLiteral(",Brrow_Total = ") + DeskSql::countUp("Brrow_Total") +
                                QStringLiteral(" WHERE Code = :BookCode"),
                  {{QStringLiteral("BookCode"), bookCode}});
        m_db.send(QStringLiteral("UPDATE Guest SET RentNo = ") + DeskSql::countUp("RentNo") +
                      QStringLiteral(",Last_Rent = :Today WHERE GuestCode = :GuestCode"),
                  {{QStringLiteral("Today"), Clock::today()}, {QStringLiteral("GuestCode"), customer}});
    });
}

bool DeskSession::RunStatement(const QString& sql, const Params& params)
{
    bool ok = false;
    run([&] {
        const bool inTransaction = m_db.inTransaction();
        try {
            m_db.exec(sql, params);
            ok = true;
        } catch (const DbError&) {
            // When the engine gave up the whole transaction (this statement or a write sent ahead
            // of it), going on would write outside it: the caller tells why.
            if (inTransaction && m_db.transactionLost())
                throw;
            Prompts::msgBox(sql + QStringLiteral("語法錯誤"), QStringLiteral("SQL語法錯誤"), QStringLiteral("Waning"));
        }
        if (!inTransaction && m_customerOpen)
            reopenLines();
    });
    return ok;
}

void DeskSession::settleLines(const QString& customer, qint64& rent, qint64& fine, std::vector<qint64>& done)
{
    const QDateTime now = Clock::now();
    const QDate today = Clock::today();
    for (size_t i = 1; i < m_lines.size(); ++i) {
        const TBook& l = m_lines[i];
        const qint32 q = Fine(l, m_day);
        const Params loan = Counter::params(
            {{QStringLiteral("BDate"), now}, {QStringLiteral("OverMoney"), q}, {QStringLiteral("idno"), l.idno}});
        const Params book{{QStringLiteral("BookCode"), l.Code}};
        switch (l.State) {
        case Compensated:
            // The copy is written off and its loan ends.
            m_db.send(kCloseLoan, loan, expectOpen(l));
            m_db.send(QStringLiteral("UPDATE BookDetail SET Number = Number - 1 WHERE Code = :BookCode"), book);
            m_db.send(kBackOnShelf, book);
            journal(customer, QStringLiteral("PN"), l.idno, -l.piece);
            rent += l.piece;
            break;
        case Renewed:
            m_db.send(kCloseLoan, loan, expectOpen(l));
            m_db.send(kRenewalLoan, Counter::params({{QStringLiteral("Guest"), customer},
                                                     {QStringLiteral("BookCode"), l.Code},
                                                     {QStringLiteral("RDate"), now},
                                                     {QStringLiteral("IDate"), renewalDue(l, today)},
                                                     {QStringLiteral("piece"), l.Fee},
                                                     {QStringLiteral("BDate"), now}}));
            CountRental(customer, l.Code, true);
            journal(customer, QStringLiteral("CO"), l.idno, -l.Fee);
            rent += l.Fee;
            break;
        case NewRental:
            m_db.send(QStringLiteral(
                          "UPDATE Rent_Back SET BState = 'RetB' WHERE idno = :idno AND BState = 'Ret' AND flgRet = 0"),
                      {{QStringLiteral("idno"), l.idno}}, expectOpen(l));
            CountRental(customer, l.Code, false);
            journal(customer, QStringLiteral("DR"), l.idno, -l.Fee);
            rent += l.Fee;
            done.push_back(l.idno);
            break;
        case Withdrawn:
            if (RunStatement(QStringLiteral("DELETE FROM Rent_Back WHERE idno = :idno"),
                             {{QStringLiteral("idno"), l.idno}}))
                done.push_back(l.idno);
            break;
        case Returned:
            m_db.send(kReturnLoan, loan, expectOpen(l));
            m_db.send(kBackOnShelf, book);
            break;
        default:
            continue;
        }
        if (q > 0 && (l.State == Compensated || l.State == Renewed || l.State == Returned)) {
            journal(customer, QStringLiteral("OV"), l.idno, -q);
            fine += q;
        }
    }
}

bool DeskSession::Settle(QString customer)
{
    bool settled = false;
    run([&] {
        if (!m_customerOpen)
            return;
        std::vector<qint64> done;
        double left = 0; // the balance after the settlement
        qint64 rent = 0, fine = 0; // as the journal charged them
        try {
            Transaction tx(m_db);
            // A customer deleted meanwhile is charged nothing: the rows would name no one.
            if (m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM Guest WHERE GuestCode = :GuestCode"),
                            {{QStringLiteral("GuestCode"), customer}})
                    .toLongLong() != 1)
                throw DbError(QStringLiteral("客戶「%1」已不存在，這次結帳沒有記任何帳。\n請按重設。").arg(customer));
            settleLines(customer, rent, fine, done);
            // The balance drops by exactly what the journal charged.
            if (rent != 0 || fine != 0)
                m_db.send(QStringLiteral("UPDATE Guest SET Leave_Mon = Leave_Mon - :Total,"
                                         "Tot_OverDate = Tot_OverDate + :OverMoney,Tot_Cost = Tot_Cost + :Cost "
                                         "WHERE GuestCode = :GuestCode"),
                          {{QStringLiteral("Total"), rent + fine},
                           {QStringLiteral("OverMoney"), fine},
                           {QStringLiteral("Cost"), rent + fine},
                           {QStringLiteral("GuestCode"), customer}});
            // Read before the commit, it travels with the writes sent ahead.
            left = m_db.scalar(QStringLiteral("SELECT Leave_Mon FROM Guest WHERE GuestCode = :GuestCode"),
                               {{QStringLiteral("GuestCode"), customer}})
                       .toDouble();
            tx.commit();
        } catch (const DbError& e) {
            // Nothing of the settlement remains; the desk stays on the customer.
            reportError(e.text());
            return;
        }
        for (qint64 id : done)
            std::erase(m_pending, id);
        settled = true;
        ResetDesk();
        // What was charged stays on the status line until the next customer opens.
        m_panel[0] = QStringLiteral("%1 已結帳：租金 %2　逾期 %3　扣點數 %4　餘額 %5")
                         .arg(customer)
                         .arg(rent)
                         .arg(fine)
                         .arg(rent + fine)
                         .arg(left, 0, 'g', 15);
    });
    return settled;
}
