// Copies of the shop file: taken with the engine's online backup, so a copy is
// consistent while the desk goes on writing; kept in a `backups` folder beside
// the shop file (or a folder the clerk chooses), named with the moment and the
// kind, and rotated per kind. Restoring puts a chosen copy back into the open
// shop after keeping the current file as one more copy. Every copy is a plain
// SQLite file that any SQLite tool opens.
#pragma once

#include <QDateTime>
#include <QString>

#include <functional>
#include <vector>

class Database;

namespace Backups {

enum class Kind { Daily, Closing, Manual, BeforeRestore };

// How many copies rotation keeps; manual copies and those kept before a restore are never removed.
inline constexpr int kKeepDaily = 30;
inline constexpr int kKeepClosing = 10;

// "每日", "關閉", "手動", "還原前".
QString kindName(Kind kind);

// The folder beside the shop file.
QString folderFor(const QString& shopPath);

struct Entry {
    QString path;
    QDateTime moment;
    Kind kind = Kind::Manual;
    qint64 size = 0;
};
// The copies in a folder, newest first; other files are left out.
std::vector<Entry> list(const QString& folder);
bool hasDaily(const QString& folder, const QDate& day);

// Done pages and all pages; returning false stops the copy (nothing is left behind).
using Progress = std::function<bool(qint64 done, qint64 total)>;

// Copies the shop file at `source` to `dest` through its own connections: one snapshot,
// taken in steps, written under a temporary name and renamed once complete. Throws
// DbError with a message for the clerk; Abort when `progress` stopped it.
void copy(const QString& source, const QString& dest, const Progress& progress = {}, int pagesPerStep = 1024);

// Takes a copy of the shop into `folder` (the backups folder when empty), named after the shop
// file, the moment (the clock's now when not given) and the kind, then rotates that kind.
// Returns the new file's path.
QString take(const QString& shopPath, Kind kind, const QString& folder = QString(), const Progress& progress = {},
             const QDateTime& moment = QDateTime());

// Removes the oldest copies of a kind beyond `keep`.
void rotate(const QString& folder, Kind kind, int keep);

// What a copy holds, read without writing.
struct Summary {
    qint64 customers = 0;
    qint64 books = 0;
    qint64 booksOut = 0;   // copies on loan, by the books' counters
    QString newestJournal; // the newest journal row, or empty
    QString error;         // set when the file is not a readable shop
};
Summary summarize(const QString& path);

// "ok" or the engine's integrity findings, for a file opened for reading alone.
QString integrity(const QString& path);

// Restores `backupPath` into the open shop on `db`: the copy must pass the integrity check,
// the current file is first kept as a BeforeRestore copy (its path is returned), and the
// whole copy replaces the shop's content in one step. Refused while a transaction is open.
// Throws DbError with a message for the clerk; nothing is changed then.
QString restore(Database& db, const QString& backupPath);

} // namespace Backups
