// One shop file, one program, whatever name reaches the file: real processes (this
// test binary started again) start on the shop as the program does, through the
// file's own name, a hard link and a symbolic link. A second one is refused with who
// holds the file and leaves the first one's pending rentals alone; a lock left by a
// program that is gone is taken over, one naming another computer only after the
// clerk agrees; a read-only shop file is refused before anything is written.
#include "app/ShopLock.h"
#include "desk/DeskSession.h"
#include "support/TestShop.h"

#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

// The program's start-up on `path`: the lock first, then the shop and the desk (whose start removes
// pending rentals it finds). Exit status 3 when the lock was refused, its message on stdout.
int startLikeTheProgram(const QString& path, bool rent)
{
    PromptRecorder prompts;
    ShopLock lock(path);
    if (lock.tryLock() != ShopLock::Result::Locked) {
        std::fputs(lock.message().toUtf8().constData(), stdout);
        return 3;
    }
    {
        TCustomerData data(path);
        TDMMain dm;
        Tcommand cmd;
        DeskSession desk(data.dADOConnection1());
        if (rent) { // a visit at the desk with a rental scanned, not yet settled
            desk.SubmitInput(QStringLiteral("G1"));
            desk.SubmitInput(QStringLiteral("B1"));
        }
        std::puts("ready");
        std::fflush(stdout);
        char line[64];
        while (rent && std::fgets(line, sizeof line, stdin)) {
        }
    }
    return 0;
}

qint64 pendingRentals(const QString& path)
{
    Database db(path, Database::Open::ReadOnly);
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM Rent_Back WHERE Bstate = 'Ret'")).toLongLong();
}

QByteArray contentOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct Run {
    int status;
    QString said;
};

// A second program's start-up, to its end.
Run secondStart(const QString& path)
{
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--start"), path});
    p.closeWriteChannel();
    if (!p.waitForFinished(60000))
        return {-1, QStringLiteral("timed out")};
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput())};
}

} // namespace

class TestShopLock : public QObject {
    Q_OBJECT

private slots:
    void secondProgramThroughAnyNameIsRefused();
    void lockOfAGoneProgramIsTakenOver_data();
    void lockOfAGoneProgramIsTakenOver();
    void readOnlyShopIsRefused();
};

void TestShopLock::secondProgramThroughAnyNameIsRefused()
{
    QTemporaryDir dir, other;
    const QString shop = dir.filePath(QStringLiteral("BookDB.mdb"));
    {
        TestShop s; // a shop with a customer and a book, made elsewhere and copied in
        s.addGuest(QStringLiteral("G1"), QStringLiteral("王小明"), 100);
        s.addBook(QStringLiteral("B1"), QStringLiteral("書一"), 1);
        s.db().execScript(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE);"));
        QVERIFY(QFile::copy(s.path(), shop));
    }
    const QString hardLink = other.filePath(QStringLiteral("分店.mdb"));
    const QString symLink = dir.filePath(QStringLiteral("捷徑.mdb"));
    QCOMPARE(::link(QFile::encodeName(shop).constData(), QFile::encodeName(hardLink).constData()), 0);
    QVERIFY(QFile::link(shop, symLink));

    QProcess first;
    first.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--start"), shop, QStringLiteral("--rent")});
    QVERIFY(first.waitForStarted());
    QByteArray said;
    QTRY_VERIFY_WITH_TIMEOUT((said += first.readAllStandardOutput()).contains("ready"), 30000);
    QCOMPARE(pendingRentals(shop), 1);

    // Through every name, and with the lock file deleted under the running program.
    const QString relative = QDir::current().relativeFilePath(shop);
    for (const QString& name : {hardLink, symLink, relative, shop + QStringLiteral(".lock")}) {
        const bool deleteLockFile = name.endsWith(QStringLiteral(".lock"));
        if (deleteLockFile)
            QVERIFY(QFile::remove(name));
        const Run second = secondStart(deleteLockFile ? shop : name);
        QVERIFY2(second.status == 3, qPrintable(name + QStringLiteral(": ") + second.said));
        QVERIFY2(second.said.contains(QStringLiteral("這個程式將結束，資料檔沒有任何變動")), qPrintable(second.said));
        if (!deleteLockFile && name != hardLink) { // the holder is named: computer, process, since when
            QVERIFY2(second.said.contains(QSysInfo::machineHostName()), qPrintable(second.said));
            QVERIFY2(second.said.contains(QStringLiteral("程式編號：%1").arg(first.processId())), qPrintable(second.said));
            QVERIFY2(second.said.contains(QStringLiteral("開始使用：2")), qPrintable(second.said));
        }
        QCOMPARE(pendingRentals(shop), 1); // the first one's visit is intact
        QVERIFY(!QFile::exists(hardLink + QStringLiteral("-wal"))); // the refused one never opened the file
    }

    first.closeWriteChannel();
    QVERIFY(first.waitForFinished(30000));
    QCOMPARE(first.exitCode(), 0);
    QVERIFY(!QFile::exists(shop + QStringLiteral(".lock")));
    // Once the first has ended, the file opens through the hard link; that start clears the pending rental.
    const Run after = secondStart(hardLink);
    QVERIFY2(after.status == 0, qPrintable(after.said));
    QCOMPARE(pendingRentals(shop), 0);
}

void TestShopLock::lockOfAGoneProgramIsTakenOver_data()
{
    QTest::addColumn<QString>("left");   // the lock file's content; "dir" makes it a folder
    QTest::addColumn<bool>("readOnly");  // the lock file is read-only
    QTest::addColumn<int>("answer");     // -1: no question; 0 or 1: the question asked, answered no or yes
    QTest::addColumn<int>("result");
    const QString host = QSysInfo::machineHostName();
    const auto lockText = [](const QString& h, qint64 pid) {
        return QStringLiteral("bookrental lock\nhost=%1\npid=%2\nsince=2026-03-09T08:00:00\nfile=/x/BookDB.mdb\nid=1:2\n")
            .arg(h)
            .arg(pid);
    };
    const int locked = int(ShopLock::Result::Locked);
    QTest::newRow("a killed program of this computer") << lockText(host, 999999999) << false << -1 << locked;
    // The process id now belongs to another program (here: the first process of the system).
    QTest::newRow("a live process working something else") << lockText(host, 1) << false << -1 << locked;
    QTest::newRow("read-only, of a killed program") << lockText(host, 999999999) << true << -1 << locked;
    QTest::newRow("not a lock file at all") << QStringLiteral("garbage") << false << -1 << locked;
    QTest::newRow("another computer, the clerk takes over") << lockText(QStringLiteral("櫃台二號"), 42) << false << 1
                                                            << locked;
    QTest::newRow("another computer, the clerk declines") << lockText(QStringLiteral("櫃台二號"), 42) << false << 0
                                                          << int(ShopLock::Result::Declined);
    QTest::newRow("a folder in its place") << QStringLiteral("dir") << false << -1 << int(ShopLock::Result::Failed);
}

void TestShopLock::lockOfAGoneProgramIsTakenOver()
{
    QFETCH(QString, left);
    QFETCH(bool, readOnly);
    QFETCH(int, answer);
    QFETCH(int, result);
    QTemporaryDir dir;
    const QString shop = dir.filePath(QStringLiteral("BookDB.mdb"));
    const QString lockFile = shop + QStringLiteral(".lock");
    if (left == QLatin1String("dir")) {
        QVERIFY(QDir().mkpath(lockFile));
    } else {
        QFile f(lockFile);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(left.toUtf8());
        f.close();
        if (readOnly)
            QVERIFY(f.setPermissions(QFileDevice::ReadOwner));
    }
    const QByteArray before = left == QLatin1String("dir") ? QByteArray() : contentOf(lockFile);

    QStringList asked;
    ShopLock lock(shop);
    const ShopLock::Result r = lock.tryLock([&](const QString& question) {
        asked << question;
        return answer == 1;
    });
    QCOMPARE(int(r), result);
    QCOMPARE(asked.size(), answer < 0 ? 0 : 1);
    if (answer >= 0) { // the question says who and what happens if that computer still works
        QVERIFY(asked.front().contains(QStringLiteral("櫃台二號")));
        QVERIFY(asked.front().contains(QStringLiteral("損壞資料")));
    }
    if (r == ShopLock::Result::Locked) {
        ShopLock::Holder h;
        QVERIFY(ShopLock::readHolder(lockFile, &h));
        QCOMPARE(h.pid, QCoreApplication::applicationPid());
        QCOMPARE(h.host, QSysInfo::machineHostName());
        lock.unlock();
        QVERIFY(!QFile::exists(lockFile));
    } else {
        // Refused: the shop file it made is gone again, the lock file as it was, and the clerk is told what to do.
        QVERIFY(!QFile::exists(shop));
        QVERIFY(!lock.message().isEmpty());
        if (left == QLatin1String("dir"))
            QVERIFY(lock.message().contains(QStringLiteral("移走或改名")));
        else
            QCOMPARE(contentOf(lockFile), before);
    }
}

void TestShopLock::readOnlyShopIsRefused()
{
    QTemporaryDir dir;
    const QString shop = dir.filePath(QStringLiteral("BookDB.mdb"));
    {
        TestShop s;
        s.db().execScript(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE);"));
        QVERIFY(QFile::copy(s.path(), shop));
    }
    QVERIFY(QFile::setPermissions(shop, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    const QByteArray before = contentOf(shop);
    const Run start = secondStart(shop);
    QCOMPARE(start.status, 3);
    QVERIFY2(start.said.contains(QStringLiteral("資料檔是唯讀的")), qPrintable(start.said));
    QVERIFY(start.said.contains(QDir::toNativeSeparators(shop)));
    QVERIFY(start.said.contains(QStringLiteral("chmod u+w"))); // what to do
    // Nothing beside it, nothing in it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("BookDB.mdb")});
    QCOMPARE(contentOf(shop), before);
}

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "--start") == 0) {
        QCoreApplication app(argc, argv);
        return startLikeTheProgram(QString::fromLocal8Bit(argv[2]), argc > 3 && std::strcmp(argv[3], "--rent") == 0);
    }
    QCoreApplication app(argc, argv);
    TestShopLock t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_shop_lock.moc"
