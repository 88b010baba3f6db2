// The turnover chart's points: the daily income rows of DayCost, one point per day, or summed
// per month of the year (the same month of every year together, months 1 to 12), or per year.
#pragma once

#include <QString>

#include <vector>

class Database;

namespace Turnover {

enum class Grouping { Day, Month, Year };

struct Point {
    QString key; // 2004-03-05, 3 (March of every year) or 2004
    double money = 0, costIn = 0, costOut = 0, money2 = 0, overMoney = 0, realMoney = 0;
};

QString statement(Grouping grouping);
std::vector<Point> load(Database& db, Grouping grouping);

} // namespace Turnover
