// The connection to a server: one the server dropped fails the statement that finds it gone with a
// message that says so, keeps what was committed, writes nothing of the transaction it cut, and is
// made again by the next statement; an empty database gets a shop only when the clerk agrees.
#include "db/Database.h"
#include "db/PgConnection.h"
#include "db/PgSchema.h"
#include "db/Schema.h"
#include "support/TestShop.h"

#include <QTest>

class TestServerConnection : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void lostConnectionIsMadeAgain();
    void emptyDatabaseAsksFirst();
    void lockHeldWhileConnected();
};

namespace {

// Ends the server's side of `db`'s connection, as a restart of the server or a cut cable would.
void cut(Database& db, const QString& uri)
{
    const qint64 pid = db.scalar("SELECT pg_backend_pid()").toLongLong();
    Database other(uri);
    other.exec("SELECT pg_terminate_backend(:pid)", {{"pid", pid}});
}

void expectLost(const std::function<void()>& statement)
{
    try {
        statement();
        QFAIL("the cut connection went unnoticed");
    } catch (const DbError& e) {
        QVERIFY2(e.text().startsWith(Pg::kConnectionLost), qPrintable(e.text()));
    }
}

qint64 guests(Database& db, const QString& code)
{
    return db.scalar("SELECT COUNT(*) FROM Guest WHERE GuestCode = :c", {{"c", code}}).toLongLong();
}

} // namespace

void TestServerConnection::initTestCase()
{
    if (testServer().isEmpty())
        QSKIP("needs the test server");
}

void TestServerConnection::lostConnectionIsMadeAgain()
{
    const QString uri = newServerDatabase();
    std::unique_ptr<Database> db = Schema::openShop(uri);
    const QString count = "SELECT COUNT(*) FROM Guest";
    const qint64 before = db->scalar(count).toLongLong();

    // Between statements: the next one says so, the one after connects again (its statement prepared anew).
    cut(*db, uri);
    expectLost([&] { db->scalar(count); });
    QCOMPARE(db->scalar(count).toLongLong(), before);

    // Within a transaction: what was committed before stays, the transaction's writes are gone, and
    // nothing after the cut is written outside it.
    db->exec("INSERT INTO Guest (GuestCode, Name) VALUES ('KEPT', '甲')");
    {
        Transaction tx(*db);
        db->exec("INSERT INTO Guest (GuestCode, Name) VALUES ('CUT', '乙')");
        cut(*db, uri);
        expectLost([&] { db->exec("INSERT INTO Guest (GuestCode, Name) VALUES ('AFTER', '丙')"); });
        expectLost([&] { db->exec("INSERT INTO Guest (GuestCode, Name) VALUES ('AFTER', '丙')"); });
        expectLost([&] { tx.commit(); });
    }
    QVERIFY(!db->inTransaction());
    QCOMPARE(guests(*db, "KEPT"), 1);
    QCOMPARE(guests(*db, "CUT"), 0);
    QCOMPARE(guests(*db, "AFTER"), 0);
    // And the connection serves transactions again.
    {
        Transaction tx(*db);
        db->exec("INSERT INTO Guest (GuestCode, Name) VALUES ('NEXT', '丁')");
        tx.commit();
    }
    QCOMPARE(guests(*db, "NEXT"), 1);
    db.reset();
    dropServerDatabase(uri);
}

void TestServerConnection::emptyDatabaseAsksFirst()
{
    const QString uri = newServerDatabase();
    QStringList asked;
    bool agree = false;
    Pg::Questions questions;
    questions.makeShop = [&](const QString& shown) {
        asked << shown;
        return agree;
    };
    Pg::setQuestions(questions);
    QVERIFY_THROWS_EXCEPTION(DbError, Schema::openShop(uri));
    QCOMPARE(asked.size(), 1);
    {
        Database db(uri);
        QVERIFY(PgSchema::isEmpty(db));
    }
    agree = true;
    Schema::Opened how = Schema::Opened::Existing;
    Schema::openShop(uri, &how).reset();
    QCOMPARE(how, Schema::Opened::Created);
    Schema::openShop(uri, &how).reset(); // a shop there already: nothing to ask
    QCOMPARE(asked.size(), 2);
    QCOMPARE(how, Schema::Opened::Existing);
    Pg::setQuestions({});
    dropServerDatabase(uri);
}

// The lock that keeps a shop to one program: held by one connection at a time, taken again when
// that connection is made anew, and free once it ends.
void TestServerConnection::lockHeldWhileConnected()
{
    const QString uri = newServerDatabase();
    constexpr qint64 key = 4711;
    auto first = std::make_unique<Database>(uri);
    Database second(uri);
    QVERIFY(first->server()->holdLock(key));
    QVERIFY(!second.server()->holdLock(key));
    cut(*first, uri);
    expectLost([&] { first->scalar("SELECT 1"); });
    QCOMPARE(first->scalar("SELECT 1").toInt(), 1); // connected again, and the lock with it
    QVERIFY(!second.server()->holdLock(key));
    first.reset(); // the server lets go when the ended connection's process is gone, a moment later
    QTRY_VERIFY_WITH_TIMEOUT(second.server()->holdLock(key), 5000);
    dropServerDatabase(uri);
}

QTEST_GUILESS_MAIN(TestServerConnection)
#include "test_server_connection.moc"
