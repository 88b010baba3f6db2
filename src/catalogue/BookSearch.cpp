// Book search statements.
#include "catalogue/BookSearch.h"

namespace BookSearch {

QString columnOf(Field field)
{
    switch (field) {
    case Field::Name:
        return QStringLiteral("Name");
    case Field::Author:
        return QStringLiteral("Author");
    case Field::Publish:
        return QStringLiteral("Publish");
    case Field::Code:
        break;
    }
    return QStringLiteral("Code");
}

Filter search(Field field, const QString& text)
{
    // Ordered by code even for a pattern: the clerk reads the list as the catalogue's order.
    Filter f{QString(), QStringLiteral("Code"), {}};
    if (text.isEmpty())
        return f;
    f.where = columnOf(field) + QStringLiteral(" LIKE :pattern");
    f.params.insert(QStringLiteral("pattern"), text + QLatin1Char('%'));
    // Another column is matched by reading the table in its stored order and sorting the few books
    // found; ordering by the code's index would visit all 200,000 rows in code order (ten times slower).
    if (field != Field::Code)
        f.orderBy = QStringLiteral("+Code COLLATE NOCASE");
    return f;
}

QString historySql()
{
    return QStringLiteral("SELECT R.idno, R.Guest_CODE, G.Name, R.RDate, R.BDate, R.Bstate, R.OverMoney\n"
                          "FROM Rent_Back AS R, Guest AS G\n"
                          "WHERE R.Guest_CODE = G.GuestCode AND R.Book_Code = :code\n"
                          "ORDER BY R.RDate DESC, R.idno DESC");
}

Ties tiesOf(Database& db, const QString& code)
{
    const Params p{{QStringLiteral("code"), code}};
    Ties t;
    t.openLoans = db.scalar(QStringLiteral("SELECT COUNT(*) FROM Rent_Back WHERE Book_Code = :code AND flgRet = 0"), p)
                      .toLongLong();
    t.reservations = db.scalar(QStringLiteral("SELECT COUNT(*) FROM SubBook WHERE BookCode = :code"), p).toLongLong();
    return t;
}

} // namespace BookSearch
