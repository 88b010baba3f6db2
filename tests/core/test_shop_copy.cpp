// Moving a shop between a file and a server: the demo shop copied to an empty server database
// and back into a new file keeps every table row for row, its counters go on after the copied
// keys, and the check of the shop reads the same on both; a copy onto something that is not
// empty writes nothing.
#include "core/ShopCheck.h"
#include "core/ShopCopy.h"
#include "db/Database.h"
#include "db/Schema.h"
#include "demo/DemoShop.h"
#include "support/TestShop.h"

#include <QTemporaryDir>
#include <QTest>

class TestShopCopy : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void fileToServerAndBack();
    void refusesATargetInUse();
    void olderFileWithoutAddedColumn();
};

void TestShopCopy::initTestCase()
{
    if (testServer().isEmpty())
        QSKIP("needs the test server");
}

void TestShopCopy::fileToServerAndBack()
{
    Clock::set(QDateTime(QDate(2026, 3, 10), QTime(10, 0)));
    QTemporaryDir dir;
    const QString file = dir.filePath("shop.mdb"), back = dir.filePath("back.mdb");
    DemoShop::create(file, DemoShop::demo());
    // Text that the copy's stream must carry as it is: separators, a backslash, its own null mark.
    Schema::openShop(file)->exec("UPDATE Guest SET PS = :ps WHERE NO = (SELECT MIN(NO) FROM Guest)",
                                 {{"ps", QString("a\tb\nc\\d\re \\N 中")}});
    const QString server = newServerDatabase();
    qint64 lastDone = -1, total = -1;
    ShopCopy::copy(file, server, [&](qint64 done, qint64 all) {
        QVERIFY(done > lastDone);
        lastDone = done;
        total = all;
    });
    QCOMPARE(lastDone, total);
    ShopCopy::copy(server, back);

    std::map<QString, QString> sums[3];
    QString checks[3];
    int i = 0;
    for (const QString& shop : {file, server, back}) {
        std::unique_ptr<Database> db = Schema::openShop(shop);
        sums[i] = ShopCopy::checksums(*db);
        ShopCheck::Report report = ShopCheck::run(*db);
        report.findings.erase(std::remove_if(report.findings.begin(), report.findings.end(),
                                             [](const ShopCheck::Finding& f) { return f.title.contains("完整性"); }),
                              report.findings.end());
        report.milliseconds = 0;
        checks[i++] = report.text();
    }
    QVERIFY(sums[0].at("Rent_Back").section(' ', 0, 0).toInt() > 0);
    for (const auto& [table, sum] : sums[0]) {
        QCOMPARE(sums[1].at(table), sum);
        QCOMPARE(sums[2].at(table), sum);
    }
    QCOMPARE(checks[1], checks[0]);
    QCOMPARE(checks[2], checks[0]);

    // New rows on the server take keys after the copied ones.
    std::unique_ptr<Database> db = Schema::openShop(server);
    const qint64 before = db->scalar("SELECT MAX(idno) FROM Rent_Back").toLongLong();
    db->exec("INSERT INTO Rent_Back (Guest_CODE, Book_Code) VALUES ('A001', 'x')");
    QCOMPARE(db->lastInsertId(), before + 1);
    const qint64 classes = db->scalar("SELECT MAX(rowid) FROM ClassBook").toLongLong();
    db->exec("INSERT INTO ClassBook (ClassNum, ClassName) VALUES (77, '新類')");
    QCOMPARE(db->lastInsertId(), classes + 1);
    db.reset();
    dropServerDatabase(server);
    Clock::reset();
}

void TestShopCopy::refusesATargetInUse()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("shop.mdb"), other = dir.filePath("other.mdb");
    Schema::openShop(file).reset();
    Schema::openShop(other).reset();
    const QString server = newServerDatabase();
    ShopCopy::copy(file, server);
    const QString sum = ShopCopy::checksums(*Schema::openShop(server)).at("Guest");
    QVERIFY_THROWS_EXCEPTION(DbError, ShopCopy::copy(other, server)); // the server database holds a shop
    QVERIFY_THROWS_EXCEPTION(DbError, ShopCopy::copy(server, other)); // the file exists
    QCOMPARE(ShopCopy::checksums(*Schema::openShop(server)).at("Guest"), sum);
    const QString empty = newServerDatabase();
    QVERIFY_THROWS_EXCEPTION(DbError, ShopCopy::copy(dir.filePath("none.mdb"), empty));
    dropServerDatabase(empty);
    dropServerDatabase(server);
}

// A file of an older version lacks the columns added since: they are left to their defaults, and
// never filled with their own names (the file's engine reads an unknown quoted name as a text).
void TestShopCopy::olderFileWithoutAddedColumn()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("old.mdb");
    {
        std::unique_ptr<Database> db = Schema::openShop(file);
        db->exec("INSERT INTO WorkClass (WorkOver, ShiftStart) VALUES ('6475', '2026-03-10 08:00:00')");
        db->execScript("ALTER TABLE WorkClass DROP COLUMN ShiftStart");
    }
    const QString server = newServerDatabase();
    ShopCopy::copy(file, server);
    std::unique_ptr<Database> db = Schema::openShop(server);
    QCOMPARE(db->scalar("SELECT COUNT(*) FROM WorkClass WHERE WorkOver = '6475' AND ShiftStart IS NULL").toInt(), 1);
    db.reset();
    dropServerDatabase(server);
}

QTEST_GUILESS_MAIN(TestShopCopy)
#include "test_shop_copy.moc"
