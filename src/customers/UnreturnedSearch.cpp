// Statements of the unreturned-book search.
#include "customers/UnreturnedSearch.h"

#include "customers/GuestRules.h"
#include "db/Clock.h"

namespace UnreturnedSearch {

namespace {

// The columns the list shows or searches: reading all of three wide tables for thousands of rows
// costs more than the statement itself.
const QString kSelect =
    QStringLiteral("SELECT R.idno, R.Guest_CODE, R.Book_Code, R.RDate, R.IDate, R.Bstate, R.WorkManCode, G.GuestCode,\n"
                   " G.Name AS \"G.Name\", G.SEX, G.TEL, G.TEL2, G.ID_number, G.ADDR, G.ADDR2, G.Leave_Mon,\n"
                   " G.Last_Rent, G.Birthday, G.Email, G.IsClose, B.Name AS \"B.Name\", B.Vol AS \"B.Vol\", B.nullify\n"
                   "FROM Guest AS G, BookDetail AS B, Rent_Back AS R\n"
                   "WHERE R.Guest_CODE = G.GuestCode AND R.Book_Code = B.Code AND R.flgRet = 0");
// By the loan's customer code, the same as the customer's own: the index on the open loans gives
// this order, so the first screen of the list is read without sorting every open loan first.
const QString kOrder = QStringLiteral("\nORDER BY R.Guest_CODE, R.IDate, R.Book_Code, R.idno");
const QString kOpen = QStringLiteral("\n AND G.IsClose = 0");

QString column(Field field)
{
    switch (field) {
    case Field::Name:
        return QStringLiteral("G.Name");
    case Field::Code:
        return QStringLiteral("R.Guest_CODE");
    case Field::IdNumber:
        return QStringLiteral("G.ID_number");
    case Field::BookCode:
        return QStringLiteral("R.Book_Code");
    case Field::Title:
        return QStringLiteral("B.Name");
    case Field::Phone:
        break;
    }
    return {};
}

} // namespace

Query starting()
{
    return {kSelect + kOpen + kOrder, {}};
}

Query search(Field field, const QString& value, bool includeClosed, bool onlyOverdue)
{
    Query q{kSelect, {}};
    if (!value.isEmpty()) {
        if (field == Field::Phone) {
            q.sql += QStringLiteral("\n AND (G.TEL = :value OR G.TEL2 = :value)");
            q.params.insert(QStringLiteral("value"), value);
        } else {
            q.sql += QStringLiteral("\n AND ") + column(field) + QStringLiteral(" LIKE :prefix ESCAPE '\\'");
            q.params.insert(QStringLiteral("prefix"), GuestSearch::likePrefix(value));
        }
        if (!includeClosed)
            q.sql += kOpen;
    } else if (onlyOverdue) {
        // Due today or earlier, whatever time of day a due date carries.
        q.sql += QStringLiteral("\n AND R.IDate < :tomorrow");
        q.params.insert(QStringLiteral("tomorrow"), Clock::today().addDays(1));
    }
    q.sql += kOrder;
    return q;
}

} // namespace UnreturnedSearch
