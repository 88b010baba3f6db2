// The per-book rental chart's data: one book's loans per day, per year and month, or per
// year, with the overdue ones and the in-store readings; all books together without a book.
#pragma once

#include "db/Database.h"

#include <QString>

#include <vector>

namespace BookRentals {

enum class Grouping { Day, Month, Year };

struct Point {
    QString label; // 2004/03/05, 2004.03 or 2004
    int loans = 0, overdue = 0, inStore = 0;
};
// Every loan row of the book counts, whatever its state; an empty code counts every book.
std::vector<Point> load(Database& db, const QString& bookCode, Grouping grouping);

} // namespace BookRentals
