#include "core/ShopCheck.h"

#include "db/Database.h"
#include "db/PgConnection.h"
#include "db/Schema.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <functional>

namespace ShopCheck {

namespace {

using Row = std::function<QString(const Statement&)>;

QString str(const Statement& st, int i)
{
    return st.value(i).toString();
}

// A number as the clerk reads it: 120, not 120.0.
QString num(const Statement& st, int i)
{
    const QVariant v = st.value(i);
    return v.isNull() ? QStringLiteral("（空白）") : QString::number(v.toDouble(), 'g', 15);
}

void collect(Database& db, Report& report, const QString& title, bool fault, const QString& sql, const Row& row,
             int rowsListed)
{
    Finding f{title, fault, 0, {}};
    Statement st(db, sql);
    st.bind({});
    while (st.step()) {
        if (f.count < rowsListed)
            f.rows << row(st);
        ++f.count;
    }
    if (f.count > 0)
        report.findings.push_back(std::move(f));
}

// A loan's state that is not yet settled: the visit that wrote it is still at the desk.
const QString kOpenLoan = QStringLiteral("flgRet = 0 AND IFNULL(Bstate, '') <> 'Ret'");

} // namespace

bool Report::ok() const
{
    return error.isEmpty() && faults() == 0;
}

int Report::faults() const
{
    int n = 0;
    for (const Finding& f : findings)
        n += f.fault ? 1 : 0;
    return n;
}

QString Report::text() const
{
    if (!error.isEmpty())
        return QStringLiteral("無法檢查：%1\n").arg(error);
    QString out;
    for (const Finding& f : findings) {
        out += QStringLiteral("%1%2：%3 筆\n")
                   .arg(f.fault ? QStringLiteral("【錯誤】") : QStringLiteral("【參考】"), f.title)
                   .arg(f.count);
        for (const QString& r : f.rows)
            out += QStringLiteral("  ") + r + QLatin1Char('\n');
        if (f.count > f.rows.size())
            out += QStringLiteral("  ……另有 %1 筆未列出\n").arg(f.count - f.rows.size());
    }
    out +=
        ok() ? QStringLiteral("檢查完成，資料一致。\n") : QStringLiteral("檢查完成，發現 %1 類錯誤。\n").arg(faults());
    return out;
}

Report run(Database& db, int rowsListed)
{
    QElapsedTimer timer;
    timer.start();
    Report r;
    try {
        const QStringList gone = Schema::missing(db);
        if (!gone.isEmpty()) {
            r.error =
                QStringLiteral("不是本系統的資料庫檔案（缺少 %1）").arg(gone.mid(0, 5).join(QStringLiteral("、")));
            return r;
        }
        if (!db.server()) // a server keeps its own pages sound
            collect(
                db, r, QStringLiteral("資料庫完整性檢查"), true,
                QStringLiteral("SELECT integrity_check FROM pragma_integrity_check WHERE integrity_check <> 'ok'"),
                [](const Statement& s) { return str(s, 0); }, rowsListed);

        collect(
            db, r, QStringLiteral("書的出借本數與未還的借閱不符"), true,
            QStringLiteral("WITH o AS (SELECT Book_Code, COUNT(*) AS n FROM Rent_Back WHERE %1 GROUP BY Book_Code) "
                           "SELECT b.Code, b.RetNum, IFNULL(o.n, 0) FROM BookDetail b "
                           "LEFT JOIN o ON o.Book_Code = b.Code "
                           "WHERE IFNULL(b.RetNum, 0) <> IFNULL(o.n, 0) ORDER BY b.Code")
                .arg(kOpenLoan),
            [](const Statement& s) {
                return QStringLiteral("書 %1：出借本數 %2，未還的借閱 %3 筆").arg(str(s, 0), num(s, 1), num(s, 2));
            },
            rowsListed);

        collect(
            db, r, QStringLiteral("借閱記錄的客戶不存在"), true,
            QStringLiteral("SELECT r.idno, r.Guest_CODE FROM Rent_Back r WHERE IFNULL(r.Guest_CODE, '') <> '' "
                           "AND NOT EXISTS (SELECT 1 FROM Guest g WHERE g.GuestCode = r.Guest_CODE) ORDER BY r.idno"),
            [](const Statement& s) { return QStringLiteral("借閱 %1：客戶 %2").arg(str(s, 0), str(s, 1)); },
            rowsListed);

        collect(
            db, r, QStringLiteral("借閱記錄的書不存在"), true,
            QStringLiteral("SELECT r.idno, r.Book_Code FROM Rent_Back r WHERE IFNULL(r.Book_Code, '') <> '金額' "
                           "AND NOT EXISTS (SELECT 1 FROM BookDetail b WHERE b.Code = r.Book_Code) ORDER BY r.idno"),
            [](const Statement& s) { return QStringLiteral("借閱 %1：書 %2").arg(str(s, 0), str(s, 1)); }, rowsListed);

        collect(
            db, r, QStringLiteral("帳目的客戶不存在"), true,
            QStringLiteral("SELECT c.NO, c.Guest_CODE, c.Mode FROM GuestCost c "
                           "WHERE NOT EXISTS (SELECT 1 FROM Guest g WHERE g.GuestCode = c.Guest_CODE) ORDER BY c.NO"),
            [](const Statement& s) {
                return QStringLiteral("帳目 %1（%2）：客戶 %3").arg(str(s, 0), str(s, 2), str(s, 1));
            },
            rowsListed);

        collect(
            db, r, QStringLiteral("櫃台帳目的借閱記錄不存在"), true,
            QStringLiteral("SELECT c.NO, c.Mode, c.Tran_CODE, c.Guest_CODE FROM GuestCost c "
                           "WHERE c.Mode IN ('DR', 'CO', 'OV', 'PN', 'IN') AND NOT EXISTS "
                           "(SELECT 1 FROM Rent_Back r WHERE r.idno = CAST(c.Tran_CODE AS INTEGER) "
                           "AND c.Tran_CODE GLOB '[0-9]*') ORDER BY c.NO"),
            [](const Statement& s) {
                return QStringLiteral("帳目 %1（%2，客戶 %3）：借閱 %4")
                    .arg(str(s, 0), str(s, 1), str(s, 3), str(s, 2));
            },
            rowsListed);

        // Rentals are written as they are scanned: those of a program that was killed mid-visit stay
        // until the next start removes them. Nothing is wrong with the file.
        collect(
            db, r, QStringLiteral("未結帳的租書（下次啟動時清除）"), false,
            QStringLiteral("SELECT idno, Guest_CODE, Book_Code, Counter FROM Rent_Back WHERE Bstate = 'Ret' "
                           "ORDER BY idno"),
            [](const Statement& s) {
                const QString line = QStringLiteral("借閱 %1：客戶 %2，書 %3").arg(str(s, 0), str(s, 1), str(s, 2));
                return str(s, 3).isEmpty() ? line : line + QStringLiteral("，櫃台 %1").arg(str(s, 3));
            },
            rowsListed);

        // A balance typed into the registration has no journal row, so a difference is not a fault.
        // The shop's own account carries the walk-in readings' journal and no balance.
        collect(
            db, r, QStringLiteral("客戶的現存金額與帳目合計不同"), false,
            QStringLiteral("WITH j AS (SELECT Guest_CODE, SUM(piece) AS s FROM GuestCost GROUP BY Guest_CODE) "
                           "SELECT g.GuestCode, g.Leave_Mon, IFNULL(j.s, 0) FROM Guest g "
                           "LEFT JOIN j ON j.Guest_CODE = g.GuestCode "
                           "WHERE g.GuestCode <> '%1' AND IFNULL(g.Leave_Mon, 0) <> IFNULL(j.s, 0) "
                           "ORDER BY g.GuestCode")
                .arg(Schema::kShopAccount),
            [](const Statement& s) {
                return QStringLiteral("客戶 %1：現存 %2，帳目合計 %3").arg(str(s, 0), num(s, 1), num(s, 2));
            },
            rowsListed);
    } catch (const DbError& e) {
        r.error = e.text();
    }
    r.milliseconds = timer.elapsed();
    return r;
}

Report checkFile(const QString& path, int rowsListed, const std::atomic<bool>* stop)
{
    if (Pg::isServerUri(path)) {
        try {
            Database db(path);
            return run(db, rowsListed);
        } catch (const DbError& e) {
            Report r;
            r.error = e.text();
            return r;
        }
    }
    if (!QFileInfo(path).isFile()) {
        Report r;
        r.error = QStringLiteral("找不到資料庫檔案 %1").arg(QFileInfo(path).absoluteFilePath());
        return r;
    }
    // Opened for writing where the file allows it, only to read: the last connection to close then
    // takes its log and index files away, as the program does, instead of leaving them beside the
    // file. A file this user cannot write is read as it is, and what the check made is removed.
    const QFileInfo info(path);
    const QString real = info.canonicalFilePath();
    const bool writable = info.isWritable() && QFileInfo(info.absolutePath()).isWritable();
    const bool hadLog = QFileInfo::exists(real + QStringLiteral("-wal"));
    const bool hadIndex = QFileInfo::exists(real + QStringLiteral("-shm"));
    struct Tidy {
        bool active;
        QString real;
        bool hadLog, hadIndex;
        ~Tidy()
        {
            if (!active)
                return;
            if (!hadLog)
                QFile::remove(real + QStringLiteral("-wal"));
            if (!hadIndex)
                QFile::remove(real + QStringLiteral("-shm"));
        }
    } tidy{!writable, real, hadLog, hadIndex};
    try {
        Database db(path, writable ? Database::Open::Existing : Database::Open::ReadOnly);
        db.execScript(QStringLiteral("PRAGMA query_only = 1;"));
        if (stop)
            sqlite3_progress_handler(
                db.handle(), 100,
                [](void* flag) { return static_cast<const std::atomic<bool>*>(flag)->load() ? 1 : 0; },
                const_cast<std::atomic<bool>*>(stop));
        return run(db, rowsListed);
    } catch (const DbError& e) {
        Report r;
        r.error = QStringLiteral("%1：%2").arg(QFileInfo(path).absoluteFilePath(), e.text());
        return r;
    }
}

} // namespace ShopCheck
