// The copies of the shop are the owner's alone, a damaged shop is caught by its own
// daily copy (kept aside, no good copy lost to the rotation, the clerk told at once),
// what a killed copy leaves is removed by the next one, and a restore takes any
// sound copy (whatever its page size) and refuses a damaged one in Chinese.
#include "app/AutoBackup.h"
#include "core/Backups.h"
#include "support/TestShop.h"

#include <QApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace {

int modeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

int countOf(const std::vector<Backups::Entry>& all, Backups::Kind kind)
{
    return int(std::count_if(all.begin(), all.end(), [&](const Backups::Entry& e) { return e.kind == kind; }));
}

// Writes garbage over one page of an index of the shop file, as a failing disk would; the table
// pages stay readable, so the engine still opens and copies the file.
void damageAnIndex(TestShop& s)
{
    s.db().execScript(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE);"));
    const qint64 page = s.scalar(QStringLiteral("SELECT rootpage FROM sqlite_schema WHERE name = 'ix_GuestCost_guest'"))
                            .toLongLong();
    const qint64 size = s.scalar(QStringLiteral("PRAGMA page_size")).toLongLong();
    QFile f(s.path());
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.seek((page - 1) * size + 8));
    f.write(QByteArray(int(size) - 8, '\x7f'));
}

// A copy that is killed half-way: run in a child process, it stops in its first step until killed.
int copyUntilKilled(const QString& shop, const QString& dest)
{
    Backups::copy(
        shop, dest,
        [](qint64, qint64) {
            std::puts("copying");
            std::fflush(stdout);
            for (;;)
                QThread::sleep(1);
            return true;
        },
        1);
    return 0;
}

} // namespace

class TestBackupSafety : public QObject {
    Q_OBJECT
private slots:
    void copiesAreTheOwnersAlone();
    void damagedShopIsCaughtByItsDailyCopy();
    void killedCopyLeavesNothingForLong();
    void restoreTakesAnySoundCopy();
};

void TestBackupSafety::copiesAreTheOwnersAlone()
{
    TestShop s;
    s.addGuest(QStringLiteral("G1"), QStringLiteral("王小明"), 100);
    const QString folder = Backups::folderFor(s.path());
    // An older folder and copy, left open to everyone.
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QFile::setPermissions(folder, QFileDevice::Permissions(0x7755)));
    const QString older = QDir(folder).filePath(QStringLiteral("BookDB_2026-03-01_090000_daily.mdb"));
    QVERIFY(QFile::copy(Backups::take(s.path(), Backups::Kind::Manual), older));
    QVERIFY(QFile::setPermissions(older, QFileDevice::Permissions(0x6644)));
    QVERIFY(QFile::setPermissions(s.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner));

    const QString daily = Backups::take(s.path(), Backups::Kind::Daily);
    const QString closing = Backups::take(s.path(), Backups::Kind::Closing);
    QCOMPARE(modeOf(folder), 0700);
    for (const QString& copy : {daily, closing, older})
        QCOMPARE(modeOf(copy), 0600);
    // A folder made for a chosen place is private too.
    QTemporaryDir stick;
    const QString manual = Backups::take(s.path(), Backups::Kind::Manual, stick.filePath(QStringLiteral("店")));
    QCOMPARE(modeOf(stick.filePath(QStringLiteral("店"))), 0700);
    QCOMPARE(modeOf(manual), 0600);

    // A restore leaves the shop file as private as it was.
    Backups::restore(s.db(), daily);
    QCOMPARE(modeOf(s.path()), 0600);
}

void TestBackupSafety::damagedShopIsCaughtByItsDailyCopy()
{
    TestShop s;
    s.addGuest(QStringLiteral("G1"), QStringLiteral("王小明"), 100);
    for (int i = 0; i < 200; ++i)
        s.db().exec(QStringLiteral("INSERT INTO GuestCost (Guest_CODE, Mode, Cost, piece, Tran_CODE, worker, CostDate) "
                                   "VALUES ('G1', 'I', 0, 1, '0', '6475', now())"));
    // A month of good daily copies, the rotation's full count.
    for (int day = Backups::kKeepDaily; day >= 1; --day)
        Backups::take(s.path(), Backups::Kind::Daily, QString(), {},
                      QDateTime(QDate(2026, 3, 10).addDays(-day), QTime(9, 0)));
    const QString folder = Backups::folderFor(s.path());
    const auto good = Backups::list(folder);
    QCOMPARE(countOf(good, Backups::Kind::Daily), Backups::kKeepDaily);

    damageAnIndex(s);
    AutoBackup a(s.path());
    QSignalSpy done(&a, &AutoBackup::dailyFinished);
    a.startDaily();
    QVERIFY(done.wait(20000));
    // Told at once, with what to do.
    QCOMPARE(s.prompts.shown().size(), 1);
    QCOMPARE(s.prompts.last().kind, QStringLiteral("Err"));
    for (const char* what : {"資料檔本身可能已經損壞", "檢查資料", "還原備份"})
        QVERIFY2(s.prompts.last().text.contains(QString::fromUtf8(what)), qPrintable(s.prompts.last().text));
    // Kept aside under a name that says so; every good copy is still there.
    const QStringList aside = QDir(folder).entryList({QStringLiteral("*_daily_損壞.mdb")});
    QCOMPARE(aside.size(), 1);
    QVERIFY(s.prompts.last().text.contains(aside.front()));
    const auto now = Backups::list(folder);
    QCOMPARE(int(now.size()), int(good.size()));
    for (size_t i = 0; i < good.size(); ++i)
        QCOMPARE(now[i].path, good[i].path);
    QVERIFY(!Backups::hasDaily(s.path(), QDate(2026, 3, 10))); // the next start tries again
}

void TestBackupSafety::killedCopyLeavesNothingForLong()
{
    TestShop s;
    s.addGuest(QStringLiteral("G1"), QStringLiteral("王小明"), 100);
    const QString folder = Backups::folderFor(s.path());
    QVERIFY(QDir().mkpath(folder));
    const QString dest = QDir(folder).filePath(QStringLiteral("BookDB_2026-03-10_093000_daily.mdb"));
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--copy"), s.path(), dest});
    QVERIFY(child.waitForStarted());
    QByteArray said;
    QTRY_VERIFY_WITH_TIMEOUT((said += child.readAllStandardOutput()).contains("copying"), 30000);
    child.kill();
    QVERIFY(child.waitForFinished());
    QVERIFY(QFile::exists(dest + QStringLiteral(".part")));
    // What a killed restore leaves, and another shop's copy in progress in the same folder.
    const QString restoring = QDir(folder).filePath(QStringLiteral("BookDB_restoring.mdb.part"));
    const QString otherShop = QDir(folder).filePath(QStringLiteral("Other_2026-03-10_093000_daily.mdb.part"));
    for (const QString& p : {restoring, restoring + QStringLiteral("-journal"), otherShop}) {
        QFile f(p);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }

    // The next backup removes them, but not a part file another copy of this program is writing.
    bool liveKept = false;
    Backups::copy(
        s.path(), QDir(folder).filePath(QStringLiteral("BookDB_2026-03-10_100000_manual.mdb")),
        [&](qint64, qint64) {
            if (!liveKept) {
                Backups::tidy(s.path());
                liveKept = QFile::exists(QDir(folder).filePath(QStringLiteral("BookDB_2026-03-10_100000_manual.mdb.part")));
            }
            return true;
        },
        1);
    QVERIFY(liveKept);
    Backups::take(s.path(), Backups::Kind::Closing);
    const QStringList left = QDir(folder).entryList({QStringLiteral("*.part*")}, QDir::Files | QDir::Hidden);
    QCOMPARE(left, QStringList{QFileInfo(otherShop).fileName()});
}

void TestBackupSafety::restoreTakesAnySoundCopy()
{
    TestShop s;
    s.addGuest(QStringLiteral("G1"), QStringLiteral("王小明"), 100);
    // A copy brought on a stick to a shop that never made one: its folder of copies is not there yet.
    QTemporaryDir stick;
    const QString copy = Backups::take(s.path(), Backups::Kind::Manual, stick.path());
    QVERIFY(!QFileInfo::exists(Backups::folderFor(s.path())));
    {
        sqlite3* raw = nullptr;
        QCOMPARE(sqlite3_open(copy.toUtf8().constData(), &raw), SQLITE_OK);
        QCOMPARE(sqlite3_exec(raw, "PRAGMA page_size = 8192; VACUUM;", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(raw);
    }
    s.db().exec(QStringLiteral("UPDATE Guest SET Leave_Mon = 7 WHERE GuestCode = 'G1'"));
    const QString kept = Backups::restore(s.db(), copy);
    QCOMPARE(s.scalar(QStringLiteral("SELECT Leave_Mon FROM Guest WHERE GuestCode = 'G1'")).toLongLong(), 100);
    QCOMPARE(s.scalar(QStringLiteral("PRAGMA page_size")).toLongLong(), 4096); // the shop's own
    QCOMPARE(s.scalar(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
    QVERIFY(QFileInfo::exists(kept));
    QCOMPARE(QDir(Backups::folderFor(s.path())).entryList({QStringLiteral("*.part*")}), QStringList{});

    // A damaged copy: refused in Chinese before anything is kept or changed.
    {
        QFile f(copy);
        QVERIFY(f.open(QIODevice::ReadWrite));
        f.seek(8192 + 8);
        f.write(QByteArray(4000, '\x5a'));
    }
    const int copies = int(Backups::list(Backups::folderFor(s.path())).size());
    s.db().exec(QStringLiteral("UPDATE Guest SET Leave_Mon = 9 WHERE GuestCode = 'G1'"));
    try {
        Backups::restore(s.db(), copy);
        QFAIL("a damaged copy was restored");
    } catch (const DbError& e) {
        QVERIFY2(e.text().startsWith(QStringLiteral("備份檔 ")) && e.text().contains(QStringLiteral("已經損壞")),
                 qPrintable(e.text()));
    }
    QCOMPARE(s.scalar(QStringLiteral("SELECT Leave_Mon FROM Guest WHERE GuestCode = 'G1'")).toLongLong(), 9);
    QCOMPARE(int(Backups::list(Backups::folderFor(s.path())).size()), copies);
}

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--copy") == 0) {
        QCoreApplication app(argc, argv);
        return copyUntilKilled(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    QApplication app(argc, argv);
    TestBackupSafety t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_backup_safety.moc"
