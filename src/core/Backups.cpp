#include "core/Backups.h"

#include "db/Clock.h"
#include "db/Database.h"
#include "db/Schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

#include <sqlite3.h>

#include <algorithm>

namespace Backups {

namespace {

const char* const kKindTags[] = {"daily", "close", "manual", "restore"};

QString tag(Kind kind)
{
    return QString::fromLatin1(kKindTags[int(kind)]);
}

// <shop>_<yyyy-MM-dd>_<HHmmss>_<kind>[_<n>].mdb
const QRegularExpression& namePattern()
{
    static const QRegularExpression re(
        QStringLiteral("^(.+)_(\\d{4}-\\d{2}-\\d{2})_(\\d{6})_(daily|close|manual|restore)(?:_(\\d+))?\\.mdb$"));
    return re;
}

// An owned connection of the C API, closed on every path.
struct Handle {
    sqlite3* db = nullptr;
    ~Handle()
    {
        if (db)
            sqlite3_close_v2(db);
    }
    QString error() const { return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory"); }
};

void open(Handle& h, const QString& path, int flags)
{
    if (sqlite3_open_v2(path.toUtf8().constData(), &h.db, flags, nullptr) != SQLITE_OK)
        throw DbError(h.error());
    sqlite3_busy_timeout(h.db, 5000);
}

void exec(Handle& h, const char* sql)
{
    if (sqlite3_exec(h.db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        throw DbError(h.error());
}

// Copies all pages from `src` into `dst` in steps; false when `progress` stopped it.
bool runBackup(Handle& dst, Handle& src, const Progress& progress, int pagesPerStep)
{
    sqlite3_backup* b = sqlite3_backup_init(dst.db, "main", src.db, "main");
    if (!b)
        throw DbError(dst.error());
    int rc = SQLITE_OK;
    bool stopped = false;
    while (true) {
        rc = sqlite3_backup_step(b, pagesPerStep);
        if (rc == SQLITE_DONE)
            break;
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
            QThread::msleep(20);
            continue;
        }
        if (rc != SQLITE_OK)
            break;
        if (progress) {
            const qint64 total = sqlite3_backup_pagecount(b);
            if (!progress(total - sqlite3_backup_remaining(b), total)) {
                stopped = true;
                break;
            }
        }
    }
    const qint64 total = sqlite3_backup_pagecount(b);
    const int finish = sqlite3_backup_finish(b);
    if (stopped)
        return false;
    if (rc != SQLITE_DONE || finish != SQLITE_OK)
        throw DbError(dst.error().isEmpty() ? QString::fromUtf8(sqlite3_errstr(rc)) : dst.error());
    if (progress)
        progress(total, total);
    return true;
}

QString failed(const QString& what, const QString& path, const DbError& e)
{
    return QStringLiteral("%1 %2 失敗：\n%3").arg(what, QDir::toNativeSeparators(path), e.text());
}

} // namespace

QString kindName(Kind kind)
{
    switch (kind) {
    case Kind::Daily:
        return QStringLiteral("每日");
    case Kind::Closing:
        return QStringLiteral("關閉");
    case Kind::Manual:
        return QStringLiteral("手動");
    case Kind::BeforeRestore:
        return QStringLiteral("還原前");
    }
    return {};
}

QString folderFor(const QString& shopPath)
{
    return QFileInfo(shopPath).absoluteDir().filePath(QStringLiteral("backups"));
}

std::vector<Entry> list(const QString& folder)
{
    std::vector<Entry> out;
    const QFileInfoList files = QDir(folder).entryInfoList({QStringLiteral("*.mdb")}, QDir::Files, QDir::Name);
    for (const QFileInfo& f : files) {
        const auto m = namePattern().match(f.fileName());
        if (!m.hasMatch())
            continue;
        const QDateTime moment(QDate::fromString(m.captured(2), QStringLiteral("yyyy-MM-dd")),
                               QTime::fromString(m.captured(3), QStringLiteral("HHmmss")));
        if (!moment.isValid())
            continue;
        const auto k = std::find(std::begin(kKindTags), std::end(kKindTags), m.captured(4).toStdString());
        out.push_back({f.absoluteFilePath(), moment, Kind(k - std::begin(kKindTags)), f.size()});
    }
    // Newest first; within one second the later number first.
    std::stable_sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) {
        return a.moment != b.moment ? a.moment > b.moment : a.path > b.path;
    });
    return out;
}

bool hasDaily(const QString& folder, const QDate& day)
{
    const auto all = list(folder);
    return std::any_of(all.begin(), all.end(),
                       [&](const Entry& e) { return e.kind == Kind::Daily && e.moment.date() == day; });
}

void copy(const QString& source, const QString& dest, const Progress& progress, int pagesPerStep)
{
    const QString part = dest + QStringLiteral(".part");
    QFile::remove(part);
    try {
        Handle src;
        open(src, source, SQLITE_OPEN_READONLY);
        // One read transaction for the whole copy: every step reads the same snapshot, and
        // the desk's writes (to the write-ahead log) neither wait for it nor restart it.
        exec(src, "BEGIN");
        exec(src, "SELECT COUNT(*) FROM sqlite_master");
        bool done = false;
        {
            Handle dst;
            open(dst, part, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
            done = runBackup(dst, src, progress, pagesPerStep);
            // A copy keeps no write-ahead log: any tool, and the restore list, reads it without
            // leaving files beside it.
            if (done)
                exec(dst, "PRAGMA journal_mode = DELETE");
        }
        exec(src, "COMMIT");
        if (!done) {
            QFile::remove(part);
            throw Abort();
        }
        QFile::remove(dest);
        if (!QFile::rename(part, dest))
            throw DbError(QStringLiteral("無法寫入 %1").arg(QDir::toNativeSeparators(dest)));
    } catch (const DbError& e) {
        QFile::remove(part);
        throw DbError(failed(QStringLiteral("備份到"), dest, e), e.code());
    }
}

QString take(const QString& shopPath, Kind kind, const QString& folder, const Progress& progress,
             const QDateTime& moment)
{
    const QString dir = folder.isEmpty() ? folderFor(shopPath) : folder;
    if (!QDir().mkpath(dir))
        throw DbError(QStringLiteral("無法建立備份資料夾 %1").arg(QDir::toNativeSeparators(dir)));
    const QString base =
        QStringLiteral("%1_%2_%3")
            .arg(QFileInfo(shopPath).completeBaseName(),
                 (moment.isValid() ? moment : Clock::now()).toString(QStringLiteral("yyyy-MM-dd_HHmmss")), tag(kind));
    // Never over another copy: a second copy in the same second gets a number.
    QString dest = QDir(dir).filePath(base + QStringLiteral(".mdb"));
    for (int n = 2; QFileInfo::exists(dest); ++n)
        dest = QDir(dir).filePath(QStringLiteral("%1_%2.mdb").arg(base).arg(n));
    copy(shopPath, dest, progress);
    if (kind == Kind::Daily)
        rotate(dir, kind, kKeepDaily);
    else if (kind == Kind::Closing)
        rotate(dir, kind, kKeepClosing);
    return dest;
}

void rotate(const QString& folder, Kind kind, int keep)
{
    int kept = 0;
    for (const Entry& e : list(folder)) {
        if (e.kind != kind)
            continue;
        if (++kept > keep)
            QFile::remove(e.path);
    }
}

QString integrity(const QString& path)
{
    try {
        Database db(path, Database::Open::ReadOnly);
        Statement st(db, QStringLiteral("PRAGMA integrity_check"));
        QStringList lines;
        while (st.step())
            lines << st.value(0).toString();
        return lines.join(QLatin1Char('\n'));
    } catch (const DbError& e) {
        return e.text();
    }
}

Summary summarize(const QString& path)
{
    Summary s;
    try {
        Database db(path, Database::Open::ReadOnly);
        const QStringList gone = Schema::missing(db);
        if (!gone.isEmpty()) {
            s.error = QStringLiteral("不是本系統的資料庫檔案");
            return s;
        }
        s.customers = db.scalar(QStringLiteral("SELECT COUNT(*) FROM Guest WHERE GuestCode <> :shop"),
                                {{QStringLiteral("shop"), Schema::kShopAccount}})
                          .toLongLong();
        s.books = db.scalar(QStringLiteral("SELECT COUNT(*) FROM BookDetail")).toLongLong();
        s.booksOut = db.scalar(QStringLiteral("SELECT IFNULL(SUM(RetNum), 0) FROM BookDetail")).toLongLong();
        Statement st(db, QStringLiteral("SELECT CostDate, Guest_CODE, Mode, piece FROM GuestCost ORDER BY NO DESC "
                                        "LIMIT 1"));
        st.bind({});
        if (st.step())
            s.newestJournal = QStringLiteral("%1 %2 %3 %4")
                                  .arg(st.value(0).toString(), st.value(1).toString(), st.value(2).toString(),
                                       st.value(3).toString());
    } catch (const DbError& e) {
        s.error = e.text();
    }
    return s;
}

QString restore(Database& db, const QString& backupPath)
{
    if (db.inTransaction())
        throw DbError(QStringLiteral("櫃台還有未結帳的來客，請先結帳或清除後再還原。"));
    const QString check = integrity(backupPath);
    if (check != QStringLiteral("ok"))
        throw DbError(QStringLiteral("備份檔 %1 沒有通過完整性檢查，不能還原：\n%2")
                          .arg(QDir::toNativeSeparators(backupPath), check.left(500)));
    if (!summarize(backupPath).error.isEmpty())
        throw DbError(
            QStringLiteral("%1 不是本系統的資料庫檔案，不能還原。").arg(QDir::toNativeSeparators(backupPath)));
    const QString kept = take(db.path(), Kind::BeforeRestore);
    try {
        Handle src;
        open(src, backupPath, SQLITE_OPEN_READONLY);
        Handle dst; // borrowed: the shop's own connection takes the copy, so it sees it at once
        dst.db = db.handle();
        struct Release {
            Handle& h;
            ~Release() { h.db = nullptr; }
        } release{dst};
        runBackup(dst, src, {}, -1);
        db.execScript(QStringLiteral("PRAGMA journal_mode = WAL;")); // the shop's own mode, whatever the copy's
    } catch (const DbError& e) {
        throw DbError(QStringLiteral("還原 %1 失敗，資料庫維持原狀：\n%2\n（還原前的資料另存於 %3）")
                          .arg(QDir::toNativeSeparators(backupPath), e.text(), QDir::toNativeSeparators(kept)),
                      e.code());
    }
    return kept;
}

} // namespace Backups
