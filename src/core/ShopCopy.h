// Moving a shop between a file and a server: every table with its rows, row ids and counters,
// into an empty server database or a new file, in one transaction on the target; and the
// checksum of each table, which is the same on both engines for the same rows.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <map>

class Database;

namespace ShopCopy {

// Rows copied so far and rows in all (both counted over every table).
using Progress = std::function<void(qint64 done, qint64 total)>;

// Copies the shop `source` (a file or a server URI) to `target`: a server database without
// tables, or a file that does not exist yet. Throws DbError with a message for the clerk; the
// target is left as it was (a new file is removed).
void copy(const QString& source, const QString& target, const Progress& progress = {});

// Each table's row count and a hash of its rows in row id order, values in their stored form.
std::map<QString, QString> checksums(Database& db);

} // namespace ShopCopy
