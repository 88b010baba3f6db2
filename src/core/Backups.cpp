#include "core/Backups.h"

#include "db/Clock.h"
#include "db/Database.h"
#include "db/PgConnection.h"
#include "db/EngineMessages.h"
#include "db/Schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>
#include <QUrlQuery>

#include <sqlite3.h>

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>
#include <map>
#include <memory>
#include <optional>

namespace Backups {

namespace {

const char* const kKindTags[] = {"daily", "close", "manual", "restore"};

QString tag(Kind kind)
{
    return QString::fromLatin1(kKindTags[int(kind)]);
}

// <shop>_<yyyy-MM-dd>_<HHmmss>_<kind>[_<n>].mdb, or .dump for a copy of a server's shop
const QRegularExpression& namePattern()
{
    static const QRegularExpression re(QStringLiteral(
        "^(.+)_(\\d{4}-\\d{2}-\\d{2})_(\\d{6})_(daily|close|manual|restore)(?:_(\\d+))?\\.(?:mdb|dump)$"));
    return re;
}

bool isDump(const QString& path)
{
    return path.endsWith(QLatin1String(".dump"));
}


const QFileDevice::Permissions kPrivateFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
const QFileDevice::Permissions kPrivateFolder = kPrivateFile | QFileDevice::ExeOwner;

// An owned connection of the C API, closed on every path.
struct Handle {
    sqlite3* db = nullptr;
    ~Handle()
    {
        if (db)
            sqlite3_close_v2(db);
    }
    // The engine's last error as the clerk reads it, its own text following for the record.
    QString error(int rc = 0) const
    {
        if (!db)
            return EngineMessages::describe(SQLITE_NOMEM, QString());
        return EngineMessages::describe(rc ? rc : sqlite3_extended_errcode(db), QString::fromUtf8(sqlite3_errmsg(db)));
    }
};

void open(Handle& h, const QString& path, int flags)
{
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &h.db, flags, nullptr);
    if (rc != SQLITE_OK)
        throw DbError(h.error(rc), rc);
    sqlite3_extended_result_codes(h.db, 1);
    sqlite3_busy_timeout(h.db, 5000);
}

void exec(Handle& h, const char* sql)
{
    const int rc = sqlite3_exec(h.db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        throw DbError(h.error(rc), rc);
}

int pageSize(Handle& h)
{
    sqlite3_stmt* st = nullptr;
    int size = 0;
    if (sqlite3_prepare_v2(h.db, "PRAGMA page_size", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        size = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    return size;
}

// The part files copies of this process are writing: tidying a folder leaves them alone.
QMutex g_partsMutex;
QSet<QString> g_parts;

// A file being written under a temporary name, known as such while it lives, removed unless kept.
class PartFile {
public:
    explicit PartFile(const QString& path) : m_path(path)
    {
        const QMutexLocker lock(&g_partsMutex);
        g_parts.insert(m_path);
    }
    ~PartFile()
    {
        if (!m_kept)
            removeWithCompanions();
        const QMutexLocker lock(&g_partsMutex);
        g_parts.remove(m_path);
    }
    // Made empty and readable by its owner alone, before the engine writes anything into it (the
    // engine gives its journal the mode of the file).
    void create()
    {
        removeWithCompanions();
        QFile f(m_path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly, kPrivateFile))
            throw DbError(QStringLiteral("無法寫入 %1：%2").arg(QDir::toNativeSeparators(m_path), f.errorString()));
    }
    void keep() { m_kept = true; }
    QString path() const { return m_path; }

private:
    void removeWithCompanions()
    {
        for (const char* suffix : {"", "-journal", "-wal", "-shm"})
            QFile::remove(m_path + QLatin1String(suffix));
    }
    QString m_path;
    bool m_kept = false;
};

// Copies all pages from `src` into `dst` in steps; false when `progress` stopped it.
bool runBackup(Handle& dst, Handle& src, const Progress& progress, int pagesPerStep)
{
    sqlite3_backup* b = sqlite3_backup_init(dst.db, "main", src.db, "main");
    if (!b)
        throw DbError(dst.error());
    int rc = SQLITE_OK;
    bool stopped = false;
    // Another connection's write holds a step back for milliseconds; one that holds it for a
    // minute is not going to let go, and the copy gives up rather than wait for ever.
    constexpr int kBusyTries = 60 * 1000 / 20;
    int busy = 0;
    while (true) {
        rc = sqlite3_backup_step(b, pagesPerStep);
        if (rc == SQLITE_DONE)
            break;
        if ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && ++busy < kBusyTries) {
            QThread::msleep(20);
            continue;
        }
        busy = 0;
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
    if (rc != SQLITE_DONE || finish != SQLITE_OK) {
        const int code = rc != SQLITE_DONE ? rc : finish;
        throw DbError(EngineMessages::describe(code, QString::fromUtf8(sqlite3_errstr(code))), code);
    }
    if (progress)
        progress(total, total);
    return true;
}

QString failed(const QString& what, const QString& path, const DbError& e)
{
    return QStringLiteral("%1 %2 失敗：\n%3").arg(what, QDir::toNativeSeparators(path), e.text());
}

// ---- A shop on a server: its copies are the server's own dumps (pg_dump, pg_restore).

// Found on the PATH (Debian's wrapper picks the client for the server), else the newest installed.
QString serverProgram(const QString& name)
{
    const QString found = QStandardPaths::findExecutable(name);
    if (!found.isEmpty())
        return found;
    QStringList versions = QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    std::sort(versions.begin(), versions.end(), [](const QString& a, const QString& b) { return a.toInt() > b.toInt(); });
    for (const QString& v : versions) {
        const QString path = QStringLiteral("/usr/lib/postgresql/%1/bin/%2").arg(v, name);
        if (QFileInfo(path).isExecutable())
            return path;
    }
    return {};
}

// Runs pg_dump or pg_restore to its end, asking `progress` (without figures) as it goes, and gives
// back what it printed. The password the clerk typed reaches it in its environment alone.
QByteArray runServerProgram(const QString& name, const QStringList& args, const QString& shopUri,
                            const Progress& progress = {})
{
    const QString program = serverProgram(name);
    if (program.isEmpty())
        throw DbError(QStringLiteral("找不到資料庫伺服器的備份程式 %1（套件 postgresql-client）。").arg(name));
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString password = shopUri.isEmpty() ? QString() : Pg::typedPassword(shopUri);
    if (!password.isEmpty())
        env.insert(QStringLiteral("PGPASSWORD"), password);
    if (!env.contains(QStringLiteral("PGCONNECT_TIMEOUT")))
        env.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QStringLiteral("10"));
    // A restore waits for other programs' reads of the shop at most this long, then gives up whole.
    env.insert(QStringLiteral("PGOPTIONS"), QStringLiteral("-c lock_timeout=15000"));
    process.setProcessEnvironment(env);
    process.start(program, args);
    if (!process.waitForStarted())
        throw DbError(QStringLiteral("無法執行 %1：%2").arg(program, process.errorString()));
    QByteArray out;
    while (!process.waitForFinished(100)) {
        out += process.readAllStandardOutput();
        if (progress && !progress(0, 0)) {
            process.kill();
            process.waitForFinished();
            throw Abort();
        }
    }
    out += process.readAllStandardOutput();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        QString complaint = QString::fromUtf8(process.readAllStandardError()).trimmed();
        if (complaint.isEmpty())
            complaint = process.errorString();
        QString meaning = QStringLiteral("資料庫伺服器的備份程式 %1 沒有完成。").arg(name);
        if (complaint.contains(QLatin1String("server version mismatch")))
            meaning = QStringLiteral("這台電腦的 %1 比資料庫伺服器舊，請安裝與伺服器同版或更新的 postgresql-client。")
                          .arg(name);
        else if (complaint.contains(QLatin1String("lock timeout")))
            meaning = QStringLiteral("其他程式正在使用這家店的資料，%1 沒有進行；請先關閉其他櫃台的租書系統再試一次。")
                          .arg(name);
        else if (complaint.contains(QLatin1String("connection to server")))
            meaning = QStringLiteral("無法連上資料庫伺服器。");
        throw DbError(QStringLiteral("%1\n（%2）").arg(meaning, complaint.left(800)));
    }
    return out;
}

// What a copy holds, read from the shop itself. Throws DbError.
Summary summarizeShop(Database& db)
{
    Summary s;
    if (!Schema::missing(db).isEmpty()) {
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
    return s;
}

// Beside a server's dump, what it holds: reading that back out of a large shop's dump takes a minute.
QString summaryPath(const QString& dump)
{
    return dump + QStringLiteral(".summary");
}

void writeSummary(const QString& dump, const Summary& s)
{
    QFile f(summaryPath(dump));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate, kPrivateFile))
        return; // the restore list then reads the dump itself
    f.write(QStringLiteral("%1\n%2\n%3\n%4\n").arg(s.customers).arg(s.books).arg(s.booksOut).arg(s.newestJournal).toUtf8());
}

std::optional<Summary> readSummary(const QString& dump)
{
    QFile f(summaryPath(dump));
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    if (lines.size() < 4)
        return std::nullopt;
    Summary s;
    bool ok[3] = {};
    s.customers = lines[0].toLongLong(&ok[0]);
    s.books = lines[1].toLongLong(&ok[1]);
    s.booksOut = lines[2].toLongLong(&ok[2]);
    s.newestJournal = lines[3];
    if (!ok[0] || !ok[1] || !ok[2])
        return std::nullopt;
    return s;
}

// The dump and its summary read one state of the shop: the summary's transaction hands its
// snapshot to pg_dump.
void dumpServer(const QString& uri, const QString& dest, const Progress& progress)
{
    PartFile partFile(dest + QStringLiteral(".part"));
    try {
        partFile.create();
        Database db(uri);
        db.server()->script("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
        const QString snapshot = db.scalar(QStringLiteral("SELECT pg_export_snapshot()")).toString();
        const Summary summary = summarizeShop(db);
        if (!summary.error.isEmpty())
            throw DbError(summary.error);
        runServerProgram(QStringLiteral("pg_dump"),
                         {QStringLiteral("--format=custom"), QStringLiteral("--snapshot=") + snapshot,
                          QStringLiteral("--file=") + partFile.path(), QStringLiteral("--dbname=") + uri},
                         uri, progress);
        db.server()->script("COMMIT");
        QFile::remove(dest);
        if (!QFile::rename(partFile.path(), dest))
            throw DbError(QStringLiteral("無法寫入 %1").arg(QDir::toNativeSeparators(dest)));
        partFile.keep();
        writeSummary(dest, summary);
    } catch (const DbError& e) {
        throw DbError(failed(QStringLiteral("備份到"), dest, e), e.code());
    }
}

// One table's rows in a dump's data ("COPY … FROM stdin;" … "\."), as columns and text fields.
struct DumpedTable {
    QStringList columns;
    std::vector<QList<QByteArray>> rows;
    bool seen = false;
    int column(const char* name) const { return int(columns.indexOf(QLatin1String(name))); }
};

std::map<QString, DumpedTable> dumpedTables(const QString& dump, const QStringList& tables)
{
    QStringList args{QStringLiteral("--data-only"), QStringLiteral("--file=-")};
    for (const QString& t : tables)
        args << QStringLiteral("--table=") + t;
    args << dump;
    const QByteArray out = runServerProgram(QStringLiteral("pg_restore"), args, QString());
    static const QRegularExpression copy(QStringLiteral("^COPY \\S+\\.\"?(\\w+)\"? \\((.*)\\) FROM stdin;$"));
    std::map<QString, DumpedTable> found;
    DumpedTable* into = nullptr;
    for (const QByteArray& line : out.split('\n')) {
        if (into) {
            if (line == "\\.")
                into = nullptr;
            else
                into->rows.push_back(line.split('\t'));
            continue;
        }
        const auto m = copy.match(QString::fromUtf8(line));
        if (!m.hasMatch())
            continue;
        into = &found[m.captured(1)];
        into->seen = true;
        for (const QString& c : m.captured(2).split(QStringLiteral(", ")))
            into->columns << QString(c).remove(QLatin1Char('"'));
    }
    return found;
}

Summary summarizeDump(const QString& dump)
{
    if (const std::optional<Summary> kept = readSummary(dump))
        return *kept;
    Summary s;
    try {
        auto tables = dumpedTables(dump, {QStringLiteral("Guest"), QStringLiteral("BookDetail"), QStringLiteral("GuestCost")});
        const DumpedTable &guests = tables[QStringLiteral("Guest")], &books = tables[QStringLiteral("BookDetail")],
                          &journal = tables[QStringLiteral("GuestCost")];
        if (!guests.seen || !books.seen || !journal.seen) {
            s.error = QStringLiteral("不是本系統的資料庫備份");
            return s;
        }
        const int code = guests.column("GuestCode");
        for (const auto& row : guests.rows)
            s.customers += code >= 0 && code < row.size() && row[code] != Schema::kShopAccount.toUtf8();
        s.books = qint64(books.rows.size());
        const int out = books.column("RetNum");
        for (const auto& row : books.rows)
            s.booksOut += out >= 0 && out < row.size() ? row[out].toLongLong() : 0;
        const int no = journal.column("NO");
        const QList<QByteArray>* newest = nullptr;
        for (const auto& row : journal.rows)
            if (no >= 0 && no < row.size() && (!newest || row[no].toLongLong() > (*newest)[no].toLongLong()))
                newest = &row;
        if (newest) {
            QStringList fields;
            for (const char* c : {"CostDate", "Guest_CODE", "Mode", "piece"}) {
                const int i = journal.column(c);
                fields << (i >= 0 && i < newest->size() && (*newest)[i] != "\\N" ? QString::fromUtf8((*newest)[i]) : QString());
            }
            s.newestJournal = fields.join(QLatin1Char(' '));
        }
    } catch (const DbError& e) {
        s.error = e.text();
    }
    return s;
}

// "ok" when pg_restore reads the whole table of contents of the dump.
QString checkDump(const QString& dump)
{
    try {
        runServerProgram(QStringLiteral("pg_restore"), {QStringLiteral("--list"), dump}, QString());
        return QStringLiteral("ok");
    } catch (const DbError& e) {
        return e.text();
    }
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
    // A server's shop has no folder of its own on this computer: its copies go to the user's data.
    if (Pg::isServerUri(shopPath))
        return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
            .filePath(QStringLiteral("bookrental/backups"));
    return QFileInfo(shopPath).absoluteDir().filePath(QStringLiteral("backups"));
}

namespace {

// The name a shop's copies start with: the file's name without its suffix, or the server's database.
QString shopName(const QString& shopPath)
{
    if (!Pg::isServerUri(shopPath))
        return QFileInfo(shopPath).completeBaseName();
    const QUrl url(shopPath);
    QString name = QUrlQuery(url).queryItemValue(QStringLiteral("dbname"));
    if (name.isEmpty())
        name = url.path().mid(1);
    if (name.isEmpty())
        name = url.userName();
    name.replace(QRegularExpression(QStringLiteral("[^\\w.-]")), QStringLiteral("_"));
    return name.isEmpty() ? QStringLiteral("shop") : name;
}

} // namespace

std::vector<Entry> list(const QString& folder)
{
    std::vector<Entry> out;
    const QFileInfoList files = QDir(folder).entryInfoList({QStringLiteral("*.mdb"), QStringLiteral("*.dump")}, QDir::Files, QDir::Name);
    for (const QFileInfo& f : files) {
        const auto m = namePattern().match(f.fileName());
        if (!m.hasMatch())
            continue;
        const QDateTime moment(QDate::fromString(m.captured(2), QStringLiteral("yyyy-MM-dd")),
                               QTime::fromString(m.captured(3), QStringLiteral("HHmmss")));
        if (!moment.isValid())
            continue;
        const auto k = std::find(std::begin(kKindTags), std::end(kKindTags), m.captured(4).toStdString());
        out.push_back({f.absoluteFilePath(), m.captured(1), moment, Kind(k - std::begin(kKindTags)), f.size()});
    }
    // Newest first; within one second the later number first.
    std::stable_sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) {
        return a.moment != b.moment ? a.moment > b.moment : a.path > b.path;
    });
    return out;
}

std::vector<Entry> listOf(const QString& shopPath, const QString& folder)
{
    std::vector<Entry> all = list(folder.isEmpty() ? folderFor(shopPath) : folder);
    const QString shop = shopName(shopPath);
    all.erase(std::remove_if(all.begin(), all.end(), [&](const Entry& e) { return e.shop != shop; }), all.end());
    return all;
}

bool hasDaily(const QString& shopPath, const QDate& day, const QString& folder)
{
    const auto all = listOf(shopPath, folder);
    return std::any_of(all.begin(), all.end(),
                       [&](const Entry& e) { return e.kind == Kind::Daily && e.moment.date() == day; });
}

void copy(const QString& source, const QString& dest, const Progress& progress, int pagesPerStep)
{
    PartFile partFile(dest + QStringLiteral(".part"));
    const QString part = partFile.path();
    try {
        partFile.create();
        Handle src;
        open(src, source, SQLITE_OPEN_READONLY);
        // One read transaction for the whole copy: every step reads the same snapshot, and
        // the desk's writes (to the write-ahead log) neither wait for it nor restart it.
        exec(src, "BEGIN");
        exec(src, "SELECT COUNT(*) FROM sqlite_master");
        bool done = false;
        {
            // The copy's pages go to the disk step by step, not all at its final commit: a commit that
            // flushes the whole copy at once made the desk's own commits (which wait for the disk)
            // wait behind it for a quarter of a second. Closed after the copy's connection.
            struct Descriptor {
                int fd;
                ~Descriptor()
                {
                    if (fd >= 0)
                        ::close(fd);
                }
            } written{::open(QFile::encodeName(part).constData(), O_RDWR | O_CLOEXEC)};
            const Progress stepDone = [&](qint64 pages, qint64 total) {
                if (written.fd >= 0)
                    ::sync_file_range(written.fd, 0, 0, SYNC_FILE_RANGE_WRITE);
                return !progress || progress(pages, total);
            };
            Handle dst;
            open(dst, part, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
            done = runBackup(dst, src, stepDone, pagesPerStep);
            // A copy keeps no write-ahead log: any tool, and the restore list, reads it without
            // leaving files beside it.
            if (done)
                exec(dst, "PRAGMA journal_mode = DELETE");
        }
        exec(src, "COMMIT");
        // While the copy read its snapshot, the log could not be written back into the shop file and
        // grew with every visit; the first commit after it would write all of that back and hold the
        // desk for a third of a second. This connection does it now instead, on the copy's thread:
        // the desk's own checkpoints find it busy and skip, and its commits go on meanwhile.
        // (The copy's connection reads only and cannot write the shop file: another one does it.)
        if (done) {
            Handle writer;
            if (sqlite3_open_v2(source.toUtf8().constData(), &writer.db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK)
                sqlite3_exec(writer.db, "PRAGMA wal_checkpoint(PASSIVE)", nullptr, nullptr, nullptr);
        }
        if (!done)
            throw Abort();
        QFile::remove(dest);
        if (!QFile::rename(part, dest))
            throw DbError(QStringLiteral("無法寫入 %1").arg(QDir::toNativeSeparators(dest)));
        partFile.keep();
    } catch (const DbError& e) {
        throw DbError(failed(QStringLiteral("備份到"), dest, e), e.code());
    }
}

QString take(const QString& shopPath, Kind kind, const QString& folder, const Progress& progress,
             const QDateTime& moment)
{
    const QString dir = folder.isEmpty() ? folderFor(shopPath) : folder;
    const bool made = !QFileInfo::exists(dir);
    if (!QDir().mkpath(dir))
        throw DbError(QStringLiteral("無法建立備份資料夾 %1").arg(QDir::toNativeSeparators(dir)));
    // Copies hold names, ID numbers and passwords: their folder is the owner's alone. A folder the
    // clerk chose that was already there keeps its mode (it may be a whole USB stick).
    if (made || folder.isEmpty())
        QFile::setPermissions(dir, kPrivateFolder);
    tidy(shopPath, dir);
    const QString base =
        QStringLiteral("%1_%2_%3")
            .arg(shopName(shopPath),
                 (moment.isValid() ? moment : Clock::now()).toString(QStringLiteral("yyyy-MM-dd_HHmmss")), tag(kind));
    // Never over another copy: a second copy in the same second gets a number.
    const bool server = Pg::isServerUri(shopPath);
    const QString ext = server ? QStringLiteral(".dump") : QStringLiteral(".mdb");
    QString dest = QDir(dir).filePath(base + ext);
    for (int n = 2; QFileInfo::exists(dest); ++n)
        dest = QDir(dir).filePath(QStringLiteral("%1_%2").arg(base).arg(n) + ext);
    if (server)
        dumpServer(shopPath, dest, progress);
    else
        copy(shopPath, dest, progress);
    if (kind != Kind::Daily && kind != Kind::Closing)
        return dest;
    // A damaged shop copies into a damaged copy: caught now, it never pushes a good copy out.
    const QString check = quickCheck(dest);
    if (check != QLatin1String("ok")) {
        const QString stem = dest.chopped(ext.size()) + QStringLiteral("_損壞");
        QString aside = stem + ext;
        for (int n = 2; QFileInfo::exists(aside); ++n)
            aside = stem + QStringLiteral("_%1").arg(n) + ext;
        if (!QFile::rename(dest, aside))
            QFile::remove(dest);
        QFile::remove(summaryPath(dest));
        throw CorruptCopy(QStringLiteral("備份檔沒有通過資料庫的檢查：\n%1").arg(check.left(500)), aside);
    }
    rotate(shopPath, dir, kind, kind == Kind::Daily ? kKeepDaily : kKeepClosing);
    return dest;
}

void tidy(const QString& shopPath, const QString& folder)
{
    const QString dir = folder.isEmpty() ? folderFor(shopPath) : folder;
    if (!QFileInfo(dir).isDir())
        return;
    // Only this shop's names: another shop's copies may share the folder.
    const QRegularExpression part(QStringLiteral("^%1_.+\\.(?:mdb|dump)\\.part(-journal|-wal|-shm)?$")
                                      .arg(QRegularExpression::escape(shopName(shopPath))));
    const QFileInfoList files = QDir(dir).entryInfoList(QDir::Files | QDir::Hidden);
    const QMutexLocker lock(&g_partsMutex);
    for (const QFileInfo& f : files) {
        const auto m = part.match(f.fileName());
        if (!m.hasMatch())
            continue;
        const QString owner = f.absoluteFilePath().chopped(m.captured(1).size());
        if (!g_parts.contains(owner))
            QFile::remove(f.absoluteFilePath());
    }
    for (const Entry& e : listOf(shopPath, dir))
        QFile::setPermissions(e.path, kPrivateFile);
}

void rotate(const QString& shopPath, const QString& folder, Kind kind, int keep)
{
    int kept = 0;
    for (const Entry& e : listOf(shopPath, folder)) {
        if (e.kind != kind)
            continue;
        if (++kept > keep) {
            QFile::remove(e.path);
            QFile::remove(summaryPath(e.path));
        }
    }
}

namespace {

QString runCheck(const QString& path, const char* pragma)
{
    try {
        Database db(path, Database::Open::ReadOnly);
        Statement st(db, QString::fromLatin1(pragma));
        QStringList lines;
        while (st.step())
            lines << st.value(0).toString();
        return lines.join(QLatin1Char('\n'));
    } catch (const DbError& e) {
        return e.text();
    }
}

} // namespace

QString integrity(const QString& path)
{
    return isDump(path) ? checkDump(path) : runCheck(path, "PRAGMA integrity_check");
}

QString quickCheck(const QString& path)
{
    return isDump(path) ? checkDump(path) : runCheck(path, "PRAGMA quick_check");
}

Summary summarize(const QString& path)
{
    if (isDump(path))
        return summarizeDump(path);
    try {
        Database db(path, Database::Open::ReadOnly);
        return summarizeShop(db);
    } catch (const DbError& e) {
        Summary s;
        s.error = e.text();
        return s;
    }
}

namespace {

QString restoreServer(const QString& uri, const QString& dump, const Stage& say)
{
    QString kept;
    try {
        say(QStringLiteral("正在另存目前的資料…"));
        kept = take(uri, Kind::BeforeRestore);
        say(QStringLiteral("正在還原…"));
        // All or nothing: the shop's tables are dropped and made again from the dump in one
        // transaction, which a failure anywhere undoes.
        runServerProgram(QStringLiteral("pg_restore"),
                         {QStringLiteral("--clean"), QStringLiteral("--if-exists"), QStringLiteral("--no-owner"),
                          QStringLiteral("--no-privileges"), QStringLiteral("--single-transaction"),
                          QStringLiteral("--exit-on-error"), QStringLiteral("--dbname=") + uri, dump},
                         uri);
    } catch (const DbError& e) {
        QString text = QStringLiteral("還原 %1 失敗，資料庫維持原狀：\n%2").arg(QDir::toNativeSeparators(dump), e.text());
        if (!kept.isEmpty())
            text += QStringLiteral("\n（還原前的資料另存於 %1）").arg(QDir::toNativeSeparators(kept));
        throw DbError(text, e.code());
    }
    return kept;
}

} // namespace

QString restore(const QString& shopPath, const QString& backupPath, const Stage& stage, const Progress& progress)
{
    const bool server = Pg::isServerUri(shopPath);
    if (server != isDump(backupPath))
        throw DbError(server ? QStringLiteral("這家店的資料在資料庫伺服器上，只能從伺服器的備份（.dump）還原。")
                             : QStringLiteral("伺服器的備份（.dump）不能還原到資料檔；請用 bookrental --copy。"));
    const QString shown = QDir::toNativeSeparators(backupPath);
    const auto say = [&](const QString& what) {
        if (stage)
            stage(what);
    };
    say(QStringLiteral("正在檢查備份檔…"));
    const QString check = integrity(backupPath);
    if (check != QLatin1String("ok"))
        throw DbError(QStringLiteral("備份檔 %1 已經損壞（沒有通過資料庫的完整性檢查），不能還原；請改選另一份備份。\n"
                                     "（資料庫訊息：%2）")
                          .arg(shown, check.left(500)));
    if (!summarize(backupPath).error.isEmpty())
        throw DbError(QStringLiteral("%1 不是本系統的資料庫檔案，不能還原。").arg(shown));
    if (server)
        return restoreServer(shopPath, backupPath, say);
    Handle dst;
    QString kept;
    try {
        open(dst, shopPath, SQLITE_OPEN_READWRITE);
        // A copy of another page size cannot go into a shop in WAL mode as it is: it is first
        // rewritten with the shop's page size, before anything else is done.
        const int shopPageSize = pageSize(dst);
        QString source = backupPath;
        std::unique_ptr<PartFile> converted;
        {
            Handle probe;
            open(probe, backupPath, SQLITE_OPEN_READONLY);
            if (pageSize(probe) != shopPageSize) {
                say(QStringLiteral("正在轉換備份檔…"));
                // A shop that never made a copy has no folder for them yet.
                if (!QDir().mkpath(folderFor(shopPath)))
                    throw DbError(QStringLiteral("無法建立備份資料夾 %1").arg(QDir::toNativeSeparators(folderFor(shopPath))));
                QFile::setPermissions(folderFor(shopPath), kPrivateFolder);
                converted = std::make_unique<PartFile>(
                    QDir(folderFor(shopPath))
                        .filePath(QFileInfo(shopPath).completeBaseName() + QStringLiteral("_restoring.mdb.part")));
                converted->create(); // empty and private: VACUUM INTO writes into it
                exec(probe, QStringLiteral("PRAGMA page_size = %1").arg(shopPageSize).toUtf8().constData());
                sqlite3_stmt* st = nullptr;
                if (sqlite3_prepare_v2(probe.db, "VACUUM INTO ?", -1, &st, nullptr) != SQLITE_OK)
                    throw DbError(probe.error());
                const QByteArray into = converted->path().toUtf8();
                sqlite3_bind_text(st, 1, into.constData(), int(into.size()), SQLITE_TRANSIENT);
                const int rc = sqlite3_step(st);
                sqlite3_finalize(st);
                if (rc != SQLITE_DONE)
                    throw DbError(probe.error(rc), rc);
                source = converted->path();
            }
        }
        say(QStringLiteral("正在另存目前的資料…"));
        kept = take(shopPath, Kind::BeforeRestore, QString(), progress);
        say(QStringLiteral("正在還原…"));
        Handle src;
        open(src, source, SQLITE_OPEN_READONLY);
        if (!runBackup(dst, src, progress, 1024))
            throw DbError(QStringLiteral("還原已中止"));
        exec(dst, "PRAGMA journal_mode = WAL"); // the shop's own mode, whatever the copy's
        // The whole shop went through the log: it is emptied now rather than kept at that size.
        sqlite3_exec(dst.db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    } catch (const DbError& e) {
        QString text = QStringLiteral("還原 %1 失敗，資料庫維持原狀：\n%2").arg(shown, e.text());
        if (!kept.isEmpty())
            text += QStringLiteral("\n（還原前的資料另存於 %1）").arg(QDir::toNativeSeparators(kept));
        throw DbError(text, e.code());
    }
    return kept;
}

QString restore(Database& db, const QString& backupPath)
{
    if (db.inTransaction())
        throw DbError(QStringLiteral("櫃台還有未結帳的來客，請先結帳或清除後再還原。"));
    return restore(db.path(), backupPath);
}

} // namespace Backups
