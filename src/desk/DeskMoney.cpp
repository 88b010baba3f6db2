// The keys on the grid's current line (Space, renew, compensate), the price
// adjustment, and the running totals that always equal what the settlement
// will charge.
#include "desk/DeskSession.h"

#include "core/Prompts.h"
#include "core/UDMMain.h"
#include "db/Clock.h"
#include "desk/DeskRules.h"
#include "desk/DeskSql.h"

using namespace DeskRules;

int DeskSession::currentLine(int recNo) const
{
    return m_customerOpen ? lineOfRow(recNo) : 0;
}

void DeskSession::ToggleLine(int recNo)
{
    run([&] {
        const int i = currentLine(recNo);
        if (!i)
            return;
        switch (m_lines[size_t(i)].State) {
        case Returned:
        case Renewed:
        case Compensated:
            setLineState(i, Due);
            break;
        case NewRental:
            setLineState(i, Withdrawn);
            break;
        case Withdrawn:
            reRent(i);
            break;
        }
    });
}

void DeskSession::Action6(int recNo)
{
    run([&] {
        const int i = currentLine(recNo);
        if (!i)
            return;
        const TBook& l = m_lines[size_t(i)];
        switch (l.State) {
        case Due:
        case Returned:
        case Compensated:
            if (RentedToday(l, Clock::today()))
                Prompts::msgBox(QStringLiteral("「%1」是今天租的，今天不能續租！").arg(l.Name), QStringLiteral("續租"),
                                QStringLiteral("Inf"));
            else if (!refuseClosedAccount()) // a renewal is a rental
                setLineState(i, Renewed);
            break;
        case Renewed:
            setLineState(i, Due);
            break;
        }
    });
}

void DeskSession::Action9(int recNo)
{
    run([&] {
        const int i = currentLine(recNo);
        if (!i)
            return;
        switch (m_lines[size_t(i)].State) {
        case Due:
        case Renewed:
        case Returned:
            setLineState(i, Compensated);
            break;
        case Compensated:
            setLineState(i, Due);
            break;
        }
    });
}

bool DeskSession::SetLinePrice(int recNo, const QVariant& price, const QDate& due)
{
    bool done = false;
    run([&] {
        const int i = currentLine(recNo);
        if (!i)
            return;
        qint64 p = 0;
        const QString text = price.toString().trimmed();
        if (!price.isNull() && !text.isEmpty()) {
            bool ok = false;
            p = text.toLongLong(&ok);
            if (!ok || p < 0 || p > DeskSql::kInt16Max) {
                Prompts::msgBox(QStringLiteral("價格必須是 0 至 32767 的整數！"), QStringLiteral("調價"),
                                QStringLiteral("Waning"));
                return;
            }
        }
        if (!due.isValid()) {
            Prompts::msgBox(QStringLiteral("還書日不是有效的日期！"), QStringLiteral("調價"), QStringLiteral("Waning"));
            return;
        }
        TBook& l = m_lines[size_t(i)];
        // A renewal's date is the new loan's, which starts today; any other is the loan's own.
        const bool renewal = l.State == Renewed;
        const QDate rented = renewal ? Clock::today() : l.RDate.date();
        if (due < rented) {
            Prompts::msgBox(
                QStringLiteral("還書日不能早於租書日 %1！").arg(rented.toString(QStringLiteral("yyyy/MM/dd"))),
                QStringLiteral("調價"), QStringLiteral("Waning"));
            return;
        }
        TBook changed = l;
        changed.Fee = qint32(p);
        changed.piece = qint32(p);
        if (!renewal) {
            changed.IDate = due;
            changed.OverDays = OverDays(due, m_day);
        }
        if (refusedByJournal(changed, l.State))
            return;
        m_db.exec(renewal ? QStringLiteral("UPDATE Rent_Back SET piece = :piece WHERE idno = :idno")
                          : QStringLiteral("UPDATE Rent_Back SET piece = :piece, IDate = :IDate WHERE idno = :idno"),
                  {{QStringLiteral("piece"), p}, {QStringLiteral("IDate"), due}, {QStringLiteral("idno"), l.idno}});
        const qint32 id = l.idno;
        if (renewal)
            m_renewalDue[id] = due;
        else if (l.State == NewRental)
            m_fixedDue.insert(id); // later rentals of the visit leave this date as the clerk set it
        removeCharge(i);
        l = changed;
        addCharge(i);
        reopenLines();
        moveToLine(lineOfId(id));
        done = true;
    });
    return done;
}

QDate DeskSession::lineDue(int recNo) const
{
    const int i = currentLine(recNo);
    if (!i)
        return {};
    const TBook& l = m_lines[size_t(i)];
    return l.State == Renewed ? renewalDue(l, Clock::today()) : l.IDate;
}

QDate DeskSession::renewalDue(const TBook& line, const QDate& today) const
{
    const auto it = m_renewalDue.find(line.idno);
    return it != m_renewalDue.end() ? it->second : today.addDays(2);
}

bool DeskSession::refusedByJournal(const TBook& line, int state)
{
    TBook l = line;
    l.State = std::uint8_t(state);
    const Charge c = ChargeOf(l, m_day);
    // Each charge is one journal row, whose amount holds 16 bits.
    const auto tooLarge = [&](const QString& what, qint64 amount) {
        Prompts::msgBox(QStringLiteral("「%1」的%2 %3 元超過單筆帳目的上限 %4 元，不能這樣標記！\n"
                                       "請按 F5 調價改還書日（或價格），或按 F9 改為賠書。")
                            .arg(l.Name, what)
                            .arg(amount)
                            .arg(DeskSql::kInt16Max),
                        QStringLiteral("金額過大"), QStringLiteral("Waning"));
        return true;
    };
    if (c.fine > DeskSql::kInt16Max)
        return tooLarge(QStringLiteral("逾期罰金"), c.fine);
    if (c.rent > DeskSql::kInt16Max)
        return tooLarge(QStringLiteral("金額"), c.rent);
    return false;
}

// --- money ----------------------------------------------------------------

void DeskSession::ApplyMoney(qint32 arg, const QString& op)
{
    run([&] {
        TGuest& g = m_guest;
        if (op == QLatin1String("MInc")) {
            g.RentTotal += arg;
        } else if (op == QLatin1String("MDec")) {
            g.RentTotal -= arg;
        } else {
            if (arg < 1 || arg >= int(m_lines.size()))
                return;
            const TBook& l = m_lines[size_t(arg)];
            const qint32 fine = Fine(l, m_day);
            if (op == QLatin1String("Inc")) {
                g.RentTotal += l.Fee;
                g.OverTotal += fine;
            } else if (op == QLatin1String("Dec")) {
                g.RentTotal -= l.Fee;
                g.OverTotal -= fine;
            } else if (op == QLatin1String("IncOver")) {
                g.OverTotal += fine;
            } else if (op == QLatin1String("DecOver")) {
                g.OverTotal -= fine;
            } else {
                return;
            }
        }
        m_totalsShown = true;
    });
}

// The running totals always equal what the settlement will charge: a state
// change takes off the line's old charge and puts on the new one.
void DeskSession::removeCharge(int i)
{
    const TBook& l = m_lines[size_t(i)];
    switch (l.State) {
    case NewRental:
        ApplyMoney(l.Fee, QStringLiteral("MDec"));
        break;
    case Renewed:
        ApplyMoney(i, QStringLiteral("Dec"));
        break;
    case Returned:
        ApplyMoney(i, QStringLiteral("DecOver"));
        break;
    case Compensated:
        ApplyMoney(l.piece, QStringLiteral("MDec"));
        ApplyMoney(i, QStringLiteral("DecOver"));
        break;
    }
}

void DeskSession::addCharge(int i)
{
    const TBook& l = m_lines[size_t(i)];
    switch (l.State) {
    case NewRental:
        ApplyMoney(l.Fee, QStringLiteral("MInc"));
        break;
    case Renewed:
        ApplyMoney(i, QStringLiteral("Inc"));
        break;
    case Returned:
        ApplyMoney(i, QStringLiteral("IncOver"));
        break;
    case Compensated:
        ApplyMoney(l.piece, QStringLiteral("MInc"));
        ApplyMoney(i, QStringLiteral("IncOver"));
        break;
    }
}

bool DeskSession::setLineState(int i, int state)
{
    if (refusedByJournal(m_lines[size_t(i)], state))
        return false;
    if (m_lines[size_t(i)].State == Renewed && state != Renewed)
        m_renewalDue.erase(m_lines[size_t(i)].idno);
    removeCharge(i);
    m_lines[size_t(i)].State = std::uint8_t(state);
    addCharge(i);
    m_totalsShown = true;
    redrawLine(i);
    return true;
}
