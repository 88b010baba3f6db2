// One shop file, one program: a second program on the same file is refused while
// the first runs, and takes the file once the first has ended or crashed. The
// first program is a real second process (this test binary, holding the lock).
#include "app/ShopLock.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {
const char* const kHoldEnv = "BOOKRENTAL_TEST_HOLD_LOCK";
}

class TestShopLock : public QObject {
    Q_OBJECT

private slots:
    void holdLock();
    void secondProgramIsRefused_data();
    void secondProgramIsRefused();
};

// Run in the other process only: holds the lock until its input is closed.
void TestShopLock::holdLock()
{
    const QString path = qEnvironmentVariable(kHoldEnv);
    if (path.isEmpty())
        QSKIP("the first program's part, run by secondProgramIsRefused");
    ShopLock lock(path);
    QCOMPARE(lock.tryLock(), ShopLock::Result::Locked);
    std::puts("locked");
    std::fflush(stdout);
    char line[64];
    while (std::fgets(line, sizeof line, stdin)) {
    }
}

void TestShopLock::secondProgramIsRefused_data()
{
    QTest::addColumn<bool>("crash");
    QTest::newRow("the first program ends") << false;
    QTest::newRow("the first program crashes") << true;
}

void TestShopLock::secondProgramIsRefused()
{
    QFETCH(bool, crash);
    QTemporaryDir dir;
    const QString shop = dir.filePath(QStringLiteral("BookDB.mdb"));
    QProcess first;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kHoldEnv), shop);
    first.setProcessEnvironment(env);
    first.start(QCoreApplication::applicationFilePath(), {QStringLiteral("holdLock")});
    QVERIFY(first.waitForStarted());
    QByteArray said;
    QTRY_VERIFY_WITH_TIMEOUT((said += first.readAllStandardOutput()).contains("locked"), 20000);
    QVERIFY(QFile::exists(shop + QStringLiteral(".lock")));

    ShopLock second(shop);
    QCOMPARE(second.tryLock(), ShopLock::Result::InUse);
    QVERIFY(second.message(ShopLock::Result::InUse).contains(QDir::toNativeSeparators(shop)));
    QVERIFY(!QFile::exists(shop)); // the refused program has not touched the shop file

    if (crash) {
        first.kill(); // the lock file stays behind, naming a process that no longer runs
    } else {
        first.closeWriteChannel();
    }
    QVERIFY(first.waitForFinished());
    QCOMPARE(QFile::exists(shop + QStringLiteral(".lock")), crash);
    QCOMPARE(second.tryLock(), ShopLock::Result::Locked);
}

QTEST_GUILESS_MAIN(TestShopLock)
#include "test_shop_lock.moc"
