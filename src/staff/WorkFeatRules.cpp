// The performance statements. Journal rows whose worker is no employee are left out by the
// join; the employee code is bound, never joined into the text.
#include "staff/WorkFeatRules.h"

namespace WorkFeat {

QString listingStatement()
{
    return QStringLiteral("SELECT W.Code AS Code, W.Name AS Name, SUM(G.Cost) AS TotCost, "
                          "SUM(ABS(G.piece)) AS TotPiece FROM GuestCost AS G JOIN Worker AS W ON W.CODE = G.worker "
                          "WHERE G.CostDate >= :Date1 AND G.CostDate < :Date2 GROUP BY W.Name, W.Code "
                          "ORDER BY SUM(G.Cost) DESC, SUM(ABS(G.piece)) DESC, W.Code");
}

Params listingParams(const QDate& from, const QDate& to)
{
    return {{QStringLiteral("Date1"), toDbText(from)}, {QStringLiteral("Date2"), toDbText(to.addDays(1))}};
}

std::vector<Row> listing(Database& db, const QDate& from, const QDate& to)
{
    std::vector<Row> out;
    Statement st(db, listingStatement());
    st.bind(listingParams(from, to));
    while (st.step())
        out.push_back(
            {st.value(0).toString(), st.value(1).toString(), st.value(2).toLongLong(), st.value(3).toLongLong()});
    return out;
}

namespace {

std::vector<Point> points(Database& db, const QString& sql, const Params& params)
{
    std::vector<Point> out;
    Statement st(db, sql);
    st.bind(params);
    while (st.step())
        out.push_back({st.value(0).toString(), st.value(1).toLongLong(), st.value(2).toLongLong()});
    return out;
}

} // namespace

std::vector<Point> byPeriod(Database& db, const QString& code, const QString& groupExpr)
{
    return points(db,
                  QStringLiteral("SELECT %1 AS costDate2, SUM(G.Cost) AS TotCost, SUM(G.piece) AS TotPiece "
                                 "FROM GuestCost AS G JOIN Worker AS W ON W.CODE = G.worker "
                                 "WHERE G.worker = :Code GROUP BY costDate2 ORDER BY costDate2")
                      .arg(groupExpr),
                  {{QStringLiteral("Code"), code}});
}

std::vector<Point> byDay(Database& db, const QString& code, const QDate& from, const QDate& to)
{
    Params p = listingParams(from, to);
    p.insert(QStringLiteral("Code"), code);
    return points(db,
                  QStringLiteral("SELECT substr(G.CostDate, 1, 10) AS costDate2, SUM(G.Cost) AS TotCost, "
                                 "SUM(G.piece) AS TotPiece FROM GuestCost AS G JOIN Worker AS W ON W.CODE = G.worker "
                                 "WHERE G.worker = :Code AND G.CostDate >= :Date1 AND G.CostDate < :Date2 "
                                 "GROUP BY costDate2 ORDER BY costDate2"),
                  p);
}

} // namespace WorkFeat
