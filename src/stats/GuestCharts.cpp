// The customer analysis statements: each is one customer's rows through an index on the
// customer code, so moving through the list redraws the charts at once.
#include "stats/GuestCharts.h"

namespace GuestCharts {

std::vector<Slice> classSlices(Database& db, const QString& guestCode, int level)
{
    std::vector<Slice> out;
    Statement st(
        db,
        QStringLiteral("SELECT CB.ClassName, COUNT(*) FROM Rent_Back AS R JOIN BookDetail AS B ON B.Code = R.Book_Code "
                       "JOIN ClassBook AS CB ON CB.ClassNum = CAST(substr(CAST(B.Class_Num AS TEXT), 1, :Level) "
                       "AS INTEGER) WHERE R.Guest_CODE = :Code AND length(CAST(B.Class_Num AS TEXT)) >= :Level "
                       "GROUP BY CB.ClassName ORDER BY CB.ClassName"));
    st.bind({{QStringLiteral("Code"), guestCode}, {QStringLiteral("Level"), level}});
    while (st.step())
        out.push_back({st.value(0).toString(), st.value(1).toInt()});
    return out;
}

std::vector<LoanDay> loansPerDay(Database& db, const QString& guestCode)
{
    std::vector<LoanDay> out;
    Statement st(db, QStringLiteral("SELECT substr(RDate, 1, 10) AS RDate2, COUNT(*), SUM(OverMoney <> 0), "
                                    "SUM(InStudy <> 0) FROM Rent_Back WHERE Guest_CODE = :Code "
                                    "GROUP BY RDate2 ORDER BY RDate2"));
    st.bind({{QStringLiteral("Code"), guestCode}});
    while (st.step())
        out.push_back({st.value(0).toString(), st.value(1).toInt(), st.value(2).toInt(), st.value(3).toInt()});
    return out;
}

std::vector<CostDay> spendingPerDay(Database& db, const QString& guestCode)
{
    std::vector<CostDay> out;
    Statement st(db, QStringLiteral("SELECT substr(CostDate, 1, 10) AS CDate, SUM(Cost), SUM(ABS(piece)) "
                                    "FROM GuestCost WHERE Guest_CODE = :Code GROUP BY CDate ORDER BY CDate"));
    st.bind({{QStringLiteral("Code"), guestCode}});
    while (st.step())
        out.push_back({st.value(0).toString(), st.value(1).toLongLong(), st.value(2).toLongLong()});
    return out;
}

} // namespace GuestCharts
