// The customer lookup of the desk: by code, by history number or by a book on
// loan, with the customer's password; the recent-customer list; the copy of
// the customer's row, its refresh and its note.
#include "desk/DeskSession.h"

#include "core/Prompts.h"
#include "core/UDMMain.h"
#include "db/Clock.h"
#include "db/Schema.h"
#include "desk/DeskRules.h"
#include "desk/DeskSql.h"

#include <QRegularExpression>

// An entry of one digit from 1 to 9 names a recent-customer slot: "3" reads m_history[2], and when
// that slot holds a code, the code is looked up instead of the digit. Any other entry, or a digit
// whose slot is empty, is looked up as typed.
void DeskSession::OpenCustomer(const QString& entry)
{
    run([&] {
        if (entry.isEmpty()) {
            ShowStatus(QStringLiteral("請輸入資料！！"), QStringLiteral("請輸入資料！！"));
            return;
        }
        QString code = entry;
        static const QRegularExpression historyNumber(QStringLiteral("^[1-9]$"));
        if (historyNumber.match(entry).hasMatch()) {
            const HistorySlot& slot = m_history[size_t(entry.toInt() - 1)];
            if (!slot.code.isEmpty())
                code = slot.code;
        }
        // Found opens the visit with no barcode to scan. Refused was already told by FindCustomer,
        // so only the customer is closed. NotFound hands the entry as typed, not a code taken from
        // a history slot, to the barcode lookup.
        switch (FindCustomer(code)) {
        case Lookup::Found:
            admitCustomer(QString());
            break;
        case Lookup::Refused:
            closeCustomer();
            break;
        case Lookup::NotFound:
            openByBarcode(entry); // not a customer: perhaps the barcode of a book someone has out
            break;
        }
    });
}

// Looks up an exact code, with no history digits and no barcode fallback. NotFound closes the
// desk's customer and tells the clerk with a status and a beep. Returns true only when the
// customer was admitted.
bool DeskSession::OpenCustomerByCode(const QString& code)
{
    bool opened = false;
    run([&] {
        switch (FindCustomer(code)) {
        case Lookup::Found:
            admitCustomer(QString());
            opened = true;
            break;
        case Lookup::Refused:
            closeCustomer();
            break;
        case Lookup::NotFound:
            closeCustomer();
            selectInput();
            ShowStatus(QStringLiteral("無此筆資料！！"), QStringLiteral("無此筆資料！！"));
            Prompts::beep();
            break;
        }
    });
    return opened;
}

// Opens the customer who has the book out and marks it returned.
bool DeskSession::openByBarcode(const QString& barcode)
{
    QStringList holders;
    {
        Statement st(m_db, DeskSql::holdersOfBook());
        st.bind({{QStringLiteral("BookCode"), barcode}});
        while (st.step())
            holders << st.value(0).toString();
    }
    Lookup found = Lookup::NotFound;
    if (!holders.isEmpty()) {
        QString holder = holders.first();
        // With more than one holder, the clerk picks one from m_qrySelGuest through m_choose; with
        // no chooser set, the current row is taken. If that query comes back empty, the first
        // holder found above is kept.
        if (holders.size() > 1) {
            m_qrySelGuest->setSql(DeskSql::guestsHoldingBook());
            m_qrySelGuest->setParam(QStringLiteral("BookCode"), barcode);
            m_qrySelGuest->open();
            const bool chosen = m_qrySelGuest->isEmpty() ? false : (m_choose ? m_choose(*m_qrySelGuest) : true);
            if (chosen && m_qrySelGuest->recNo() >= 1) {
                holder = m_qrySelGuest->text(QStringLiteral("GuestCode"));
            } else if (!m_qrySelGuest->isEmpty()) {
                // A non-empty list that the clerk closed without choosing ends the lookup with no
                // message and the entry selected.
                m_qrySelGuest->close();
                selectInput();
                return false; // closed without choosing
            }
            m_qrySelGuest->close();
        }
        // The reservation is told before FindCustomer, so the clerk sees it even when the password
        // is then refused. reservedBy may find no open reservation, and the notice then has no
        // second line.
        if (HasReservation(barcode)) {
            const QString who = reservedBy(barcode);
            Prompts::msgBox(barcode + QStringLiteral("有被預約！") +
                                (who.isEmpty() ? QString() : QStringLiteral("\n") + who),
                            QStringLiteral("被預約"), QStringLiteral("Inf"));
        }
        found = FindCustomer(holder);
    }
    if (found == Lookup::Found) {
        admitCustomer(barcode);
        return true;
    }
    // Refused was already told by FindCustomer, so only NotFound, including a barcode nobody
    // holds, gets the message and the beep.
    closeCustomer();
    if (found == Lookup::NotFound) {
        selectInput();
        ShowStatus(QStringLiteral("無此筆資料！！"), QStringLiteral("無此筆資料！！"));
        Prompts::beep();
    }
    return false;
}

// Where several counters work the shop, the customer is marked as served here; a customer another
// counter serves is still served, the clerk told. Each visit settles on its own, and the balance
// shown after a settlement is read then.
void DeskSession::markServed(const QString& customer)
{
    if (m_inUse.compare(customer, Qt::CaseInsensitive) == 0)
        return;
    QString other;
    try {
        // The mark of the customer served before is released first, then the new one is taken
        // under the same "guest:" key form.
        if (!m_inUse.isEmpty())
            m_db.unmarkInUse(QStringLiteral("guest:") + m_inUse);
        m_inUse = customer;
        other = m_db.markInUse(QStringLiteral("guest:") + customer);
    } catch (const DbError&) {
        return; // only a notice: the visit goes on
    }
    if (!other.isEmpty())
        Prompts::msgBox(QStringLiteral("此客戶正在 %1 櫃台使用中").arg(other), Prompts::kAppTitle,
                        QStringLiteral("Inf"));
}

// The customer FindCustomer found becomes the desk's: mode 3 with the lines; a
// barcode the customer was found by is scanned once (marked returned).
void DeskSession::admitCustomer(const QString& barcode)
{
    // m_guest already holds the row FindCustomer opened. Here the visit's running totals restart
    // at zero and the desk day is fixed, which lineFromRow later uses to count overdue days.
    const QString guestCode = m_guest.GuestCode;
    AddHistory(m_guest.Name, guestCode);
    m_mode = ModeCustomer;
    m_day = Clock::today();
    m_guest.RentTotal = 0;
    m_guest.OverTotal = 0;
    m_labH1 = modePrompt(ModeCustomer);
    ShowStatus(guestCode + QStringLiteral("　") + m_guest.Name,
               m_guestClosed ? QStringLiteral("帳號已關閉：只能還書") : QStringLiteral("請輸入書本條碼號"), true);
    // Lines are loaded before the barcode scan, so ScanBook finds the barcode among them and
    // ToggleReturn marks it returned; without them it would be rented as a new book.
    LoadCustomerLines(guestCode);
    markServed(guestCode);
    if (m_guestClosed)
        Prompts::msgBox(QStringLiteral("客戶 %1　%2 的帳號已關閉，只能還書，不能租書！").arg(guestCode, m_guest.Name),
                        QStringLiteral("帳號已關閉"), QStringLiteral("Waning"));
    if (!barcode.isEmpty())
        ScanBook(guestCode, barcode);
    ShowHistory();
    clearInput();
}

// The result starts as NotFound, so a code with no Guest row, which returns early below, is
// reported as NotFound.
DeskSession::Lookup DeskSession::FindCustomer(const QString& code)
{
    Lookup result = Lookup::NotFound;
    run([&] {
        // The shop's own account only holds in-store readings: it never rents at the desk.
        if (code.compare(Schema::kShopAccount, Qt::CaseInsensitive) == 0) {
            Prompts::msgBox(QStringLiteral("「%1」是店內閱讀的帳號，不能在櫃台開啟租書！").arg(Schema::kShopAccount),
                            QStringLiteral("店閱帳號"), QStringLiteral("Waning"));
            selectInput();
            result = Lookup::Refused;
            return;
        }
        // The password comes first: nothing of the customer is read into the desk before it.
        bool pwdUse = false;
        QString stored;
        {
            Statement st(m_db, QStringLiteral("SELECT pwdUse, Password FROM Guest WHERE GuestCode = :CODE"));
            st.bind({{QStringLiteral("CODE"), code}});
            if (!st.step())
                return;
            pwdUse = st.value(0).toLongLong() != 0;
            stored = st.value(1).toString();
        }
        if (pwdUse) {
            bool admitted = false;
            // Up to three tries, each compared exactly with the stored password; Cancel stops at
            // once. Two wrong entries and then the right one still admit; three wrong ones, or
            // Cancel, give Refused.
            for (int attempt = 0; attempt < 3 && !admitted; ++attempt) {
                const QString typed = Prompts::askPassword(QString());
                if (typed == Prompts::kCancel)
                    break;
                if (typed == stored)
                    admitted = true;
                else
                    Prompts::msgBox(QStringLiteral("密碼錯誤！"), QStringLiteral("Password Error!"),
                                    QStringLiteral("Err"));
            }
            if (!admitted) {
                selectInput(); // the next scan replaces the entry
                result = Lookup::Refused;
                return;
            }
        }
        // Only now is the whole row read; a row gone between the two reads leaves the result
        // NotFound.
        m_qryGuest->setSql(QStringLiteral("SELECT * FROM Guest WHERE GuestCode = :CODE"));
        m_qryGuest->clearParams();
        m_qryGuest->setParam(QStringLiteral("CODE"), code);
        m_qryGuest->open(); // copies the customer
        if (!m_qryGuest->isEmpty())
            result = Lookup::Found;
    });
    return result;
}

// Returns true, after telling the clerk, when the open customer's account is closed; callers stop
// on true.
bool DeskSession::refuseClosedAccount()
{
    if (!m_guestClosed)
        return false;
    Prompts::msgBox(QStringLiteral("客戶 %1　%2 的帳號已關閉，不能租書！").arg(m_guest.GuestCode, m_guest.Name),
                    QStringLiteral("帳號已關閉"), QStringLiteral("Err"));
    return true;
}

// Pending rentals, or any line moved away from Due (returned, withdrawn, renewed and so on), mean
// the visit has something to settle. Slot 0 of m_lines is empty, kept so that line i is grid row
// i.
bool DeskSession::hasUnsettledLines() const
{
    if (!m_pending.empty())
        return true;
    for (size_t i = 1; i < m_lines.size(); ++i)
        if (m_lines[i].State != DeskRules::Due)
            return true;
    return false;
}

// The customer already open only returns to renting mode, keeping the visit. Another customer
// replaces the open one once the clerk agrees to drop unsettled lines; a No leaves everything as
// it was and returns false.
bool DeskSession::HandOverCustomer(const QString& code)
{
    bool taken = false;
    run([&] {
        if (code.isEmpty())
            return;
        if (m_customerOpen && m_guest.GuestCode.compare(code, Qt::CaseInsensitive) == 0) {
            // Already the desk's customer: back to renting, the visit kept.
            m_mode = ModeCustomer;
            m_labH1 = modePrompt(m_mode);
            m_panel[2] = modeName(m_mode);
            clearInput();
            taken = true;
            return;
        }
        if (m_customerOpen && hasUnsettledLines() &&
            Prompts::confirm(QStringLiteral("客戶 %1 還有未結帳的項目。\n要放棄這些項目，改開客戶 %2 嗎？")
                                 .arg(m_guest.GuestCode, code),
                             QStringLiteral("切換客戶"), Buttons::YesNo) != Answer::Yes)
            return;
        ResetDesk();
        taken = OpenCustomerByCode(code);
    });
    return taken;
}

// With a customer open, the barcode is scanned into that visit and the result is true whatever
// ScanBook does with it. Otherwise the desk is reset unless it is waiting, and the book's holder
// is opened.
bool DeskSession::HandOverBook(const QString& barcode)
{
    bool taken = false;
    run([&] {
        if (barcode.isEmpty())
            return;
        if (m_customerOpen) {
            m_mode = ModeCustomer;
            m_labH1 = modePrompt(m_mode);
            m_panel[2] = modeName(m_mode);
            ScanBook(m_guest.GuestCode, barcode);
            taken = true;
            return;
        }
        if (m_mode != ModeWaiting)
            ResetDesk(); // a reading or amount mode holds nothing yet
        taken = openByBarcode(barcode);
    });
    return taken;
}

// Reads the current row of m_qryGuest into m_guest; with no open row, m_guest keeps its old
// values. A nonzero IsClose sets m_guestClosed, and the integer columns are narrowed to the widths
// of the fields.
void DeskSession::copyGuest()
{
    const Dataset& g = *m_qryGuest;
    if (!g.isOpen() || g.recNo() < 1)
        return;
    m_guest.GuestCode = g.text(QStringLiteral("GuestCode"));
    m_guest.Name = g.text(QStringLiteral("Name"));
    m_guestClosed = g.integer(QStringLiteral("IsClose")) != 0;
    m_guest.Leave_Mon = g.number(QStringLiteral("Leave_Mon"));
    m_guest.Papers = g.text(QStringLiteral("Papers"));
    m_guest.Email = g.text(QStringLiteral("Email"));
    m_guest.ADDR = g.text(QStringLiteral("ADDR"));
    m_guest.PS = g.text(QStringLiteral("PS"));
    m_guest.Password = g.text(QStringLiteral("Password"));
    m_guest.Birthday = g.date(QStringLiteral("Birthday"));
    m_guest.Tot_Cost = qint32(g.integer(QStringLiteral("Tot_Cost")));
    m_guest.Tot_OverDate = qint32(g.integer(QStringLiteral("Tot_OverDate")));
    m_guest.Lim_Comic = qint16(g.integer(QStringLiteral("Lim_Comic")));
    m_guest.Lim_Fiction = qint16(g.integer(QStringLiteral("Lim_Fiction")));
    m_guest.Lim_Magazine = qint16(g.integer(QStringLiteral("Lim_Magazine")));
    m_guest.Lim_CD = qint16(g.integer(QStringLiteral("Lim_CD")));
    m_guest.Lim_OTH = qint16(g.integer(QStringLiteral("Lim_OTH")));
    m_guest.Lim_New = qint16(g.integer(QStringLiteral("Lim_New")));
}

// Rereads the open customer's row and shows the renting prompt again; without an open customer or
// row query it does nothing.
void DeskSession::RefreshCustomer()
{
    run([&] {
        if (!m_customerOpen || !m_qryGuest->isOpen())
            return;
        m_qryGuest->refresh(); // copies the customer again
        ShowStatus(m_guest.GuestCode + QStringLiteral("　") + m_guest.Name, QStringLiteral("請輸入書本條碼號"), true);
    });
}

// Writes the note to the open customer's Guest row and rereads the row so that m_guest follows.
// Returns false when no customer or no row is open.
bool DeskSession::SavePS(const QString& note)
{
    bool saved = false;
    run([&] {
        if (!m_customerOpen || m_qryGuest->recNo() < 1)
            return;
        m_db.exec(QStringLiteral("UPDATE Guest SET PS = :PS WHERE GuestCode = :GuestCode"),
                  {{QStringLiteral("PS"), note}, {QStringLiteral("GuestCode"), m_guest.GuestCode}});
        m_qryGuest->refresh(); // copies the customer again
        saved = true;
    });
    return saved;
}

// Most recent first. A code already present is taken out by moving the later slots up and blanking
// the last. Then every slot moves down one, the last dropping off, and the customer goes to slot
// 0: with slots A,B,C, adding B gives B,A,C. Codes are compared exactly here.
void DeskSession::AddHistory(const QString& name, const QString& code)
{
    run([&] {
        for (size_t i = 0; i < m_history.size(); ++i) {
            if (m_history[i].code == code) {
                for (size_t j = i; j + 1 < m_history.size(); ++j)
                    m_history[j] = m_history[j + 1];
                m_history.back() = HistorySlot{};
                break;
            }
        }
        for (size_t j = m_history.size() - 1; j > 0; --j)
            m_history[j] = m_history[j - 1];
        m_history[0] = HistorySlot{name, code};
    });
}

// Changes the code of every slot matching from, in any letter case, keeps the name, and rebuilds
// the history text.
void DeskSession::RenameInHistory(const QString& from, const QString& to)
{
    run([&] {
        for (HistorySlot& slot : m_history)
            if (!slot.code.isEmpty() && slot.code.compare(from, Qt::CaseInsensitive) == 0)
                slot.code = to;
        ShowHistory();
    });
}

// Each entry is numbered by its slot index plus one, the number OpenCustomer accepts. Empty slots
// are skipped without renumbering, so filled slots 1, 2 and 4 read "1:… 2:… 4:…". The line break
// after the fifth slot is written only when that slot has a name.
void DeskSession::ShowHistory()
{
    run([&] {
        QString text;
        for (size_t i = 0; i < m_history.size(); ++i) {
            if (m_history[i].name.isEmpty())
                continue;
            text += QString::number(i + 1) + QLatin1Char(':') + m_history[i].name + QStringLiteral("  ");
            if (i == 4)
                text += QStringLiteral("\n\r");
        }
        m_histText = text;
    });
}
