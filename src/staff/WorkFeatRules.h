// Employee performance: each employee's journal totals for a range of days, and one
// employee's totals per day, month or year, or per day of a range, for the period chart.
#pragma once

#include "db/Database.h"

#include <QDate>
#include <QString>

#include <vector>

namespace WorkFeat {

// One row per employee with journal rows in the range: TotCost the cash taken (prepayments less
// refunds), TotPiece the sum of the absolute account changes; largest cash first.
QString listingStatement();
// Both days count whole.
Params listingParams(const QDate& from, const QDate& to);

struct Row {
    QString code, name;
    qint64 totCost = 0, totPiece = 0;
};
std::vector<Row> listing(Database& db, const QDate& from, const QDate& to);

// One employee's points, oldest first: TotCost the cash, TotPiece the account changes with their
// signs. `groupExpr` is a grouping of the chart base over costDate, built from fixed pieces.
struct Point {
    QString key; // 2004-03-05, 2004-03 or 2004
    qint64 totCost = 0, totPiece = 0;
};
std::vector<Point> byPeriod(Database& db, const QString& code, const QString& groupExpr);
// One point per day of the range that has journal rows.
std::vector<Point> byDay(Database& db, const QString& code, const QDate& from, const QDate& to);

} // namespace WorkFeat
