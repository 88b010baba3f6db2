// The turnover chart's points: the daily income rows of DayCost, one point per day,
// or summed per year and month, or per year, oldest first.
#pragma once

#include <QString>

#include <vector>

class Database;

namespace Turnover {

enum class Grouping { Day, Month, Year };

struct Point {
    QString key; // 2004-03-05, 2004-03 or 2004
    double money = 0, costIn = 0, costOut = 0, money2 = 0, overMoney = 0, realMoney = 0;
};

QString statement(Grouping grouping);
std::vector<Point> load(Database& db, Grouping grouping);

} // namespace Turnover
