// The lines of the open customer: loading them from the loan rows, the
// calculated columns and colours of the grid, scanning a barcode, a new rental
// with its limit and due dates, and marking returns.
#include "desk/DeskSession.h"

#include "core/Counter.h"
#include "core/Prompts.h"
#include "core/UDMMain.h"
#include "db/Clock.h"
#include "db/EngineMessages.h"
#include "desk/DeskRules.h"
#include "desk/DeskSql.h"

using namespace DeskRules;

namespace {

// The columns a line is read from, looked up once per layout of the lines query.
enum Col {
    cIdno,
    cPiece,
    cIDate,
    cRDate,
    cVol,
    cCode,
    cName,
    cAuthor,
    cPublish,
    cIndex,
    cClass,
    cMoney,
    cCostNew,
    cCostOld,
    cCostIn,
    cOverNew,
    cOverOld,
    cOver18,
    cEnd,
    cBrrow,
    cSpecDay,
    cNewDay,
    cSubDay,
    cNumber,
    cRetNum,
    cReserved,
    cInStudy,
    cColumns
};
// Indexed by Col: each name sits at its enumerator's position, cColumns of them in all.
const char* const kColumnNames[cColumns] = {
    "idno",  "piece",       "IDate",    "RDate",    "Vol",      "Code",    "Name",     "Author",   "Publish",
    "Index", "Class_Num",   "Money",    "Cost_New", "Cost_Old", "Cost_In", "Over_New", "Over_Old", "Over_18",
    "END",   "Brrow_Total", "Spec_Day", "New_Day",  "Sub_Day",  "Number",  "RetNum",   "Reserved", "InStudy"};

// Looks up each column's index in the dataset by name. lineFromRow treats a negative index for
// Reserved as a column the query lacks.
std::vector<int> columnsOf(const Dataset& d)
{
    std::vector<int> cols(cColumns);
    for (int c = 0; c < cColumns; ++c)
        cols[size_t(c)] = d.fieldIndex(QLatin1String(kColumnNames[c]));
    return cols;
}

QVariant field(const Dataset& d, const std::vector<int>& cols, int recNo, Col c)
{
    return d.valueAt(recNo, cols[size_t(c)]);
}
// Values go through toLongLong and are then narrowed to the width of the TBook field.
qint32 int32Of(const Dataset& d, const std::vector<int>& cols, int recNo, Col c)
{
    return qint32(field(d, cols, recNo, c).toLongLong());
}
qint16 int16Of(const Dataset& d, const std::vector<int>& cols, int recNo, Col c)
{
    return qint16(field(d, cols, recNo, c).toLongLong());
}
// Any nonzero value is true.
bool boolOf(const Dataset& d, const std::vector<int>& cols, int recNo, Col c)
{
    return field(d, cols, recNo, c).toLongLong() != 0;
}

} // namespace

// For m_qryBook the indexes are looked up once and kept. Any other dataset is looked up again on
// every call, into m_otherColumns, so a reference returned for it holds only until the next such
// call.
const std::vector<int>& DeskSession::lineColumns(const Dataset& d) const
{
    // Both lines queries have one column list: the lookup of the first open serves every later one.
    if (&d == m_qryBook && d.fieldCount() > 0) {
        if (m_lineColumns.empty())
            m_lineColumns = columnsOf(d);
        return m_lineColumns;
    }
    m_otherColumns = columnsOf(d);
    return m_otherColumns;
}

// Returns the line index for a grid record, or 0 when there is none. After syncLines, record r is
// line r, checked by idno. Otherwise the line is searched by idno, so record 3 with idno 57 finds
// whichever line holds 57.
int DeskSession::lineOfRow(int recNo) const
{
    const Dataset& d = *m_qryBook;
    if (!d.isOpen() || recNo < 1 || recNo > d.recordCount())
        return 0;
    const std::vector<int>& cols = lineColumns(d);
    const qint64 id = field(d, cols, recNo, cIdno).toLongLong();
    if (recNo < int(m_lines.size()) && m_lines[size_t(recNo)].idno == id)
        return recNo;
    return lineOfId(id);
}

// Returns the first line with this idno, or 0 when none. The search starts at 1, so the empty slot
// 0 never matches.
int DeskSession::lineOfId(qint64 id) const
{
    for (size_t i = 1; i < m_lines.size(); ++i)
        if (m_lines[i].idno == id)
            return int(i);
    return 0;
}

int DeskSession::rowColour(int recNo) const
{
    const int i = lineOfRow(recNo);
    return i ? StateColour(m_lines[size_t(i)].State) : kColourDefault;
}

// A withdrawn line is never red; otherwise red means the row's due date, read from the row itself,
// is before today.
bool DeskSession::remarkIsRed(int recNo) const
{
    const int i = lineOfRow(recNo);
    if (i && m_lines[size_t(i)].State == Withdrawn)
        return false;
    if (!m_qryBook->isOpen() || recNo < 1 || recNo > m_qryBook->recordCount())
        return false;
    const std::vector<int>& cols = lineColumns(*m_qryBook);
    const QDate due = dbDate(field(*m_qryBook, cols, recNo, cIDate));
    return due.isValid() && due < Clock::today();
}

// Feeds the grid's calculated columns. State shows 內閱 for an in-store row before any line state.
// PS takes the first case that holds: withdrawn, then overdue, then reserved. Overdue days come
// from the line, or, with no line, from the due date to today. Unknown names give an empty
// QVariant.
QVariant DeskSession::calcField(const Dataset& d, int recNo, const QString& name) const
{
    const std::vector<int>& cols = lineColumns(d);
    const int i = lineOfRow(recNo);
    const TBook* line = i ? &m_lines[size_t(i)] : nullptr;
    if (name.compare(QLatin1String("RDate2"), Qt::CaseInsensitive) == 0)
        return dbDate(field(d, cols, recNo, cRDate));
    if (name.compare(QLatin1String("State"), Qt::CaseInsensitive) == 0) {
        if (field(d, cols, recNo, cInStudy).toLongLong() != 0)
            return QStringLiteral("內閱");
        return line ? StateText(line->State) : QString();
    }
    if (name.compare(QLatin1String("PS"), Qt::CaseInsensitive) == 0) {
        if (line && line->State == Withdrawn)
            return QStringLiteral("<<放棄>>");
        const QDate due = dbDate(field(d, cols, recNo, cIDate));
        const QDate today = Clock::today();
        if (due.isValid() && due < today)
            return QStringLiteral("逾期 ") + QString::number(line ? line->OverDays : OverDays(due, today)) +
                   QStringLiteral("天");
        if (line && line->Reserved)
            return QStringLiteral("被預約");
        return QString();
    }
    return QVariant();
}

// --- lines ----------------------------------------------------------------

bool DeskSession::HasReservation(const QString& bookCode)
{
    bool reserved = false;
    run([&] {
        // Any SubBook row for the code counts, ended or not, while reservedBy passes over ended
        // ones, so a reserved book can show no reserver.
        reserved = m_db.scalar(QStringLiteral("SELECT 1 FROM SubBook WHERE BookCode = :ABookCode LIMIT 1"),
                               {{QStringLiteral("ABookCode"), bookCode}})
                       .isValid();
    });
    return reserved;
}

QString DeskSession::reservedBy(const QString& bookCode)
{
    // Finds the earliest open reservation, by SubDate then NO; the name is empty when the Guest
    // row is missing.
    Statement st(m_db, QStringLiteral("SELECT s.GuestCode, g.Name FROM SubBook s LEFT JOIN Guest g ON g.GuestCode = "
                                      "s.GuestCode WHERE s.BookCode = :code AND IFNULL(s.SubEnd, 0) = 0 "
                                      "ORDER BY s.SubDate, s.NO LIMIT 1"));
    st.bind({{QStringLiteral("code"), bookCode}});
    if (!st.step())
        return QString();
    return QStringLiteral("預約：") + st.value(0).toString() + QStringLiteral("　") + st.value(1).toString();
}

// Builds a line from record r. Reserved comes from the row's column when the query has it, else
// from SubBook, and is stored as 2 or 0. Fee and fine rate come from the book's columns, overdue
// days are counted up to m_day, and a state of 0 becomes Due.
TBook DeskSession::lineFromRow(const Dataset& d, int r, int state)
{
    const std::vector<int>& cols = lineColumns(d);
    TBook l;
    l.idno = int32Of(d, cols, r, cIdno);
    l.piece = int32Of(d, cols, r, cPiece);
    l.IDate = dbDate(field(d, cols, r, cIDate));
    l.RDate = dbDateTime(field(d, cols, r, cRDate));
    l.Vol = field(d, cols, r, cVol).toString();
    l.Code = field(d, cols, r, cCode).toString();
    l.Name = field(d, cols, r, cName).toString();
    l.Author = field(d, cols, r, cAuthor).toString();
    l.Publish = field(d, cols, r, cPublish).toString();
    l.Index = field(d, cols, r, cIndex).toString();
    l.Class_Num = int32Of(d, cols, r, cClass);
    l.Money = int32Of(d, cols, r, cMoney);
    l.Cost_New = int32Of(d, cols, r, cCostNew);
    l.Cost_Old = int32Of(d, cols, r, cCostOld);
    l.Cost_In = int32Of(d, cols, r, cCostIn);
    l.Over_New = int32Of(d, cols, r, cOverNew);
    l.Over_Old = int32Of(d, cols, r, cOverOld);
    l.Over_18 = boolOf(d, cols, r, cOver18);
    l.END = boolOf(d, cols, r, cEnd);
    l.Brrow_Total = int16Of(d, cols, r, cBrrow);
    l.Spec_Day = int16Of(d, cols, r, cSpecDay);
    l.New_Day = int16Of(d, cols, r, cNewDay);
    l.Sub_Day = int16Of(d, cols, r, cSubDay);
    l.Number = int16Of(d, cols, r, cNumber);
    l.RetNum = int16Of(d, cols, r, cRetNum);
    const int reserved = cols[cReserved];
    l.Reserved = (reserved >= 0 ? d.valueAt(r, reserved).toLongLong() != 0 : HasReservation(l.Code)) ? 2 : 0;
    l.Fee = Fee(l);
    l.FineRate = FineRate(l);
    l.OverDays = OverDays(l.IDate, m_day);
    l.State = std::uint8_t(state ? state : Due);
    return l;
}

void DeskSession::AppendLine(const Dataset& row, int state)
{
    run([&] { m_lines.push_back(lineFromRow(row, row.recNo(), state)); });
}

void DeskSession::LoadCustomerLines(const QString& code)
{
    // Slot 0 stays empty so that line i is record i. Every loaded row starts as Due, and the
    // customer counts as open only once the lines exist.
    run([&] {
        openLines(code);
        m_lines.resize(1);
        for (int r = 1; r <= m_qryBook->recordCount(); ++r)
            m_lines.push_back(lineFromRow(*m_qryBook, r, Due));
        m_customerOpen = true;
        emit m_qryBook->rowsReset(); // the calculated columns now see the lines
    });
}

// Pending rental ids reach the query as one text: ids 12 and 15 as "[12,15]", and none as "[]".
void DeskSession::openLines(const QString& customer)
{
    QStringList pending;
    for (qint64 id : m_pending)
        pending << QString::number(id);
    m_qryBook->setSql(DeskSql::customerLines());
    m_qryBook->clearParams();
    m_qryBook->setParam(QStringLiteral("Guest_CODE"), customer);
    m_qryBook->setParam(QStringLiteral("Pending"),
                        QLatin1Char('[') + pending.join(QLatin1Char(',')) + QLatin1Char(']'));
    m_qryBook->open();
}

void DeskSession::reopenLines()
{
    openLines(m_guest.GuestCode);
    syncLines();
}

// Puts the lines in the order of the grid's rows, so a record number is a line index.
void DeskSession::syncLines()
{
    const Dataset& d = *m_qryBook;
    const std::vector<int>& cols = lineColumns(d);
    // Each grid row takes the line with its idno, once only. A row with no line, or a second row
    // with the same idno, gets a fresh Due line read from the row.
    TBookAry fresh(1);
    std::vector<bool> used(m_lines.size(), false);
    for (int r = 1; r <= d.recordCount(); ++r) {
        const int i = lineOfId(field(d, cols, r, cIdno).toLongLong());
        if (i && !used[size_t(i)]) {
            used[size_t(i)] = true;
            fresh.push_back(m_lines[size_t(i)]);
        } else {
            fresh.push_back(lineFromRow(d, r, Due));
        }
    }
    // A line whose row went away (closed elsewhere) leaves with its charge.
    for (size_t i = 1; i < m_lines.size(); ++i) {
        if (used[i])
            continue;
        removeCharge(int(i));
        std::erase(m_pending, qint64(m_lines[i].idno));
    }
    m_lines = std::move(fresh);
    emit m_qryBook->rowsReset();
}

// Indexes outside the records, such as the 0 of a failed lineOfId, are ignored.
void DeskSession::moveToLine(int index)
{
    if (m_qryBook->isOpen() && index >= 1 && index <= m_qryBook->recordCount())
        m_qryBook->moveTo(index);
}

void DeskSession::redrawLine(int index)
{
    if (m_qryBook->isOpen() && index >= 1 && index <= m_qryBook->recordCount())
        emit m_qryBook->rowChanged(index);
}

// Opens the book by code; returns false, with out untouched, when no row comes back.
bool DeskSession::findBook(const QString& code, TBook& out)
{
    m_tabBook->setParam(QStringLiteral("CODE"), code);
    m_tabBook->open();
    if (m_tabBook->isEmpty())
        return false;
    out = TDMMain::LoadBook(*m_tabBook);
    return true;
}

void DeskSession::ScanBook(const QString& customer, const QString& entry)
{
    run([&] {
        // The first line with the barcode, in any letter case, decides. A line being rented now is
        // left alone. With no line, a known book is rented, and an unknown one is told with the
        // scan kept selected. A found line toggles its return, and "*" marks every Due line
        // returned. An empty entry settles the visit; an empty customer only clears the input.
        if (!customer.isEmpty() && !entry.isEmpty()) {
            const bool all = entry == QLatin1String("*");
            int found = 0;
            for (size_t i = 1; i < m_lines.size(); ++i) {
                if (m_lines[i].Code.compare(entry, Qt::CaseInsensitive) == 0) {
                    found = int(i);
                    break;
                }
            }
            if (found && m_lines[size_t(found)].State == NewRental) {
                // already being rented
            } else if (!found && !all) {
                TBook book;
                if (findBook(entry, book)) {
                    RentBook(customer, book, int(m_lines.size()));
                } else {
                    // Told in a box, the scan kept and selected: a book never leaves unrecorded.
                    m_panel[0] = QStringLiteral("查無此書！");
                    Prompts::msgBox(QStringLiteral("查無此書！"), QStringLiteral("查詢錯誤！"),
                                    QStringLiteral("Waning"));
                    selectInput();
                    return;
                }
            } else {
                ToggleReturn(customer, entry, found);
            }
        } else if (!customer.isEmpty()) {
            Settle(customer);
        }
        clearInput();
    });
}

struct DeskSession::DuePlan {
    std::vector<std::pair<int, QDate>> dues; // line index, due date
    bool missingRule = false;                // no rule for the category just rented
};

// Each category's pending rentals get the period of their own category and count.
DeskSession::DuePlan DeskSession::planDueDates(const TBookAry& lines, int rentedDigit)
{
    // Counts pending rentals per category; the slots end at the first digit 0. A category's loan
    // period depends on how many of it are being rented, and every NewRental line of it gets today
    // plus that period: if LoanDays gives 3 for two books of one category, both are due in 3 days.
    // A category with no rule gets no dates, and it is flagged only when it is the category just
    // rented.
    DuePlan plan;
    CategoryCounts counts;
    TDMMain::RecountRentals(lines, counts);
    const QDate today = Clock::today();
    for (const CategorySlot& slot : counts) {
        if (slot.digit == 0)
            break;
        const std::optional<int> days = LoanDays(m_db, slot.digit, slot.count);
        if (!days) {
            if (slot.digit == std::uint8_t(rentedDigit))
                plan.missingRule = true;
            continue;
        }
        for (size_t i = 1; i < lines.size(); ++i)
            if (lines[i].State == NewRental && std::uint8_t(TDMMain::FirstDigit(lines[i].Class_Num)) == slot.digit)
                plan.dues.emplace_back(int(i), today.addDays(*days));
    }
    return plan;
}

void DeskSession::writeDueDates(const DuePlan& plan, const TBookAry& lines)
{
    for (const auto& [i, due] : plan.dues) {
        const TBook& l = lines[size_t(i)];
        // Skips lines not yet written (idno 0), dates already right and rows whose due date is
        // fixed. Only rows in state 'Ret' are changed, inside the caller's transaction.
        if (l.idno == 0 || l.IDate == due || m_fixedDue.count(l.idno))
            continue;
        m_db.exec(QStringLiteral("UPDATE Rent_Back SET IDate = :IDate WHERE idno = :idno AND Bstate = 'Ret'"),
                  {{QStringLiteral("IDate"), due}, {QStringLiteral("idno"), l.idno}});
    }
}

void DeskSession::applyDueDates(const DuePlan& plan)
{
    for (const auto& [i, due] : plan.dues) {
        // An index past m_lines is the rental not yet added: RentBook applies the plan before
        // pushing that line, whose date is already set.
        if (i >= int(m_lines.size()))
            continue;
        TBook& l = m_lines[size_t(i)];
        if (m_fixedDue.count(l.idno))
            continue;
        l.IDate = due;
        l.OverDays = OverDays(due, m_day);
        redrawLine(i);
    }
}

void DeskSession::showMissingRule()
{
    Prompts::msgBox(QStringLiteral("找不到該類別可借天數\n\r請至[可借天數設定]"), QStringLiteral("錯誤！"),
                    QStringLiteral("Err"));
}

void DeskSession::RentBook(const QString& customer, const TBook& book, int index)
{
    Q_UNUSED(index); // the new line's index follows from the order of the grid
    run([&] {
        if (refuseClosedAccount())
            return;
        // The limit is checked against counts rebuilt from the current lines, before anything is
        // written.
        TDMMain::RecountRentals(m_lines, m_counts);
        if (TDMMain::ExceedsLimit(book, m_guest, m_counts)) {
            Prompts::msgBox(QStringLiteral("超出可借本數！"), QStringLiteral("超過！"), QStringLiteral("Err"));
            return;
        }
        const QDate today = Clock::today();
        TBook line = book;
        line.piece = book.Cost_Old;
        line.Fee = Fee(book);
        line.FineRate = FineRate(book);
        line.RDate = Clock::now();
        // Six days is kept only when the plan gives this line no date, as when its category has no
        // rule.
        line.IDate = today.addDays(6);
        line.State = NewRental;
        // The plan is made on a copy with the new line last, so the other pending rentals of its
        // category are redated for the larger count too.
        TBookAry tentative = m_lines;
        tentative.push_back(line);
        const DuePlan plan = planDueDates(tentative, TDMMain::FirstDigit(book.Class_Num));
        for (const auto& [i, due] : plan.dues)
            if (i == int(tentative.size()) - 1)
                line.IDate = due;
        // The row is written at once, with the due dates of the visit's rentals, in one short transaction.
        try {
            Transaction tx(m_db);
            m_db.exec(DeskSql::insertRental(), Counter::params({{QStringLiteral("Guest"), customer},
                                                                 {QStringLiteral("BookCode"), book.Code},
                                                                 {QStringLiteral("RDate"), line.RDate},
                                                                 {QStringLiteral("IDate"), line.IDate},
                                                                 {QStringLiteral("piece"), line.piece},
                                                                 {QStringLiteral("Worker"), m_dutyCode}}));
            // With its idno set, the new line already holds its planned date, so writeDueDates
            // leaves its row alone and changes only the other rentals.
            line.idno = qint32(m_db.lastInsertId());
            tentative.back() = line;
            writeDueDates(plan, tentative);
            tx.commit();
        } catch (const DbError& e) {
            // A full disk or a file that became read-only is told as what it is.
            if (EngineMessages::concernsTheFile(e.code()))
                Prompts::msgBox(QStringLiteral("這本書沒有租出：\n%1").arg(e.text()), QStringLiteral("無法寫入"),
                                QStringLiteral("Err"));
            else
                Prompts::msgBox(QStringLiteral("日期格式錯誤 #Date-001"), QStringLiteral("內部資料錯誤"),
                                QStringLiteral("Waning"));
            // On a failed write, nothing is added to m_lines or m_pending.
            return;
        }
        // In memory, the other lines take their new dates before the new line is added.
        m_pending.push_back(line.idno);
        applyDueDates(plan);
        // The new line comes from its own row, found by its key.
        openLines(customer);
        if (m_qryBook->locate(QStringLiteral("idno"), line.idno))
            m_lines.push_back(lineFromRow(*m_qryBook, m_qryBook->recNo(), NewRental));
        else
            m_lines.push_back(line);
        // The charge is added at the new line's index, the last one, before syncLines puts the
        // lines in grid order; the cursor then goes to the new line by its idno.
        const int n = int(m_lines.size()) - 1;
        addCharge(n);
        syncLines();
        moveToLine(lineOfId(line.idno));
        m_panel[0] = QStringLiteral("租書...") + line.Name;
        if (plan.missingRule)
            showMissingRule();
        clearInput();
    });
}

// A withdrawn rental taken up again counts against the limit like a new one.
bool DeskSession::reRent(int index)
{
    // A line that would exceed the limit stays Withdrawn and false is returned. Otherwise its
    // category's due dates are written, then the line becomes NewRental and takes its date.
    TBook& l = m_lines[size_t(index)];
    TDMMain::RecountRentals(m_lines, m_counts);
    if (TDMMain::ExceedsLimit(l, m_guest, m_counts)) {
        Prompts::msgBox(QStringLiteral("超出可借本數！"), QStringLiteral("超過！"), QStringLiteral("Err"));
        return false;
    }
    TBookAry tentative = m_lines;
    tentative[size_t(index)].State = NewRental;
    const DuePlan plan = planDueDates(tentative, TDMMain::FirstDigit(l.Class_Num));
    {
        Transaction tx(m_db);
        writeDueDates(plan, tentative);
        tx.commit();
    }
    setLineState(index, NewRental);
    applyDueDates(plan);
    if (plan.missingRule)
        showMissingRule();
    return true;
}

void DeskSession::ToggleReturn(const QString& customer, const QString& entry, int index)
{
    Q_UNUSED(customer);
    run([&] {
        // The reservation notice comes first, for either kind of entry.
        if (index >= 1 && index < int(m_lines.size()) && m_lines[size_t(index)].Reserved)
            m_panel[0] = QStringLiteral("『此書有被預約!...』") + reservedBy(m_lines[size_t(index)].Code);
        if (entry != QLatin1String("*")) {
            if (index < 1 || index >= int(m_lines.size()))
                return;
            // Due toggles to Returned, and Returned, Renewed or Compensated go back to Due.
            // Withdrawn is rented again within the limit. A NewRental line is not listed and stays
            // as it is.
            switch (m_lines[size_t(index)].State) {
            case Due:
                setLineState(index, Returned);
                break;
            case Returned:
            case Renewed:
            case Compensated:
                setLineState(index, Due);
                break;
            case Withdrawn:
                reRent(index);
                break;
            }
            moveToLine(index);
        } else {
            // Only Due lines are marked returned; lines in any other state are left as they are.
            for (size_t i = 1; i < m_lines.size(); ++i)
                if (m_lines[i].State == Due)
                    setLineState(int(i), Returned);
        }
    });
}
