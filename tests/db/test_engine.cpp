// The engine layer: parameters, scrolling, dataset editing with its hooks,
// transactions, errors and the SQL functions that follow the clock.
#include "db/Clock.h"
#include "db/Database.h"
#include "db/Dataset.h"
#include "db/SlowWork.h"
#include "support/TestShop.h"

#include <QElapsedTimer>
#include <QTest>

#include <functional>

#include <sqlite3.h>

class TestEngine : public QObject {
    Q_OBJECT
private slots:
    void parametersOfEveryKind();
    void missingParameterIsAnError();
    void scrollingAndRecordNumbers();
    void hooksRunInOrder();
    void abortInBeforePostKeepsTheEdit();
    void deleteAndRefreshKeepPosition();
    void rollbackLeavesNothing();
    void writesSentAheadKeepTheTransactionWhole();
    void engineErrorCarriesItsText();
    void longStatementsBeat();
    void reopeningFollowsTheStatement();
    void commitsWaitForTheDisk();
    void busyFileAsksToTryAgain();
    // The data function builds one row per case; QFETCH in sqlFunctions reads its columns by these
    // names, so names and types must match.
    void sqlFunctions_data();
    void sqlFunctions();
    void clockFunctionsFollowTheClock();
    void locateInALargeTable();
    void longListsReadWhatIsReached();
    void joinedColumnsAreReadWithTheRows();
};

// Checks that parameters bind by name without regard to case (":S" takes "s", ":i" takes "I",
// ":dt" takes "DT"), that 2147483648 (one past the 32-bit maximum) survives as a 64-bit integer,
// that an empty QVariant becomes NULL and that true reads back as 1.
void TestEngine::parametersOfEveryKind()
{
    TestShop shop;
    Database& d = shop.db();
    d.execScript("CREATE TABLE t (s TEXT, i INTEGER, r REAL, dt TEXT, n TEXT, b INTEGER)");
    // The text mixes quotes, a semicolon and a comment marker; reading it back unchanged, with the
    // table still there, shows it went in as a bound value and not as part of the statement.
    d.exec("INSERT INTO t VALUES (:S, :i, :R, :dt, :n, :b)",
           {{"s", QStringLiteral("它's \"x\"; DROP TABLE t;--")},
            {"I", 2147483648LL},
            {"r", 2.5},
            {"DT", QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5))},
            {"n", QVariant()},
            {"b", true}});
    // A bare QDate is stored with a midnight time, as the second row's "00:00:00" shows.
    d.exec("INSERT INTO t (dt) VALUES (:d)", {{"d", QDate(2026, 1, 2)}});

    Dataset q(d);
    q.setSql("SELECT * FROM t ORDER BY rowid");
    q.open();
    QCOMPARE(q.recordCount(), 2);
    // Field names are matched without regard to case as well: "S" finds column s.
    QCOMPARE(q.text("S"), QStringLiteral("它's \"x\"; DROP TABLE t;--"));
    QCOMPARE(q.integer("i"), 2147483648LL);
    QCOMPARE(q.number("r"), 2.5);
    QCOMPARE(q.text("dt"), QStringLiteral("2026-01-02 03:04:05"));
    QCOMPARE(q.dateTime("dt"), QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
    QVERIFY(q.isNull("n"));
    QCOMPARE(q.integer("b"), 1);
    q.next();
    QCOMPARE(q.text("dt"), QStringLiteral("2026-01-02 00:00:00"));
}

void TestEngine::missingParameterIsAnError()
{
    TestShop shop;
    try {
        // ":absent" has no value in the map, so exec must throw a DbError whose text names it;
        // returning normally reaches QFAIL.
        shop.db().exec("SELECT :here, :absent", {{"here", 1}});
        QFAIL("no error");
    } catch (const DbError& e) {
        QVERIFY(e.text().contains("absent"));
    }
}

void TestEngine::scrollingAndRecordNumbers()
{
    TestShop shop;
    for (int i = 1; i <= 4; ++i)
        shop.addGuest(QStringLiteral("G%1").arg(i), QStringLiteral("客%1").arg(i));
    Dataset q(shop.db());
    // A001 is left out so that only the four guests added here are counted.
    q.setSql("SELECT GuestCode, Name FROM Guest WHERE GuestCode <> 'A001' ORDER BY GuestCode");
    q.open();
    QCOMPARE(q.recordCount(), 4);
    // Record numbers start at 1, and an open, non-empty result stands on its first row with bof
    // set.
    QCOMPARE(q.recNo(), 1);
    QVERIFY(q.bof());
    QStringList seen;
    // The loop ends on eof, yet recNo is still 4 afterwards: next() on the last row sets eof
    // without moving past it.
    for (q.first(); !q.eof(); q.next())
        seen << q.text("guestcode");
    QCOMPARE(seen, QStringList({"G1", "G2", "G3", "G4"}));
    QCOMPARE(q.recNo(), 4);
    q.prior();
    QCOMPARE(q.text("NAME"), QStringLiteral("客3"));
    // locate matches without regard to case ("g2" finds "G2") and moves to the found row.
    QVERIFY(q.locate("GuestCode", "g2"));
    QCOMPARE(q.recNo(), 2);
    // A failed locate leaves the position where it was.
    QVERIFY(!q.locate("GuestCode", "G9"));
    QCOMPARE(q.recNo(), 2);

    q.setSql("SELECT * FROM Guest WHERE GuestCode = 'none'");
    q.open();
    QVERIFY(q.isEmpty());
    // An empty result reports record number 0, with eof and bof both set.
    QCOMPARE(q.recNo(), 0);
    QVERIFY(q.eof() && q.bof());
}

void TestEngine::hooksRunInOrder()
{
    TestShop shop;
    Dataset t(shop.db());
    // The empty QString is the filter, and ClassNum is the order; ClassBook starts with five rows,
    // numbered 1 to 5.
    t.setTable("ClassBook", QString(), "ClassNum");
    QStringList log;
    t.beforeInsert = [&](Dataset&) { log << "beforeInsert"; };
    t.afterInsert = [&](Dataset& ds) {
        log << "afterInsert";
        // The afterInsert hook fills a default into the new row; the query on the table after post
        // shows it was saved with the row.
        ds.setValue("ClassName", "預設");
    };
    t.beforePost = [&](Dataset&) { log << "beforePost"; };
    t.afterPost = [&](Dataset&) { log << "afterPost"; };
    t.beforeScroll = [&](Dataset&) { log << "beforeScroll"; };
    t.afterScroll = [&](Dataset&) { log << "afterScroll"; };
    t.beforeDelete = [&](Dataset&) { log << "beforeDelete"; };
    t.addCalcField("Label");
    // The calculated field reads ClassNum through valueAt for the record number it is given, not
    // through the current row, so it can be worked out for any row, e.g. "#1 1" for the first.
    t.onCalcField = [](const Dataset& ds, int recNo, const QString&) {
        return QStringLiteral("#%1 %2").arg(recNo).arg(ds.valueAt(recNo, ds.fieldIndex("ClassNum")).toInt());
    };
    t.open();
    // Opening fires only afterScroll, as arriving on the first row counts as a scroll.
    QCOMPARE(log, QStringList({"afterScroll"}));
    QCOMPARE(t.recordCount(), 5);
    QCOMPARE(t.text("Label"), QStringLiteral("#1 1"));

    log.clear();
    t.append();
    QCOMPARE(t.state(), Dataset::State::Insert);
    // A row being appended has no record number yet, hence -1; beforeInsert and afterInsert have
    // both run by now.
    QCOMPARE(t.recNo(), -1);
    t.setValue("ClassNum", 6);
    t.post();
    QCOMPARE(log, QStringList({"beforeInsert", "afterInsert", "beforePost", "afterPost"}));
    QCOMPARE(t.state(), Dataset::State::Browse);
    // ClassNum 6 sorts after 1 to 5, so once posted the new row is record 6.
    QCOMPARE(t.recNo(), 6);
    QCOMPARE(shop.scalar("SELECT ClassName FROM ClassBook WHERE ClassNum = 6").toString(), QStringLiteral("預設"));

    log.clear();
    t.edit();
    t.setValue("ClassName", "其他");
    t.first(); // a move posts the pending edit
    // The pending edit is posted before the move, so both post hooks run ahead of both scroll
    // hooks.
    QCOMPARE(log, QStringList({"beforePost", "afterPost", "beforeScroll", "afterScroll"}));
    QCOMPARE(shop.scalar("SELECT ClassName FROM ClassBook WHERE ClassNum = 6").toString(), QStringLiteral("其他"));
}

void TestEngine::abortInBeforePostKeepsTheEdit()
{
    TestShop shop;
    Dataset t(shop.db());
    t.setTable("ClassBook");
    // Throwing Abort from beforePost stops the post: the exception reaches the caller, the row
    // stays in Insert and nothing is written.
    t.beforePost = [](Dataset& ds) {
        if (ds.text("ClassName").isEmpty())
            throw Abort();
    };
    t.open();
    t.append();
    t.setValue("ClassNum", 7);
    QVERIFY_THROWS_EXCEPTION(Abort, t.post());
    QCOMPARE(t.state(), Dataset::State::Insert);
    QCOMPARE(shop.count("ClassBook", "ClassNum = 7"), 0);
    t.setValue("ClassName", "七");
    t.post();
    QCOMPARE(shop.count("ClassBook", "ClassNum = 7"), 1);

    // A value the schema refuses leaves the row in edit with what was typed.
    t.edit();
    // 300 characters; the DbError leaves the row in edit holding the typed value, and cancel
    // brings back the stored one.
    t.setValue("ClassName", QString(300, QChar(u'字')));
    QVERIFY_THROWS_EXCEPTION(DbError, t.post());
    QVERIFY(t.isEditing());
    QCOMPARE(t.text("ClassName").size(), 300);
    t.cancel();
    QCOMPARE(t.text("ClassName"), QStringLiteral("七"));
}

void TestEngine::deleteAndRefreshKeepPosition()
{
    TestShop shop;
    Dataset t(shop.db());
    // The filter holds a parameter, so its value must be set before open.
    t.setTable("ClassBook", "ClassNum <= :top", "ClassNum");
    t.setParam("top", 5);
    bool refuse = true;
    t.beforeDelete = [&](Dataset&) {
        if (refuse)
            throw Abort();
    };
    t.open();
    t.moveTo(3);
    // Abort from beforeDelete keeps the row and the count unchanged.
    QVERIFY_THROWS_EXCEPTION(Abort, t.remove());
    QCOMPARE(t.recordCount(), 5);
    refuse = false;
    t.remove();
    QCOMPARE(t.recordCount(), 4);
    // After deleting ClassNum 3, the following row, ClassNum 4, becomes current; the rows left are
    // 1, 2, 4, 5, so it is record 3.
    QCOMPARE(t.integer("ClassNum"), 4);
    shop.db().exec("INSERT INTO ClassBook (ClassNum, ClassName) VALUES (0, 'zero')");
    t.refresh();
    QCOMPARE(t.recordCount(), 5);
    // Refresh keeps the dataset on the same row by its content: with 0 added the order is 0, 1, 2,
    // 4, 5, so ClassNum 4 moves from record 3 to record 4.
    QCOMPARE(t.integer("ClassNum"), 4); // still on the same row
    QCOMPARE(t.recNo(), 4);
}

void TestEngine::rollbackLeavesNothing()
{
    TestShop shop;
    Database& d = shop.db();
    {
        // A Transaction left without commit rolls back when it goes out of scope; a nested one
        // undoes only its own work.
        Transaction outer(d);
        d.exec("INSERT INTO ClassBook (ClassNum, ClassName) VALUES (8, 'a')");
        {
            Transaction inner(d);
            d.exec("INSERT INTO ClassBook (ClassNum, ClassName) VALUES (9, 'b')");
        } // inner rolled back alone
        QCOMPARE(shop.count("ClassBook", "ClassNum IN (8, 9)"), 1);
    } // outer rolled back
    QCOMPARE(shop.count("ClassBook", "ClassNum IN (8, 9)"), 0);
    QVERIFY(!d.inTransaction());

    // The engine may give up a whole transaction by itself (a full disk): the guards then
    // unwind without errors and the next transaction starts cleanly.
    {
        Transaction outer(d);
        Transaction inner(d);
        d.exec("INSERT INTO ClassBook (ClassNum, ClassName) VALUES (8, 'a')");
        // A ROLLBACK sent directly ends the engine's transaction beneath both guards;
        // transactionLost reports it, and the guards' destructors then unwind without throwing.
        d.execScript("ROLLBACK");
        QVERIFY(d.transactionLost());
    }
    // Leaving both guards clears both flags, so the next Transaction begins a real transaction.
    QVERIFY(!d.inTransaction() && !d.transactionLost());
    {
        Transaction tx(d);
        d.exec("INSERT INTO ClassBook (ClassNum, ClassName) VALUES (8, 'a')");
        tx.commit();
    }
    QCOMPARE(shop.count("ClassBook", "ClassNum = 8"), 1);
}

// Writes sent ahead (on a server they wait for the next statement) are seen by what follows them,
// and a failure among them, or a check that refuses what one changed, leaves nothing of the
// transaction; the next transaction starts cleanly, also after a failed read.
void TestEngine::writesSentAheadKeepTheTransactionWhole()
{
    TestShop shop;
    Database& d = shop.db();
    // The optional third argument to send receives the number of rows the statement changed; this
    // check throws unless exactly one row changed.
    const auto refuseNone = [](int changed) {
        if (changed != 1)
            throw DbError(QStringLiteral("nothing changed"));
    };
    {
        Transaction tx(d);
        d.send("INSERT INTO ClassBook (ClassNum, ClassName) VALUES (8, 'a')");
        d.send("UPDATE ClassBook SET ClassName = 'b' WHERE ClassNum = 8", {}, refuseNone);
        // The read sees 'b', so both sent writes were applied before it ran.
        QCOMPARE(d.scalar("SELECT ClassName FROM ClassBook WHERE ClassNum = 8").toString(), QStringLiteral("b"));
        tx.commit();
    }
    QCOMPARE(shop.count("ClassBook", "ClassNum = 8 AND ClassName = 'b'"), 1);

    // what names the case for failure messages, body is the step that must fail, and message is
    // the expected error text, empty to accept any text.
    struct Case {
        const char* what;
        std::function<void()> body;
        QString message;
    };
    // ClassNum 99 does not exist, so the update changes no rows and the check throws; row 8 was
    // committed above, and the test expects the second insert of 8 to fail; the third reads a
    // column that does not exist.
    const QList<Case> cases{
        {"a check refuses", [&] { d.send("UPDATE ClassBook SET ClassName = 'c' WHERE ClassNum = 99", {}, refuseNone); },
         "nothing changed"},
        {"a sent write fails", [&] { d.send("INSERT INTO ClassBook (ClassNum, ClassName) VALUES (8, 'dup')"); }, ""},
        {"a read fails", [&] { d.scalar("SELECT nosuchcolumn FROM ClassBook"); }, ""},
    };
    for (const Case& c : cases) {
        try {
            // Each case first sends row 9 so that the rollback can be seen; if neither the body
            // nor commit throws, QFAIL ends the test.
            Transaction tx(d);
            d.send("INSERT INTO ClassBook (ClassNum, ClassName) VALUES (9, 'x')");
            c.body();
            tx.commit();
            QFAIL(c.what);
        } catch (const DbError& e) {
            if (!c.message.isEmpty())
                QCOMPARE(e.text(), c.message);
        }
        // Whatever failed, no transaction stays open and row 9 is gone.
        QVERIFY2(!d.inTransaction(), c.what);
        QCOMPARE(shop.count("ClassBook", "ClassNum = 9"), 0);
        Transaction tx(d);
        d.send("INSERT INTO ClassBook (ClassNum, ClassName) VALUES (10, 'y')");
        tx.commit();
        QCOMPARE(shop.count("ClassBook", "ClassNum = 10"), 1);
        // Row 10 is removed so that the next case starts from none, and its count of 1 holds.
        d.exec("DELETE FROM ClassBook WHERE ClassNum = 10");
    }
}

void TestEngine::engineErrorCarriesItsText()
{
    TestShop shop;
    try {
        shop.db().exec("SELECT * FROM NoSuchTable");
        QFAIL("no error");
    } catch (const DbError& e) {
        // The engine's own message is kept in the DbError text, so it names the missing table.
        QVERIFY2(e.text().contains("NoSuchTable", Qt::CaseInsensitive), qPrintable(e.text()));
    }
    // The injected failure hits the next statement whose text contains "ClassBook"; the DELETE
    // throws and all five rows remain.
    shop.db().failNextStatementContaining("ClassBook");
    QVERIFY_THROWS_EXCEPTION(DbError, shop.db().exec("DELETE FROM ClassBook"));
    QCOMPARE(shop.count("ClassBook"), 5); // the failure is used once
}

// While a statement runs long, the engine beats now and then (the program shows its progress with
// it); a short one runs without a beat.
void TestEngine::longStatementsBeat()
{
    TestShop shop;
    int beats = 0;
    // The beat is a global callback; this lambda counts how often it is called.
    SlowWork::setBeat([&] { ++beats; });
    // A one-row count over five rows finishes without a beat.
    shop.scalar("SELECT COUNT(*) FROM ClassBook");
    QCOMPARE(beats, 0);
    QElapsedTimer clock;
    clock.start();
    // The recursive CTE produces :n rows, here 3,000,000, which keeps the statement running long
    // enough for beats.
    const QString count = "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < :n) "
                          "SELECT COUNT(*) FROM c";
    QCOMPARE(shop.scalar(count, {{"n", 3000000}}).toInt(), 3000000);
    // The callback is cleared before the check, because the lambda holds a reference to the local
    // beats, which must not outlive this function through the global.
    SlowWork::setBeat({});
    QVERIFY2(beats > 0, qPrintable(QStringLiteral("no beat in %1 ms").arg(clock.elapsed())));
}

void TestEngine::reopeningFollowsTheStatement()
{
    TestShop shop;
    Dataset q(shop.db());
    q.setSql("SELECT ClassNum, ClassName FROM ClassBook");
    q.open();
    // Opening a new statement replaces the fields: the second one has a single column, named by
    // its alias.
    q.setSql("SELECT ClassName AS n FROM ClassBook");
    q.open();
    QCOMPARE(q.fieldCount(), 1);
    QCOMPARE(q.fieldName(0), QString("n"));
    q.addCalcField("Shown");
    // Reopening the same statement still picks up a calculated field added since, making two
    // fields.
    q.open(); // the same statement again, with a calculated field added since
    QCOMPARE(q.fieldCount(), 2);
    QVERIFY(q.isCalcField(q.fieldIndex("Shown")));
}

void TestEngine::commitsWaitForTheDisk()
{
    SKIP_ON_SERVER();
    TestShop shop;
    QCOMPARE(shop.scalar("PRAGMA synchronous").toInt(), 2); // FULL, whatever the engine's build default
}

void TestEngine::busyFileAsksToTryAgain()
{
    SKIP_ON_SERVER();
    TestShop shop;
    PromptRecorder& prompts = shop.prompts;
    // A second sqlite3 connection opens the same file and starts BEGIN IMMEDIATE, taking the write
    // lock, so the shop's insert finds the file busy.
    shop.db().setBusyWait(20);
    sqlite3* other = nullptr;
    QCOMPARE(sqlite3_open(shop.path().toUtf8().constData(), &other), SQLITE_OK);
    QCOMPARE(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    const QString insert = "INSERT INTO ClassBook (ClassNum, ClassName) VALUES (9, '其它')";

    // Asked again while the other program holds on; giving up writes nothing and says why.
    prompts.setNextAnswer(Answer::Ok);
    // The queued answers say Ok to the first prompt (try again, still busy) and Cancel to the
    // second (give up with a DbError), hence two prompts.
    prompts.setNextAnswer(Answer::Cancel);
    try {
        shop.db().exec(insert);
        QFAIL("written into a busy file");
    } catch (const DbError& e) {
        QVERIFY2(e.text().startsWith("資料庫檔案正由另一個程式使用中"), qPrintable(e.text()));
    }
    QCOMPARE(prompts.shown().size(), 2);
    // The last prompt names the file's path.
    QVERIFY(prompts.last().text.contains(shop.path()));

    // The other program finishes while the question is open: trying again writes the row.
    shop.db().setBusyRetry([&](const QString&) {
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        return true;
    });
    shop.db().exec(insert);
    QCOMPARE(shop.count("ClassBook", "ClassNum = 9"), 1);
    // The other connection is closed once it holds nothing.
    sqlite3_close(other);
}

void TestEngine::sqlFunctions_data()
{
    QTest::addColumn<QString>("expr");
    QTest::addColumn<QVariant>("expected");
    // roundeven takes a value exactly halfway to the even integer: 0.5 to 0, 1.5 to 2, 2.5 to 2,
    // -2.5 to -2.
    QTest::newRow("half down to even") << "roundeven(0.5)" << QVariant(0LL);
    QTest::newRow("half up to even") << "roundeven(1.5)" << QVariant(2LL);
    QTest::newRow("two and a half") << "roundeven(2.5)" << QVariant(2LL);
    // 1100.0/1000 is 1.1, which has no exact binary form, so the product lands near 110 but not
    // exactly on it; the result must still be 110.
    QTest::newRow("rate 1100/1000") << "roundeven(1100.0/1000*100)" << QVariant(110LL);
    QTest::newRow("negative half") << "roundeven(-2.5)" << QVariant(-2LL);
    QTest::newRow("null") << "roundeven(NULL)" << QVariant();
    // 2026 is not a leap year, so two days after February 27 is March 1; the time is dropped to
    // midnight, as dayof also does.
    QTest::newRow("add days") << "adddays('2026-02-27 18:30:00', 2)" << QVariant("2026-03-01 00:00:00");
    QTest::newRow("day of") << "dayof('2026-02-27 18:30:00')" << QVariant("2026-02-27 00:00:00");
}

void TestEngine::sqlFunctions()
{
    QFETCH(QString, expr);
    QFETCH(QVariant, expected);
    TestShop shop;
    const QVariant got = shop.scalar("SELECT " + expr);
    // Nullness is compared first; other results are compared as text, so an integer 0 matches "0"
    // whatever type the engine returns.
    QCOMPARE(got.isNull(), expected.isNull());
    if (!expected.isNull())
        QCOMPARE(got.toString(), expected.toString());
}

void TestEngine::clockFunctionsFollowTheClock()
{
    // Giving TestShop a time sets the Clock, and the SQL functions now() and today() read that
    // Clock instead of the system time.
    TestShop shop(QDateTime(QDate(2025, 12, 31), QTime(23, 59, 58)));
    QCOMPARE(shop.scalar("SELECT now()").toString(), QStringLiteral("2025-12-31 23:59:58"));
    QCOMPARE(shop.scalar("SELECT today()").toString(), QStringLiteral("2025-12-31 00:00:00"));
    // Moving the Clock while the test runs is seen at once: today() becomes 2026-01-01, and six
    // days on gives 2026-01-07.
    Clock::set(QDateTime(QDate(2026, 1, 1), QTime(0, 0, 1)));
    QCOMPARE(shop.scalar("SELECT adddays(today(), 6)").toString(), QStringLiteral("2026-01-07 00:00:00"));
    QCOMPARE(Clock::today(), QDate(2026, 1, 1));
}

void TestEngine::locateInALargeTable()
{
    TestShop shop;
    Database& d = shop.db();
    // The recursive CTE inserts 200,000 books, codes B000000 to B199999, all in class 1.
    d.exec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 199999) "
           "INSERT INTO BookDetail (Code, Name, Class_Num) SELECT printf('B%06d', i), '書', 1 FROM n");
    Dataset books(d);
    books.setTable("BookDetail", "nullify = 0");
    books.open();
    QCOMPARE(books.recordCount(), 200000);
    // locate matches without regard to case; code B199998 (i = 199998) is the 199,999th row.
    QVERIFY(books.locate("Code", "b199998"));
    QCOMPARE(books.recNo(), 199999);
    QCOMPARE(books.text("Code"), QStringLiteral("B199998"));
}

void TestEngine::longListsReadWhatIsReached()
{
    TestShop shop;
    Database& d = shop.db();
    // 30 keys of 1,000 rows each; n runs 0..29999, key "g<n mod 30>".
    d.execScript("CREATE TABLE L (k TEXT, n INTEGER); CREATE INDEX ix_L ON L (k, n);"
                 "WITH RECURSIVE i(x) AS (SELECT 0 UNION ALL SELECT x + 1 FROM i WHERE x < 29999) "
                 "INSERT INTO L SELECT printf('g%02d', x % 30), x FROM i;");

    // A statement: its first rows and the count at open, the rest once a row past them is asked for.
    Dataset q(d);
    q.setSql("SELECT k, n FROM L WHERE n >= :from ORDER BY k, n -- the list");
    q.setParam("from", 0);
    // At open only the first rows and the count are read, so allRowsRead is still false.
    q.open();
    QCOMPARE(q.recordCount(), 30000);
    QVERIFY(!q.allRowsRead());
    QCOMPARE(q.integer("n"), qint64(0));
    const std::vector<QVariant> keys = q.fieldValues(q.fieldIndex("k"));
    QCOMPARE(int(keys.size()), 30000);
    // Ordered by k then n, g00 holds the 1,000 values of n with remainder 0, at indexes 0 to 999,
    // so index 1000 is the first g01.
    QCOMPARE(keys[999].toString(), QStringLiteral("g00"));
    QCOMPARE(keys[1000].toString(), QStringLiteral("g01"));
    QVERIFY(!q.allRowsRead()); // one column alone
    // Moving to the last row reads the rest: g29 ends with n 29999, and every row is now read.
    q.last();
    QCOMPARE(q.text("k"), QStringLiteral("g29"));
    QCOMPARE(q.integer("n"), qint64(29999));
    QVERIFY(q.allRowsRead());
    QVERIFY(q.sortBy("n", Qt::DescendingOrder));
    QCOMPARE(q.recNo(), 1); // still on n 29999, now the first row
    q.refresh();
    QCOMPARE(q.recordCount(), 30000);
    QCOMPARE(q.integer("n"), qint64(29999));
    // From 29990 the result is 29990 to 29999, ten rows, few enough to be read whole at open.
    q.setParam("from", 29990); // a short result is read whole at once
    q.open();
    QVERIFY(q.allRowsRead());
    QCOMPARE(q.recordCount(), 10);

    // A table in an order an index gives: the count and the first ids at open, the others by blocks
    // from the nearer end of the order.
    Dataset t(d);
    // The order k, n is the one the index ix_L gives.
    t.setTable("L", "n >= :from", "k, n");
    t.setParam("from", 0);
    t.open();
    QCOMPARE(t.recordCount(), 30000);
    // testServer() is empty when the tests run against the local file, where ids are read lazily.
    const bool lazyIds = testServer().isEmpty(); // a server hands every id of the statement at once
    QCOMPARE(t.allRowsRead(), !lazyIds);
    t.last();
    QCOMPARE(t.integer("n"), qint64(29999));
    // g00 to g23 fill records 1 to 24,000, so record 25,000 is the 1,000th g24 row: n = 24 + 999 *
    // 30 = 29994.
    t.moveTo(25000); // the last row of g24
    QCOMPARE(t.text("k"), QStringLiteral("g24"));
    QCOMPARE(t.integer("n"), qint64(29994));
    // Record 20,700 is the 700th g20 row, and the jumps so far have not read every id.
    t.moveTo(20700);
    QCOMPARE(t.integer("n"), qint64(20 + 699 * 30));
    QCOMPARE(t.allRowsRead(), !lazyIds);
    // g99 sorts after every other key, so the appended row is the last, record 30,001.
    t.append();
    t.setValue("k", "g99");
    t.setValue("n", 1);
    t.post();
    QCOMPARE(t.recordCount(), 30001);
    QCOMPARE(t.recNo(), 30001);
    QCOMPARE(t.text("k"), QStringLiteral("g99"));
    t.moveTo(30000);
    QCOMPARE(t.integer("n"), qint64(29999));
    t.refresh();
    QCOMPARE(t.integer("n"), qint64(29999));
    QCOMPARE(t.recordCount(), 30001);
    // Record 2 is g00 with n 30; after the remove, the next one, n 60, is current.
    t.moveTo(2);
    t.remove();
    QCOMPARE(t.recordCount(), 30000);
    QCOMPARE(t.integer("n"), qint64(60));
    // One row before it was removed, so n 29994 moves from record 25,000 to 24,999.
    QVERIFY(t.locate("n", 29994));
    QCOMPARE(t.recNo(), 24999);

    // An order the engine must sort every row for: every id is read at once, as that costs the same.
    Dataset sorted(d);
    // n % 7 is an order no index gives, so all ids are read at open.
    sorted.setTable("L", QString(), "n % 7, n");
    sorted.open();
    QVERIFY(sorted.allRowsRead());
    QCOMPARE(sorted.recordCount(), 30000);
}

void TestEngine::joinedColumnsAreReadWithTheRows()
{
    TestShop shop;
    Database& d = shop.db();
    shop.addGuest("G1", "王小明");
    d.execScript("CREATE TABLE V (code TEXT, note TEXT);"
                 "INSERT INTO V VALUES ('G1', 'a'), ('nobody', 'b');");
    Dataset t(d);
    t.setTable("V", QString(), "rowid");
    // The joined column and its join are added to the table's own two columns, three fields in
    // all; as a LEFT JOIN, 'nobody' keeps its row with a NULL name.
    t.setJoinedColumns("G.Name AS GuestName", "LEFT JOIN Guest AS G ON G.GuestCode = V.code");
    t.open();
    QCOMPARE(t.fieldCount(), 3);
    QCOMPARE(t.text("GuestName"), QStringLiteral("王小明"));
    QVERIFY(t.isJoinedField(t.fieldIndex("GuestName")));
    QVERIFY(!t.isJoinedField(t.fieldIndex("note")));
    // A joined field is read-only: setting it throws a DbError.
    QVERIFY_THROWS_EXCEPTION(DbError, t.setValue("GuestName", "x"));
    t.next();
    QVERIFY(t.isNull("GuestName"));
    QVERIFY(t.locate("GuestName", "王小明")); // row by row: the engine's search knows only the table
    QCOMPARE(t.text("note"), QStringLiteral("a"));
    // The table's own columns are edited and saved as ever; the joined one follows the save.
    t.first();
    t.setValue("code", "nobody");
    // After the post the joined column is read again and follows the new code, which matches no
    // guest.
    t.post();
    QVERIFY(t.isNull("GuestName"));
    QCOMPARE(d.scalar("SELECT code FROM V WHERE note = 'a'").toString(), QStringLiteral("nobody"));
    QVERIFY(!t.sortBy("GuestName")); // not a column of the table the engine orders
}

QTEST_GUILESS_MAIN(TestEngine)
#include "test_engine.moc"
