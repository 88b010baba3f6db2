// The one connection to the shop's database: a file on the SQLite C API, or a PostgreSQL server
// (Pg::Connection) when the shop is named by a connection URI. Statements with :Name parameters,
// written in the file's dialect, transactions, and the SQL functions that follow the program's
// clock, alike on both.
#pragma once

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <QVector>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
namespace Pg {
class Connection;
class Result;
struct Prepared;
} // namespace Pg

// An error raised by the engine; what() carries the engine's own text.
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString& message, int code = 0);
    QString text() const { return QString::fromUtf8(what()); }
    int code() const { return m_code; }

private:
    int m_code;
};

// Abandons the current command silently: a check already told the user why.
class Abort : public std::exception {
public:
    const char* what() const noexcept override { return "abort"; }
};

// Stored forms of dates: "YYYY-MM-DD HH:MM:SS" in local time, a day alone at 00:00:00.
QString toDbText(const QDateTime& moment);
QString toDbText(const QDate& day);
QDateTime dbDateTime(const QVariant& stored);
QDate dbDate(const QVariant& stored);

using Params = QVariantMap;

class Database;

// One prepared statement, borrowed from the connection's cache for one run.
class Statement {
public:
    Statement(Database& db, const QString& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Binds every :Name of the text from params (names compared without regard to case).
    void bind(const Params& params);
    bool step(); // true while a row is there
    int columnCount() const;
    QString columnName(int i) const;
    QString columnDeclType(int i) const;
    QVariant value(int i) const;
    // For loops over many rows: the column as the engine holds it, without a QVariant. The text
    // (UTF-8) stays valid until the next step.
    bool isNull(int i) const;
    std::string_view text(int i) const;
    qint64 integer(int i) const;

private:
    void runForColumns();
    Database& m_db;
    QString m_sql;
    sqlite3_stmt* m_stmt = nullptr;
    bool m_stepped = false; // a row was read
    // On a server: the statement, its values, and its rows once it ran.
    const Pg::Prepared* m_prepared = nullptr;
    QVector<QByteArray> m_values;
    QVector<bool> m_nulls;
    std::unique_ptr<Pg::Result> m_result;
    int m_row = -1;
    friend class Database;
};

class Database {
public:
    enum class Open { Existing, CreateIfMissing, ReadOnly };

    // Opens the file read-write (ReadOnly: for reading alone); fails (DbError) when it is missing
    // and Existing or ReadOnly was asked. A connection URI ("postgresql://…") opens the server's
    // database instead (the open mode aside).
    explicit Database(const QString& path, Open open = Open::Existing);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // The file's path, or the server's URI without its password.
    QString path() const { return m_path; }
    // The file's engine handle; null on a server.
    sqlite3* handle() const { return m_db; }
    // The server's connection; null on a file.
    Pg::Connection* server() const { return m_pg.get(); }

    // Runs a statement that returns no rows; returns the number of rows changed.
    int exec(const QString& sql, const Params& params = {});
    // Runs a write of the open transaction without waiting for its answer: on a server it travels
    // with the statements after it, one round trip for many. Its failure shows at the next
    // statement that waits, and by then gives the whole transaction up; so does `check` (given the
    // rows it changed, called before the transaction may commit) when it throws. Its row id is not
    // kept. Outside a transaction, and on a file, it runs at once.
    void send(const QString& sql, const Params& params = {}, std::function<void(int changed)> check = {});
    // Runs a statement and returns the first column of its first row (null when none).
    QVariant scalar(const QString& sql, const Params& params = {});
    // Runs several statements without parameters.
    void execScript(const QString& sql);
    qint64 lastInsertId() const;

    // One transaction at a time, as the desk and the windows need it; nested
    // begin() calls become savepoints, so a caller inside a transaction still
    // gets all-or-nothing for its own part.
    void begin();
    void commit();
    void rollback();
    bool inTransaction() const { return m_depth > 0; }
    // True when a transaction was begun but the engine has already given it up (some errors,
    // such as a full disk, roll the whole transaction back): what follows would run outside it.
    bool transactionLost() const;

    // Several programs may work one shop on a server: `name` is how the others know this one.
    void setProgramName(const QString& name);
    // Marks `what` (without regard to case) as in use by this program until unmarkInUse(what) or
    // until the program ends. Answers the name of another program that has it in use (this one then
    // does not hold it), or nothing. A file is worked by one program: nobody else has anything in use.
    QString markInUse(const QString& what);
    void unmarkInUse(const QString& what);

    // Tests make the engine fail on purpose: the next statement whose text
    // contains the fragment raises an engine error instead of running.
    void failNextStatementContaining(const QString& fragment) { m_failFragment = fragment; }

    // Asked with a question for the clerk when another program keeps the file busy beyond the
    // wait; true tries the statement again, false gives up with the engine's error. Without one,
    // a busy file is an error at once.
    using BusyRetry = std::function<bool(const QString& question)>;
    void setBusyRetry(BusyRetry ask) { m_busyRetry = std::move(ask); }
    // How long a statement waits for another program's lock before it counts as busy.
    void setBusyWait(int msecs);

private:
    friend class Statement;
    sqlite3_stmt* acquire(const QString& sql);
    void checkInjected(const QString& sql);
    void release(const QString& sql, sqlite3_stmt* stmt);
    [[noreturn]] void raise(int rc) const;
    void sendToServer(const QString& sql, const Params& params, std::function<void(int)> check);
    void registerFunctions();

    QString m_path;
    sqlite3* m_db = nullptr;
    std::unique_ptr<Pg::Connection> m_pg;
    int m_changes = 0; // rows the server's last statement changed
    int m_depth = 0;
    QMultiHash<QString, sqlite3_stmt*> m_cache;
    QString m_failFragment;
    BusyRetry m_busyRetry;
    QSet<qint32> m_marks; // held by markInUse
};

// Scope guard: rolls back unless commit() was called.
class Transaction {
public:
    explicit Transaction(Database& db) : m_db(db) { m_db.begin(); }
    ~Transaction()
    {
        if (!m_done) {
            try {
                m_db.rollback();
            } catch (...) {
            }
        }
    }
    void commit()
    {
        m_db.commit();
        m_done = true;
    }

private:
    Database& m_db;
    bool m_done = false;
};
