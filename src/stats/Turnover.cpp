// The turnover statements. "月" is the month of the year: one point per month number, the same
// month of every year added together (January 2003 and January 2004 make one point), so that the
// months of the year can be compared with each other.
#include "stats/Turnover.h"

#include "db/Database.h"

namespace Turnover {

QString statement(Grouping grouping)
{
    if (grouping == Grouping::Day)
        return QStringLiteral(
            "SELECT substr(DayDate, 1, 10) AS SDate, money AS money1, CostIn AS CostIn1, "
            "CostOut AS CostOut1, money2 AS money21, OverMoney AS OverMoney1, realMoney AS realMoney1 "
            "FROM DayCost ORDER BY DayDate");
    const QString key = grouping == Grouping::Month ? QStringLiteral("CAST(substr(DayDate, 6, 2) AS INTEGER)")
                                                    : QStringLiteral("substr(DayDate, 1, 4)");
    return QStringLiteral("SELECT %1 AS SDate, SUM(money) AS money1, SUM(CostIn) AS CostIn1, SUM(CostOut) AS CostOut1, "
                          "SUM(money2) AS money21, SUM(OverMoney) AS OverMoney1, SUM(realMoney) AS realMoney1 "
                          "FROM DayCost GROUP BY %1 ORDER BY %1")
        .arg(key);
}

std::vector<Point> load(Database& db, Grouping grouping)
{
    std::vector<Point> out;
    Statement st(db, statement(grouping));
    st.bind({});
    while (st.step()) {
        Point p;
        p.key = st.value(0).toString();
        p.money = st.value(1).toDouble();
        p.costIn = st.value(2).toDouble();
        p.costOut = st.value(3).toDouble();
        p.money2 = st.value(4).toDouble();
        p.overMoney = st.value(5).toDouble();
        p.realMoney = st.value(6).toDouble();
        out.push_back(p);
    }
    return out;
}

} // namespace Turnover
