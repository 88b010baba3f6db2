// The shop file: every table and column, values that do not fit refused with
// the column named, case-insensitive text, defaults, starter rows, and how an
// existing, foreign or locked file is treated.
#include "db/PgConnection.h"
#include "db/Schema.h"
#include "support/TestShop.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

namespace {

// Reads the whole file; a file that cannot be opened, a missing one included, gives an empty
// array, so a before-and-after comparison still works.
QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestSchema : public QObject {
    Q_OBJECT
private slots:
    void everyTableAndColumn();
    void valuesThatDoNotFit_data();
    void valuesThatDoNotFit();
    void textComparesWithoutCase();
    void defaults();
    void starterRows();
    void reopeningChangesNothing();
    void reopeningAddsMissingIndexes();
    void serverShopWithTableChecksTakesColumnTypes();
    void foreignFilesAreRefusedAndUntouched_data();
    void foreignFilesAreRefusedAndUntouched();
    void lockedFileIsRefused();
};

void TestSchema::everyTableAndColumn()
{
    TestShop shop;
    // missing() lists what the schema expects but the database lacks, and a new shop must lack
    // nothing.
    QVERIFY(Schema::missing(shop.db()).isEmpty());
    // A few names as the statements spell them, in other letter cases.
    QCOMPARE(shop.scalar("SELECT COUNT(*) FROM bookdetail WHERE brrow_total = 0 AND retnum = 0").toInt(), 0);
    // The count is 1 only because the starter guest A001 matches 'a001' despite the other letter
    // case in both column and value.
    QCOMPARE(shop.scalar("SELECT COUNT(GuestCODE) FROM Guest WHERE guestcode = 'a001'").toInt(), 1);
    const QStringList tables = {"Guest",   "BookDetail",  "Rent_Back", "GuestCost", "DayCost",   "WorkClass", "Worker",
                                "ClassBook", "BookCost", "CustBookDay", "PayMoney", "SubBook", "GuestClassNum"};
    for (const QString& t : tables)
        QVERIFY2(Schema::table(t), qPrintable(t));
    // Every name is found and the sizes agree, so Schema knows no table beyond these 13.
    QCOMPARE(int(Schema::tables().size()), tables.size());
}

void TestSchema::valuesThatDoNotFit_data()
{
    // A refused value is told by the field's caption and what the field holds; the engine's
    // own text (naming Table.Column) follows for the record.
    const QString i16 = "必須是 -32768 至 32767 的整數，這個值無法存入。";
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("column"); // empty: the value fits
    QTest::addColumn<QString>("refusal");
    // A limit is tried one past it and, for some columns, at the limit itself: 21 characters is
    // refused, 20 is stored.
    QTest::newRow("customer code of 21") << "INSERT INTO Guest (GuestCode) VALUES ('" + QString(21, 'x') + "')"
                                         << "Guest.GuestCode"
                                         << "「客戶編號」不可超過 20 個字，這個值無法存入。";
    QTest::newRow("customer code of 20") << "INSERT INTO Guest (GuestCode) VALUES ('" + QString(20, 'x') + "')"
                                         << ""
                                         << "";
    // A001 is a starter row and the key ignores case, so 'a001' is a duplicate.
    QTest::newRow("customer code twice") << "INSERT INTO Guest (GuestCode) VALUES ('a001')"
                                         << "Guest.GuestCode"
                                         << "「客戶編號」已有相同的資料，不可重複。";
    QTest::newRow("loan customer of 11") << "INSERT INTO Rent_Back (Guest_CODE) VALUES ('" + QString(11, 'x') + "')"
                                         << "Rent_Back.Guest_CODE"
                                         << "「客戶編號」不可超過 10 個字，這個值無法存入。";
    // Length counts characters, not UTF-8 bytes: 40 of these characters take 120 bytes yet fit.
    QTest::newRow("title of 41 Chinese") << "INSERT INTO BookDetail (Code, Name) VALUES ('c', '" +
                                                QString(41, QChar(u'書')) + "')"
                                         << "BookDetail.Name"
                                         << "「書名」不可超過 40 個字，這個值無法存入。";
    QTest::newRow("title of 40 Chinese") << "INSERT INTO BookDetail (Code, Name) VALUES ('c', '" +
                                                QString(40, QChar(u'書')) + "')"
                                         << ""
                                         << "";
    // 32768 is one past the 16-bit maximum of 32767.
    QTest::newRow("piece 32768") << "INSERT INTO Rent_Back (piece) VALUES (32768)"
                                 << "Rent_Back.piece"
                                 << "「租金」" + i16;
    QTest::newRow("piece 32767") << "INSERT INTO Rent_Back (piece) VALUES (32767)"
                                 << ""
                                 << "";
    QTest::newRow("cost -32769") << "INSERT INTO GuestCost (Cost) VALUES (-32769)"
                                 << "GuestCost.Cost"
                                 << "「金額」" + i16;
    // A value that is not whole, or is text, gets the same refusal as a number out of range.
    QTest::newRow("piece not whole") << "INSERT INTO GuestCost (piece) VALUES (1.5)"
                                     << "GuestCost.piece"
                                     << "「點數」" + i16;
    QTest::newRow("piece as text") << "INSERT INTO GuestCost (piece) VALUES ('abc')"
                                   << "GuestCost.piece"
                                   << "「點數」" + i16;
    QTest::newRow("scheme from 40000") << "INSERT INTO PayMoney (PayStart) VALUES (40000)"
                                       << "PayMoney.PayStart"
                                       << "「金額範圍(起)」" + i16;
    // An UPDATE is checked as well; the starter guest gives it a row to refuse.
    QTest::newRow("rentals 99999999999") << "UPDATE Guest SET RentNo = 99999999999"
                                         << "Guest.RentNo"
                                         << "「外借次數」" + i16;
    // Tot_Cost takes 32-bit values: 2^31 = 2147483648 is one too many, while -2^31 is the lowest
    // that fits.
    QTest::newRow("long 2^31") << "INSERT INTO Guest (GuestCode, Tot_Cost) VALUES ('g', 2147483648)"
                               << "Guest.Tot_Cost"
                               << "「花費累計」必須是 -2147483648 至 2147483647 的整數，這個值無法存入。";
    QTest::newRow("long -2^31") << "INSERT INTO Guest (GuestCode, Tot_Cost) VALUES ('g', -2147483648)"
                                << ""
                                << "";
    QTest::newRow("date as a word") << "INSERT INTO Rent_Back (RDate) VALUES ('yesterday')"
                                    << "Rent_Back.RDate"
                                    << "「租借日」必須是 YYYY-MM-DD HH:MM:SS 的日期時間，這個值無法存入。";
    QTest::newRow("yes/no of 2") << "INSERT INTO Rent_Back (flgRet) VALUES (2)"
                                 << "Rent_Back.flgRet"
                                 << "「已還」必須是 0 或 1，這個值無法存入。";
    // An explicit NULL is refused as blank rather than replaced by the column's default.
    QTest::newRow("yes/no empty") << "INSERT INTO BookDetail (Code, nullify) VALUES ('c', NULL)"
                                  << "BookDetail.nullify"
                                  << "「報廢」不可空白。";
    // Mode holds at most two characters, so the three-letter 'DRX' is refused by its length.
    QTest::newRow("mode of 3") << "INSERT INTO GuestCost (Mode) VALUES ('DRX')"
                               << "GuestCost.Mode"
                               << "「類別」不可超過 2 個字，這個值無法存入。";
}

void TestSchema::valuesThatDoNotFit()
{
    QFETCH(QString, sql);
    QFETCH(QString, column);
    QFETCH(QString, refusal);
    // The server reads a value into the column's type before any check: it rounds 1.5, takes
    // "yesterday" for a date, and refuses "abc" without naming the column.
    const QByteArray tag = QTest::currentDataTag();
    // A non-empty testServer() means the shop is on the server; these three rows are checked only
    // against the file engine.
    if (!testServer().isEmpty() && (tag == "piece not whole" || tag == "piece as text" || tag == "date as a word"))
        QSKIP("the server reads such a value in its own way");
    TestShop shop;
    try {
        // Reaching the next line means the value was stored, which is right only for rows with an
        // empty column; a refusal must match the first line exactly and name Table.Column on the
        // second.
        shop.db().exec(sql);
        QVERIFY2(column.isEmpty(), "the value was stored");
    } catch (const DbError& e) {
        QVERIFY2(!column.isEmpty(), qPrintable(e.text()));
        // QStringList::value gives an empty string for a missing line, so a one-line message fails
        // the comparison instead of reading out of range.
        const QStringList lines = e.text().split('\n');
        QCOMPARE(lines.value(0), refusal);
        QVERIFY2(lines.value(1).contains(column), qPrintable(e.text()));
    }
}

void TestSchema::textComparesWithoutCase()
{
    TestShop shop;
    shop.addGuest("ab01", "王小明");
    // Both = and LIKE ignore case on this text column.
    QCOMPARE(shop.count("Guest", "GuestCode = 'AB01'"), 1);
    QCOMPARE(shop.count("Guest", "GuestCode LIKE 'Ab%'"), 1);
    // The unique key also ignores case, so the same code in capitals is refused.
    QVERIFY_THROWS_EXCEPTION(DbError, shop.addGuest("AB01", "另一人")); // the key is unique without regard to case
    shop.addBook("x-1", "書", 1);
    QVERIFY_THROWS_EXCEPTION(DbError, shop.addBook("X-1", "書", 1));
}

void TestSchema::defaults()
{
    TestShop shop;
    shop.db().exec("INSERT INTO BookDetail (Code) VALUES ('b')");
    // The result is '0,0,0,0' only if all four defaults are 0; a NULL in any of them would make
    // the whole concatenation NULL.
    QCOMPARE(shop.scalar("SELECT RetNum || ',' || Brrow_Total || ',' || Sub_Day || ',' || nullify FROM BookDetail")
                 .toString(),
             QStringLiteral("0,0,0,0"));
    shop.db().exec("INSERT INTO Guest (GuestCode) VALUES ('g')");
    QCOMPARE(shop.scalar("SELECT Leave_Mon + Tot_Cost + RentNo + Pay_Num + pwdUse + IsClose FROM Guest "
                         "WHERE GuestCode = 'g'")
                 .toInt(),
             0);
    // Last_Rent has no default and stays NULL.
    QVERIFY(shop.scalar("SELECT Last_Rent FROM Guest WHERE GuestCode = 'g'").isNull());
}

void TestSchema::starterRows()
{
    TestShop shop;
    QCOMPARE(shop.count("Guest", "GuestCode = 'A001'"), 1);
    QVERIFY(shop.cmd->KeyExists("Worker", "CODE", "6475"));
    QCOMPARE(shop.scalar("SELECT Name FROM Worker WHERE CODE = '6475'").toString(), QStringLiteral("程 小九"));
    QCOMPARE(shop.scalar("SELECT group_concat(ClassName, ',') FROM (SELECT ClassName FROM ClassBook "
                         "ORDER BY ClassNum)")
                 .toString(),
             QStringLiteral("漫畫,小說,雜誌,CD,其它"));
    // For categories 1 and 2, every count from 1 to 99 must fall in exactly one
    // RetBookStart..RetBookEnd range, so the ranges cover 1 to 99 with no gap and no overlap.
    for (int category : {1, 2})
        for (int n = 1; n <= 99; ++n)
            QVERIFY(shop.count("CustBookDay", "ClassNum = :c AND RetBookStart <= :n AND RetBookEnd >= :n",
                               {{"c", category}, {"n", n}})
                    == 1);
    QVERIFY(shop.count("PayMoney") >= 2);
}

void TestSchema::reopeningChangesNothing()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("BookDB.mdb");
    Schema::Opened how;
    // reset() closes the returned database at once, so the file is complete on disk before its
    // bytes are read.
    Schema::openShop(path, &how).reset();
    QCOMPARE(how, Schema::Opened::Created);
    const QByteArray before = bytesOf(path);
    Schema::openShop(path, &how).reset();
    QCOMPARE(how, Schema::Opened::Existing);
    // Equal bytes mean reopening wrote nothing at all, not even an unchanged header.
    QCOMPARE(bytesOf(path), before);
}

void TestSchema::reopeningAddsMissingIndexes()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("BookDB.mdb");
    // Counts the indexes whose names match 'ix_%', the ones the schema makes.
    const QString count =
        QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name LIKE 'ix_%'");
    int all = 0;
    {
        auto db = Schema::openShop(path);
        all = db->scalar(count).toInt();
        QVERIFY(all > 0);
        // A file from before these indexes were added, with the narrower one the last replaced.
        db->execScript("DROP INDEX ix_Rent_Back_open; DROP INDEX ix_Guest_Name; DROP INDEX ix_Rent_Back_RDate_codes; "
                       "CREATE INDEX ix_Rent_Back_RDate ON Rent_Back (RDate);");
    }
    // Reopening must make the three dropped indexes again and remove the narrower
    // ix_Rent_Back_RDate, so the count comes back to its first value.
    auto db = Schema::openShop(path);
    QCOMPARE(db->scalar(count).toInt(), all);
    QCOMPARE(db->scalar("SELECT count(*) FROM sqlite_master WHERE name = 'ix_Rent_Back_RDate'").toInt(), 0);
}

// A server shop made when the bounds of its columns were the tables' checks: opened, each bounded
// column takes its own type, its rows stay, and a value out of bounds is still told by the column.
void TestSchema::serverShopWithTableChecksTakesColumnTypes()
{
    if (testServer().isEmpty())
        QSKIP("the server's own layout");
    const QString uri = newServerDatabase();
    // Counts the check constraints (contype 'c') on the Guest table.
    const auto checks = [](Database& db) {
        return db.scalar("SELECT count(*) FROM pg_constraint WHERE contype = 'c' AND conrelid = '\"Guest\"'::regclass")
            .toInt();
    };
    {
        auto db = Schema::openShop(uri);
        // A newly made shop puts no table checks on Guest.
        QCOMPARE(checks(*db), 0);
        db->exec("INSERT INTO Guest (GuestCode, RentNo) VALUES ('g1', 7)");
        // Turns Guest back into the older layout: plain column types with named table checks in
        // place of the column domains.
        db->server()->script(R"(
            ALTER TABLE "Guest" ALTER COLUMN "GuestCode" TYPE citext, ALTER COLUMN "RentNo" TYPE bigint,
              ADD CONSTRAINT "Guest.GuestCode" CHECK (length("GuestCode") <= 20),
              ADD CONSTRAINT "Guest.RentNo" CHECK ("RentNo" BETWEEN -32768 AND 32767);
            DROP DOMAIN "Guest.GuestCode"; DROP DOMAIN "Guest.RentNo";)");
        QCOMPARE(checks(*db), 2);
    }
    {
        auto db = Schema::openShop(uri);
        // After reopening, the table checks are gone and each of the two columns takes the domain
        // named Table.Column.
        QCOMPARE(checks(*db), 0);
        QCOMPARE(db->scalar("SELECT string_agg(domain_name, ',' ORDER BY column_name) FROM information_schema.columns "
                            "WHERE table_name = 'Guest' AND column_name IN ('GuestCode', 'RentNo')")
                     .toString(),
                 QStringLiteral("Guest.GuestCode,Guest.RentNo"));
        // The row is kept, and 'G1' finds 'g1' because GuestCode compares without case.
        QCOMPARE(db->scalar("SELECT RentNo FROM Guest WHERE GuestCode = 'G1'").toInt(), 7);
        for (const auto& [sql, refusal] :
             {std::pair{QStringLiteral("INSERT INTO Guest (GuestCode) VALUES ('%1')").arg(QString(21, 'x')),
                        QStringLiteral("「客戶編號」不可超過 20 個字，這個值無法存入。")},
              std::pair{QStringLiteral("UPDATE Guest SET RentNo = 40000"),
                        QStringLiteral("「外借次數」必須是 -32768 至 32767 的整數，這個值無法存入。")}}) {
            try {
                db->exec(sql);
                QFAIL("the value was stored");
            } catch (const DbError& e) {
                // Only the first line is compared, since the engine's text follows it.
                QCOMPARE(e.text().section('\n', 0, 0), refusal);
            }
        }
    }
    // A shop already brought up to date opens again without error.
    Schema::openShop(uri).reset();
    dropServerDatabase(uri);
}

void TestSchema::foreignFilesAreRefusedAndUntouched_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("says"); // in Chinese, beside the file's path
    QTest::newRow("text file") << "text"
                               << "這個檔案不是資料庫檔案";
    QTest::newRow("empty file") << "empty"
                                << "不是本系統的資料庫檔案";
    QTest::newRow("another database") << "sqlite"
                                      << "不是本系統的資料庫檔案";
    QTest::newRow("no such folder") << "folder"
                                    << "無法開啟資料庫檔案";
}

void TestSchema::foreignFilesAreRefusedAndUntouched()
{
    QFETCH(QString, kind);
    QFETCH(QString, says);
    QTemporaryDir dir;
    // For "folder" the path lies in a directory that is never made.
    const QString path = dir.filePath(kind == "folder" ? "gone/BookDB.mdb" : "BookDB.mdb");
    if (kind == "folder") {
    } else if (kind == "sqlite") {
        // A valid database of another kind, even with a table named Guest, so a matching table
        // name alone does not make a shop.
        Database other(path, Database::Open::CreateIfMissing);
        other.execScript("CREATE TABLE Guest (x); INSERT INTO Guest VALUES (1);");
    } else {
        QFile f(path);
        // Creates the file empty; only the "text" kind writes into it.
        f.open(QIODevice::WriteOnly);
        if (kind == "text")
            f.write("這不是資料庫\n");
    }
    // For a missing path this is empty, and it must stay so.
    const QByteArray before = bytesOf(path);
    try {
        Schema::openShop(path);
        QFAIL("a foreign file was opened");
    } catch (const DbError& e) {
        // The message must give both the path and the reason.
        QVERIFY2(e.text().contains(path) && e.text().contains(says), qPrintable(e.text()));
    }
    // A refused file keeps its bytes, and no -wal file is left beside it.
    QCOMPARE(bytesOf(path), before);
    QVERIFY(!QFile::exists(path + "-wal"));
}

void TestSchema::lockedFileIsRefused()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("BookDB.mdb");
    Schema::openShop(path).reset();
    sqlite3* holder = nullptr;
    // A second connection, outside Schema, that takes the file's lock.
    QCOMPARE(sqlite3_open(path.toUtf8().constData(), &holder), SQLITE_OK);
    // Exclusive locking mode together with BEGIN EXCLUSIVE keeps the lock until the rollback, so
    // openShop cannot get it.
    sqlite3_exec(holder, "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr);
    try {
        Schema::openShop(path);
        QFAIL("a locked file was opened");
    } catch (const DbError& e) {
        QVERIFY2(e.text().contains(path) && e.text().contains("正由另一個程式使用中"), qPrintable(e.text()));
    }
    // Lets go of the lock and closes the connection so the temporary directory can be removed.
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
}

QTEST_GUILESS_MAIN(TestSchema)
#include "test_schema.moc"
