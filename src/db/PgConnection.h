// The connection to a shop on a PostgreSQL server, on libpq: statements prepared once per text
// (rewritten by PgDialect), values passed and read as text, the server's errors turned into the
// same DbError codes and texts as the file's, and the program's clock handed to the server's
// now() and today() whenever it moved.
#pragma once

#include "db/Database.h"

#include <QHash>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

struct pg_conn;
struct pg_result;

namespace Pg {

// True when the shop is named by a connection URI rather than a file.
bool isServerUri(const QString& shop);
// The URI without its password, as the program may show and keep it.
QString shownUri(const QString& uri);

// What the program asks the clerk about a server; unset (tools, tests) nothing is asked.
struct Questions {
    // The password of the account in `shownUri` when libpq's own means gave none (`wrong`: the one
    // typed was refused); nullopt: the clerk cancelled.
    std::function<std::optional<QString>(const QString& shownUri, bool wrong)> password;
    // Whether to make a new shop in the empty database at `shownUri`.
    std::function<bool(const QString& shownUri)> makeShop;
};
void setQuestions(const Questions& questions);
const Questions& questions();
// The password the clerk typed for `shownUri` in this run, kept in memory alone (the server's own
// backup programs get it from here); empty when none was asked.
QString typedPassword(const QString& shownUri);

// Said when the connection to the server is gone; the next statement outside a transaction connects again.
extern const QString kConnectionLost;

struct Prepared {
    QByteArray name;
    QByteArray text;      // in the server's dialect
    mutable quint64 session = 0; // the connection it was prepared on: another one prepares it again
    QStringList params;
    bool insert = false; // an INSERT: the rows' ids come back (RETURNING rowid)
    bool write = false;  // changes rows: inside a transaction it runs in a savepoint of its own
    bool namesRowId = false; // asks for row ids itself: those a "*" brings along are left out
    bool commit = false;     // ends the transaction: the checks of the writes sent ahead come first
};

class Result;

class Connection {
public:
    explicit Connection(const QString& uri);
    ~Connection();

    const Prepared& prepare(const QString& sql);
    // Runs a prepared statement.
    std::unique_ptr<Result> run(const Prepared& p, const QVector<QByteArray>& values, const QVector<bool>& nulls,
                                bool inTransaction);
    // Sends a write without waiting for its answer (libpq's pipeline): the next statement that
    // waits carries it to the server and reads its answer first. A failure, or a `check` that
    // throws, gives the transaction up.
    void send(const Prepared& p, const QVector<QByteArray>& values, const QVector<bool>& nulls, bool inTransaction,
              std::function<void(int changed)> check);
    // Reads the answers of the writes sent ahead.
    void drain();
    // Reads them and lets them go: the transaction is being rolled back.
    void discardSent();
    // Runs statements without parameters (already in the server's dialect).
    void script(const QByteArray& sql);
    // Streams `rows`, in COPY's text form, into the server with `copyStatement` ("COPY … FROM STDIN"):
    // one round trip for many rows.
    void copyIn(const QByteArray& copyStatement, const QByteArray& rows);
    bool idle() const;    // not inside a transaction
    bool aborted() const; // the transaction failed and can only be rolled back
    qint64 lastInsertId() const { return m_lastId; }
    void setLastInsertId(qint64 id) { m_lastId = id; }
    // The declared type of a table's column, in the file's words ("DATETEXT", "YESNO" …).
    QString declType(unsigned table, int column);
    QString uri() const { return m_uri; }
    // Takes the server's lock `key` for as long as this connection lives (and again whenever it
    // connects anew); false when another connection holds it.
    bool holdLock(qint64 key);
    // How the other programs on the server know this one, from now on and after every reconnection.
    void setProgramName(const QString& name);
    // Marks `key` as in use by this connection until unmark(key) or until the connection ends; when
    // another connection marked it first, the name of that program (empty when it gave none).
    // Answers whether this connection now holds the mark in `*held`.
    QString mark(qint32 key, bool* held);
    void unmark(qint32 key);

    [[noreturn]] void raise(pg_result* res);

private:
    void setUp();
    void prepareOnServer(const Prepared& p);
    // Connects again when the connection was lost; within a transaction the loss is an error.
    void reconnectIfLost(bool inTransaction);
    void syncClock();
    // Connected (when nothing is on its way), `p` prepared on this connection, the clock handed over.
    void readyFor(const Prepared& p, bool inTransaction);
    // Adds a statement to the pipeline (entering it when it is empty), its answer awaited.
    void sendPrepared(const Prepared& p, const std::vector<const char*>& args);
    void sendText(const char* sql);
    void pipe(const std::function<int()>& sendIt);
    // Ends the pipeline and reads every answer in it; hands back the answer of command `keep`.
    // A failure from command `guard` on is a savepoint's, undone alone; one before it, or a check
    // that throws, gives the transaction up.
    pg_result* finishPipeline(size_t keep = size_t(-1), size_t guard = size_t(-1));

    pg_conn* m_conn = nullptr;
    QString m_uri;
    struct TextHash {
        size_t operator()(const QString& s) const { return qHash(s); }
    };
    // Node-based: a Statement keeps a reference to its entry while others are prepared.
    std::unordered_map<QString, Prepared, TextHash> m_prepared;
    QHash<quint64, QString> m_declTypes;
    qint64 m_lastId = 0;
    quint64 m_session = 1;
    qint64 m_lockKey = 0; // the lock held, 0 for none
    QString m_programName;
    quint64 m_named = 0; // statements named so far
    QString m_clockSent = QStringLiteral("?");
    // The writes sent ahead, in order; while there are any, the connection is in pipeline mode.
    std::vector<std::function<void(int)>> m_sent;
};

class Result {
public:
    Result(pg_result* res, Connection& conn, bool namesRowId);
    ~Result();
    int rows() const { return m_rows; }
    int columns() const;
    QString columnName(int i) const;
    QString declType(int i) const;
    bool isNull(int row, int i) const;
    std::string_view text(int row, int i) const;
    QVariant value(int row, int i) const;
    int changed() const { return m_changed; }

private:
    pg_result* m_res;
    Connection& m_conn;
    int m_rows = 0;
    int m_changed = 0;
    std::vector<int> m_columns; // the result's columns shown, without the row ids a "*" brought
    std::vector<unsigned> m_types;
};

} // namespace Pg
