// Copies of the shop file: taken with the engine's online backup, so a copy is
// consistent while the desk goes on writing; kept in a `backups` folder beside
// the shop file (or a folder the clerk chooses), named with the shop, the moment
// and the kind, readable by the shop file's owner alone, and rotated per shop
// and kind. An automatic copy is checked once written: one that fails is kept
// aside, out of the rotation. Restoring puts a chosen copy back into the shop
// after keeping the current file as one more copy. Every copy is a plain SQLite
// file that any SQLite tool opens.
//
// A shop on a database server is copied with the server's own pg_dump into the
// user's data folder (`.dump`, its custom format), and restored with pg_restore
// in one transaction.
#pragma once

#include "db/Database.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <vector>

namespace Backups {

enum class Kind { Daily, Closing, Manual, BeforeRestore };

// How many copies rotation keeps; manual copies and those kept before a restore are never removed.
inline constexpr int kKeepDaily = 30;
inline constexpr int kKeepClosing = 10;

// "每日", "關閉", "手動", "還原前".
QString kindName(Kind kind);

// The folder beside the shop file; for a server's shop, bookrental/backups in the user's data folder.
QString folderFor(const QString& shopPath);

struct Entry {
    QString path;
    QString shop; // the name of the shop it was taken of
    QDateTime moment;
    Kind kind = Kind::Manual;
    qint64 size = 0;
};
// The copies in a folder, newest first; other files are left out.
std::vector<Entry> list(const QString& folder);
// This shop's copies alone in `folder` (the backups folder when empty), newest first: a folder may
// hold other shops' too (every shop on a server shares one).
std::vector<Entry> listOf(const QString& shopPath, const QString& folder = QString());
// Whether this shop has a daily copy of `day` in `folder` (the backups folder when empty).
bool hasDaily(const QString& shopPath, const QDate& day, const QString& folder = QString());

// Done pages and all pages; returning false stops the copy (nothing is left behind).
using Progress = std::function<bool(qint64 done, qint64 total)>;

// Copies the shop file at `source` to `dest` through its own connections: one snapshot,
// taken in steps, written under a temporary name and renamed once complete. Throws
// DbError with a message for the clerk; Abort when `progress` stopped it.
void copy(const QString& source, const QString& dest, const Progress& progress = {}, int pagesPerStep = 1024);

// Thrown by take() when an automatic copy fails the engine's quick check: the shop it was taken
// from is likely damaged. The copy is kept under a name that says so (`path`), outside the
// rotation, and no older copy was removed for it.
class CorruptCopy : public DbError {
public:
    CorruptCopy(const QString& message, const QString& path) : DbError(message), m_path(path) {}
    QString path() const { return m_path; }

private:
    QString m_path;
};

// Takes a copy of the shop into `folder` (the backups folder when empty), named after the shop
// file, the moment (the clock's now when not given) and the kind. A daily or closing copy is then
// checked, and only a sound one makes the rotation of its kind. Returns the new file's path.
QString take(const QString& shopPath, Kind kind, const QString& folder = QString(), const Progress& progress = {},
             const QDateTime& moment = QDateTime());

// Removes what a killed copy or restore of this shop left in `folder` (the backups folder when
// empty), never a part file a copy of this process is writing, and makes the shop's copies there
// readable by their owner alone.
void tidy(const QString& shopPath, const QString& folder = QString());

// Removes this shop's oldest copies of a kind beyond `keep`; other shops' copies in the folder stay.
void rotate(const QString& shopPath, const QString& folder, Kind kind, int keep);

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
// The same with the engine's quick check (no comparison of indexes with their tables).
QString quickCheck(const QString& path);

// Says which step a restore is at ("檢查備份檔", ...), for a progress dialog.
using Stage = std::function<void(const QString& what)>;

// Restores `backupPath` into the shop file at `shopPath` through connections of its own (so it
// may run on a thread of its own while the program's connection stays idle): the copy must pass
// the integrity check, the current file is first kept as a BeforeRestore copy (its path is
// returned), and the copy replaces the shop's content in one transaction, whatever its page size.
// Throws DbError with a message for the clerk; the shop is unchanged then.
QString restore(const QString& shopPath, const QString& backupPath, const Stage& stage = {},
                const Progress& progress = {});
// The same on the open shop of `db`, refused while a transaction is open.
QString restore(Database& db, const QString& backupPath);

} // namespace Backups
