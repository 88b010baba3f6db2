// A mark that moves whenever the shop file's rows may have changed since it was taken: a write
// through the program's connection, or a commit by another program. What a window keeps from its
// reads stays good while the mark stays the same.
#pragma once

#include <QtGlobal>

class Database;

struct ChangeMark {
    qint64 others = -1, ours = -1;
    bool operator==(const ChangeMark&) const = default;
    static ChangeMark of(Database& db);
};
