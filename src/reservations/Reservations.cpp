// Reservation rules: customer lookup, list filter and texts, row state, pick list, writes.
#include "reservations/Reservations.h"

#include "core/Prompts.h"

namespace Reservations {

namespace {

// Days as the windows show them.
QString shown(const QDate& d)
{
    return d.toString(QStringLiteral("yyyy/MM/dd"));
}

const QString kListed = QStringLiteral("EXISTS (SELECT 1 FROM BookDetail B WHERE B.Code = SubBook.BookCode)"
                                       " AND EXISTS (SELECT 1 FROM Guest G WHERE G.GuestCode = SubBook.GuestCode)");
const QString kOrder = QStringLiteral("SubBook.SubDate2 DESC, SubBook.SubEnd DESC,"
                                      " (SELECT G.Name FROM Guest G WHERE G.GuestCode = SubBook.GuestCode),"
                                      " SubBook.\"NO\"");
const QString kPending = QStringLiteral(" AND SubBook.SubEnd = 0");

Customer firstGuest(Database& db, const QString& column, const QString& text)
{
    Statement st(db, QStringLiteral("SELECT GuestCode, Name, TEL FROM Guest WHERE ") + column +
                         QStringLiteral(" = :t ORDER BY \"NO\" LIMIT 1"));
    st.bind({{QStringLiteral("t"), text}});
    if (!st.step())
        return {};
    return {st.value(0).toString(), st.value(1).toString(), st.value(2).toString()};
}

} // namespace

Lookup findCustomer(Database& db, const QString& text)
{
    if (text.isEmpty())
        return {};
    Lookup l;
    l.customer = firstGuest(db, QStringLiteral("GuestCode"), text);
    l.byCode = l.customer.found();
    if (!l.byCode)
        l.customer = firstGuest(db, QStringLiteral("Name"), text);
    return l;
}

QString customerText(const Customer& c)
{
    return QStringLiteral("取得客戶代碼=") + c.code + QStringLiteral(" / 姓名=") + c.name + QStringLiteral(" / 電話=") +
           c.tel;
}

ListFilter listFilter(const QString& text, bool byCode, Show show, int days, const QDate& today)
{
    ListFilter f{kListed, kOrder, {}};
    if (!text.isEmpty()) {
        f.where += byCode
                       ? QStringLiteral(" AND SubBook.GuestCode = :guest")
                       : QStringLiteral(" AND SubBook.GuestCode IN (SELECT GuestCode FROM Guest WHERE Name = :guest)");
        f.params.insert(QStringLiteral("guest"), text);
    }
    if (show == Show::Pending)
        f.where += kPending;
    // From the first day's midnight to the midnight after the last day, so the whole last day counts.
    f.where += QStringLiteral(" AND SubBook.SubDate2 >= :from AND SubBook.SubDate2 < :to");
    f.params.insert(QStringLiteral("from"), toDbText(today.addDays(-days)));
    f.params.insert(QStringLiteral("to"), toDbText(today.addDays(days + 1)));
    return f;
}

ListFilter openingFilter()
{
    return {kListed + kPending, kOrder, {}};
}

QString filterText(const QString& text, Show show, int days, const QDate& today)
{
    QString s = text.isEmpty() ? QStringLiteral("搜尋所有客戶") : QStringLiteral("客戶名稱=") + text;
    s += show == Show::All ? QStringLiteral(" / 全部預約資料") : QStringLiteral(" / 尚未出借資料");
    if (days == kAnyTime)
        s += QStringLiteral(" / 日期範圍無限制");
    else
        s += QStringLiteral(" / 從 ") + shown(today.addDays(-days)) + QStringLiteral(" 到 ") +
             shown(today.addDays(days)) + QStringLiteral(" 止");
    return s;
}

QString openingFilterText()
{
    return QStringLiteral("搜尋所有客戶 / 尚未出借的預約 / 日期範圍無限制");
}

QString joinedColumns()
{
    // The duplicate count is counted through the index on BookCode for the rows read, not as a
    // grouped count of the whole table joined in.
    return QStringLiteral("G.Name AS G_Name, B.Name AS B_Name, B.Vol AS B_Vol, B.Number - B.RetNum AS Book_Num, "
                          "(SELECT COUNT(*) FROM SubBook D WHERE D.BookCode = SubBook.BookCode"
                          " AND D.GuestCode = SubBook.GuestCode) AS Same_Count");
}

QString joins()
{
    return QStringLiteral("LEFT JOIN BookDetail B ON B.Code = SubBook.BookCode "
                          "LEFT JOIN Guest G ON G.GuestCode = SubBook.GuestCode");
}

QHash<qint64, Details> details(Database& db, const ListFilter& filter)
{
    Statement st(db, QStringLiteral("SELECT SubBook.\"NO\", ") + joinedColumns() + QStringLiteral(" FROM SubBook ") +
                         joins() + QStringLiteral(" WHERE ") + filter.where);
    st.bind(filter.params);
    QHash<qint64, Details> out;
    while (st.step()) {
        Details d;
        d.guestName = st.value(1).toString();
        d.bookName = st.value(2).toString();
        d.bookVol = st.value(3).toString();
        d.onShelf = st.value(4).toLongLong();
        d.sameCount = st.value(5).toLongLong();
        out.insert(st.value(0).toLongLong(), d);
    }
    return out;
}

QString stateText(const Details& d)
{
    if (d.sameCount > 1)
        return QStringLiteral("重複預約");
    return d.onShelf > 0 ? QStringLiteral("有現書") : QStringLiteral("無現書");
}

QString oneSql()
{
    return QStringLiteral("SELECT S.\"NO\", S.SubEnd, G.Name AS G_Name, B.Name AS B_Name\n"
                          "FROM SubBook S, BookDetail B, Guest G\n"
                          "WHERE S.BookCode = B.Code AND S.GuestCode = G.GuestCode AND S.\"NO\" = :no");
}

QString PickEntry::text() const
{
    return code + QString(10, QLatin1Char(' ')) + name + QLatin1Char(' ') + vol;
}

bool PickList::add(const PickEntry& entry)
{
    const QString key = entry.code.toCaseFolded();
    if (m_keys.contains(key))
        return false;
    m_keys.insert(key);
    m_entries << entry;
    return true;
}

void PickList::replaceAll(const QList<PickEntry>& entries)
{
    clear();
    for (const PickEntry& e : entries)
        add(e);
}

void PickList::removeAt(int index)
{
    if (index < 0 || index >= size())
        return;
    m_keys.remove(m_entries.at(index).code.toCaseFolded());
    m_entries.removeAt(index);
}

void PickList::clear()
{
    m_entries.clear();
    m_keys.clear();
}

QStringList PickList::codes() const
{
    QStringList out;
    for (const PickEntry& e : m_entries)
        out << e.code;
    return out;
}

QDate parseDay(const QString& typed)
{
    const QString t = typed.trimmed();
    for (const char* format : {"yyyy/MM/dd", "yyyy-MM-dd", "yyyyMMdd", "yyyy/M/d", "yyyy-M-d"}) {
        const QDate d = QDate::fromString(t, QString::fromLatin1(format));
        if (d.isValid())
            return d;
    }
    return {};
}

int write(Database& db, const QString& guestCode, const QStringList& bookCodes, const QDate& today, const QDate& wanted,
          const std::function<void(qint64 done, qint64 total)>& tick)
{
    if (bookCodes.isEmpty())
        return 0;
    if (!wanted.isValid()) {
        Prompts::msgBox(QStringLiteral("欲借日期不是正確的日期，請重新輸入！"), QStringLiteral("日期的錯誤！"),
                        QStringLiteral("Waning"));
        throw Abort();
    }
    Transaction tx(db);
    // The customer may have been deleted since the list window found it.
    const Params guest{{QStringLiteral("g"), guestCode}};
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM Guest WHERE GuestCode = :g"), guest).toLongLong() == 0) {
        Prompts::msgBox(QStringLiteral("客戶「%1」已經不在客戶資料中，預約沒有寫入！").arg(guestCode),
                        QStringLiteral("預約"), QStringLiteral("Waning"));
        throw Abort();
    }
    Params p = guest;
    p.insert(QStringLiteral("made"), toDbText(today));
    p.insert(QStringLiteral("wanted"), toDbText(wanted));
    const QString insert = QStringLiteral("INSERT INTO SubBook (BookCode, GuestCode, SubDate, SubDate2, SubEnd) "
                                          "VALUES (:b, :g, :made, :wanted, 0)");
    qint64 done = 0;
    for (const QString& code : bookCodes) {
        p.insert(QStringLiteral("b"), code);
        db.exec(insert, p);
        if (tick && ++done % 500 == 0)
            tick(done, bookCodes.size());
    }
    tx.commit();
    return int(bookCodes.size());
}

bool remove(Database& db, qint64 no)
{
    return db.exec(QStringLiteral("DELETE FROM SubBook WHERE \"NO\" = :no"), {{QStringLiteral("no"), no}}) > 0;
}

} // namespace Reservations
