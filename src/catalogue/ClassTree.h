// The classification tree's numbering: a class number spells its path in pairs of
// digits below a top level of 1 to 99, at most four levels deep. The numbers of new
// classes, the sub-classes that keep a class from being deleted, and which level
// grids the clerk can reach.
#pragma once

#include "db/Database.h"

#include <optional>

namespace ClassTree {

constexpr int kLevels = 4;
constexpr int kMaxChildren = 99;

// 1 to 4 for a number of a valid level (1-99, 101-9999, ...), 0 otherwise.
int levelOf(qint64 number);

// The number a new class on a level receives: one above the highest sibling, or the
// parent's number followed by "01" when it has no children yet; the first top-level
// class of an empty tree is 1. `parent` is empty for the top level.
struct NewNumber {
    qint64 number = 0;
    QString refusal; // why no number can be given (the level is full); empty when it can
};
NewNumber nextNumber(Database& db, std::optional<qint64> parent);

// How many classes lie below the class (its sub-classes at every level).
int descendantCount(Database& db, qint64 number);

// Which of the level-3 and level-4 grids the clerk may use, from whether levels 2 to 4 have rows.
struct Reach {
    bool level3 = true;
    bool level4 = true;
};
Reach reach(bool level2HasRows, bool level3HasRows, bool level4HasRows);

} // namespace ClassTree
