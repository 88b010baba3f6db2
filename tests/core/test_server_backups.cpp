// Copies of a shop on a server are the server's own dumps, kept in the user's backups folder: one
// is listed with what it holds, restoring it brings the shop back to that moment after keeping the
// current state as one more dump, and a dump that is damaged or a file's copy is refused with the
// shop left as it was.
#include "core/Backups.h"
#include "db/Database.h"
#include "db/Schema.h"
#include "support/TestShop.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestServerBackups : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void dumpListAndRestore();
    void refusesWhatItCannotRestore();

private:
    QTemporaryDir m_home;
};

namespace {

qint64 customers(Database& db)
{
    return db.scalar("SELECT COUNT(*) FROM Guest WHERE GuestCode <> 'A001'").toLongLong();
}

void addCustomer(Database& db, const QString& code)
{
    db.exec("INSERT INTO Guest (GuestCode, Name) VALUES (:c, '客人')", {{"c", code}});
}

} // namespace

void TestServerBackups::initTestCase()
{
    if (testServer().isEmpty())
        QSKIP("needs the test server");
    // The copies of a server's shop go to the user's data folder: here, one of the test's own.
    qputenv("XDG_DATA_HOME", m_home.path().toUtf8());
}

void TestServerBackups::dumpListAndRestore()
{
    const QString uri = newServerDatabase();
    std::unique_ptr<Database> db = Schema::openShop(uri);
    addCustomer(*db, "C1");
    addCustomer(*db, "C2");
    db->exec("INSERT INTO GuestCost (CostDate, Guest_CODE, Mode, piece) VALUES ('2026-03-10 10:00:00', 'C1', 'DR', -30)");

    const QString folder = Backups::folderFor(db->path());
    QVERIFY(folder.startsWith(m_home.path()));
    const QString dump = Backups::take(db->path(), Backups::Kind::Manual);
    QVERIFY(dump.endsWith(".dump"));
    QCOMPARE(QFile::permissions(dump) & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
    const auto listed = Backups::list(folder);
    QCOMPARE(int(listed.size()), 1);
    QCOMPARE(listed.front().kind, Backups::Kind::Manual);
    QCOMPARE(Backups::integrity(dump), QString("ok"));
    // What it holds, kept beside it when it was taken, and read out of the dump itself without that.
    QVERIFY(QFile::exists(dump + ".summary"));
    for (int pass = 0; pass < 2; ++pass) {
        const Backups::Summary s = Backups::summarize(dump);
        QCOMPARE(s.error, QString());
        QCOMPARE(s.customers, 2);
        QCOMPARE(s.newestJournal, QString("2026-03-10 10:00:00 C1 DR -30"));
        QFile::remove(dump + ".summary");
    }

    // After the copy: one customer more, one fewer.
    addCustomer(*db, "C3");
    db->exec("DELETE FROM Guest WHERE GuestCode = 'C1'");
    const QString kept = Backups::restore(db->path(), dump);
    QCOMPARE(Backups::summarize(kept).customers, 2);
    QVERIFY(Backups::summarize(kept).error.isEmpty());
    db = Schema::openShop(uri);
    QCOMPARE(customers(*db), 2);
    QCOMPARE(db->scalar("SELECT COUNT(*) FROM Guest WHERE GuestCode IN ('C1', 'C2')").toInt(), 2);
    // The restored shop goes on as before: new keys after the restored ones, changes counted.
    const qint64 last = db->scalar("SELECT MAX(NO) FROM Guest").toLongLong();
    addCustomer(*db, "C4");
    QCOMPARE(db->lastInsertId(), last + 1);
    QCOMPARE(int(Backups::list(folder).size()), 2);
    db.reset();
    dropServerDatabase(uri);
}

void TestServerBackups::refusesWhatItCannotRestore()
{
    const QString uri = newServerDatabase();
    std::unique_ptr<Database> db = Schema::openShop(uri);
    addCustomer(*db, "C1");
    QTemporaryDir dir;
    const QString damaged = dir.filePath("shop_2026-03-10_100000_manual.dump");
    QFile f(damaged);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("PGDMP not really a dump");
    f.close();
    const QString file = dir.filePath("shop_2026-03-10_100000_manual.mdb");
    Schema::openShop(file).reset();
    for (const QString& backup : {damaged, file}) {
        try {
            Backups::restore(db->path(), backup);
            QFAIL("restored what cannot be restored");
        } catch (const DbError& e) {
            QVERIFY2(e.text().contains(backup.endsWith(".mdb") ? "只能從伺服器的備份" : "不能還原"), qPrintable(e.text()));
        }
    }
    QCOMPARE(customers(*db), 1);
    // Nor does a server's dump go into a file.
    QVERIFY_THROWS_EXCEPTION(DbError, Backups::restore(file, damaged));
    db.reset();
    dropServerDatabase(uri);
}

QTEST_GUILESS_MAIN(TestServerBackups)
#include "test_server_backups.moc"
