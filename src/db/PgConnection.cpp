#include "db/PgConnection.h"

#include "db/Clock.h"
#include "db/EngineMessages.h"
#include "db/PgDialect.h"
#include "db/Schema.h"
#include "db/SlowWork.h"

#include <QMutex>
#include <QRegularExpression>
#include <QTimeZone>
#include <QUrl>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <cerrno>

#include <poll.h>

namespace Pg {

namespace {

// Type ids of the server's built-in types (pg_type.oid).
constexpr Oid kBool = 16, kInt8 = 20, kInt2 = 21, kInt4 = 23, kOid = 26, kFloat4 = 700, kFloat8 = 701,
              kNumeric = 1700, kBytea = 17;

QString serverText(const PGresult* res, int field)
{
    const char* t = res ? PQresultErrorField(res, field) : nullptr;
    return t ? QString::fromUtf8(t) : QString();
}

// The file engine's code for a server error, so that callers and EngineMessages read both alike.
int codeOf(const QString& state)
{
    if (state == QLatin1String("23514"))
        return SQLITE_CONSTRAINT_CHECK;
    if (state == QLatin1String("23505"))
        return SQLITE_CONSTRAINT_UNIQUE;
    if (state == QLatin1String("23502"))
        return SQLITE_CONSTRAINT_NOTNULL;
    if (state.startsWith(QLatin1String("23")))
        return SQLITE_CONSTRAINT;
    if (state == QLatin1String("53100"))
        return SQLITE_FULL;
    if (state == QLatin1String("53200"))
        return SQLITE_NOMEM;
    if (state == QLatin1String("42501"))
        return SQLITE_PERM;
    if (state.startsWith(QLatin1String("28")))
        return SQLITE_AUTH;
    if (state == QLatin1String("3D000"))
        return SQLITE_CANTOPEN;
    if (state == QLatin1String("25006"))
        return SQLITE_READONLY;
    if (state == QLatin1String("40P01") || state == QLatin1String("40001") || state == QLatin1String("55P03"))
        return SQLITE_BUSY;
    if (state == QLatin1String("22001"))
        return SQLITE_TOOBIG;
    if (state.startsWith(QLatin1String("22")))
        return SQLITE_MISMATCH;
    if (state.startsWith(QLatin1String("08")) || state.startsWith(QLatin1String("57P")))
        return SQLITE_IOERR;
    return SQLITE_ERROR;
}

// A constraint failure told as the file engine tells it ("CHECK constraint failed: Guest.Name …"),
// with the column the server names.
QString constraintText(const PGresult* res, int code)
{
    const QString table = serverText(res, PG_DIAG_TABLE_NAME);
    QString column = serverText(res, PG_DIAG_COLUMN_NAME);
    const QString constraint = serverText(res, PG_DIAG_CONSTRAINT_NAME);
    if (code == SQLITE_CONSTRAINT_CHECK && constraint.contains(u'.')) {
        const QString t = constraint.section(u'.', 0, 0), c = constraint.section(u'.', 1);
        const Schema::Table* tt = Schema::table(t);
        if (tt)
            for (const Schema::Column& col : tt->columns)
                if (col.name.compare(c, Qt::CaseInsensitive) == 0)
                    return QStringLiteral("CHECK constraint failed: %1.%2 %3").arg(tt->name, col.name, Schema::holdsText(col));
    }
    if (code == SQLITE_CONSTRAINT_UNIQUE && column.isEmpty()) {
        static const QRegularExpression key(QStringLiteral("^Key \\(\"?([^\",)]+)\"?\\)="));
        column = key.match(serverText(res, PG_DIAG_MESSAGE_DETAIL)).captured(1);
    }
    if (code == SQLITE_CONSTRAINT_UNIQUE && !column.isEmpty())
        return QStringLiteral("UNIQUE constraint failed: %1.%2").arg(table, column);
    if (code == SQLITE_CONSTRAINT_NOTNULL && !column.isEmpty())
        return QStringLiteral("NOT NULL constraint failed: %1.%2").arg(table, column);
    return serverText(res, PG_DIAG_MESSAGE_PRIMARY);
}

// What the clerk reads when the server cannot be reached or refuses the connection.
QString connectionMessage(PGconn* conn, const QString& shown)
{
    const QString text = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    QString meaning;
    if (text.contains(QLatin1String("password authentication failed")) ||
        text.contains(QLatin1String("no password supplied")))
        meaning = QStringLiteral("密碼錯誤，或這個帳號不能登入資料庫伺服器。");
    else if (text.contains(QLatin1String("does not exist")) && text.contains(QLatin1String("database")))
        meaning = QStringLiteral("伺服器上沒有這個資料庫。");
    else if (text.contains(QLatin1String("role")) && text.contains(QLatin1String("does not exist")))
        meaning = QStringLiteral("伺服器上沒有這個帳號。");
    else if (text.contains(QLatin1String("permission denied")))
        meaning = QStringLiteral("這個帳號沒有使用這個資料庫的權限。");
    else if (text.contains(QLatin1String("too many")))
        meaning = QStringLiteral("資料庫伺服器的連線已滿，請稍後再試。");
    else
        meaning = QStringLiteral("無法連上資料庫伺服器（伺服器沒有啟動、位址錯誤，或網路不通）。");
    return QStringLiteral("%1\n伺服器：%2\n（資料庫訊息：%3）").arg(meaning, shown, text);
}

// The server's own trouble, told as such; empty where the file's wording fits (constraints, values).
QString serverMeaning(int code)
{
    switch (code & 0xff) {
    case SQLITE_FULL:
        return QStringLiteral("資料庫伺服器的磁碟空間已滿，資料無法寫入；請通知管理伺服器的人。");
    case SQLITE_NOMEM:
        return QStringLiteral("資料庫伺服器的記憶體不足，請稍後再試一次。");
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return QStringLiteral("這個帳號沒有使用這些資料的權限。");
    case SQLITE_READONLY:
        return QStringLiteral("資料庫伺服器目前只能讀取，資料無法寫入。");
    case SQLITE_BUSY:
        return QStringLiteral("資料正由另一個程式使用中，請稍後再試一次。");
    case SQLITE_IOERR:
        return kConnectionLost;
    case SQLITE_CANTOPEN:
        return QStringLiteral("伺服器上沒有這個資料庫。");
    case SQLITE_ERROR:
        return QStringLiteral("資料庫伺服器發生錯誤。");
    default:
        return {};
    }
}

// Whether a statement's own columns (before its first FROM) name a row id: "WHERE rowid = …" alone
// leaves the one a "*" brings along out of the result, as the file's engine does.
bool selectsRowId(const QString& sql)
{
    static const QRegularExpression from(QStringLiteral("\\bFROM\\b"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression rowId(QStringLiteral("\\browid\\b"), QRegularExpression::CaseInsensitiveOption);
    const qsizetype end = sql.indexOf(from);
    return QStringView(sql).left(end < 0 ? sql.size() : end).contains(rowId);
}

Questions g_questions;
QMutex g_passwordsMutex;
QHash<QString, QString> g_passwords;

bool isIntegerText(std::string_view t)
{
    for (char c : t)
        if (c == '.' || c == 'e' || c == 'E' || c == 'N' || c == 'I' || c == 'n' || c == 'i')
            return false;
    return !t.empty();
}

} // namespace

const QString kConnectionLost = QStringLiteral("與資料庫伺服器的連線中斷了：已經存入的資料都還在，這個動作沒有完成。\n"
                                               "按「確定」後，下一個動作會重新連上伺服器。");

void setQuestions(const Questions& questions) { g_questions = questions; }

const Questions& questions() { return g_questions; }

QString typedPassword(const QString& shownUri)
{
    const QMutexLocker lock(&g_passwordsMutex);
    return g_passwords.value(shownUri);
}

bool isServerUri(const QString& shop)
{
    return shop.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive) ||
           shop.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

QString shownUri(const QString& uri)
{
    QUrl url(uri);
    if (!url.isValid())
        return uri;
    url.setPassword({});
    QString shown = url.toString();
    static const QRegularExpression password(QStringLiteral("([?&])password=[^&]*&?"));
    shown.replace(password, QStringLiteral("\\1"));
    if (shown.endsWith(u'&') || shown.endsWith(u'?'))
        shown.chop(1);
    return shown;
}

Connection::Connection(const QString& uri) : m_uri(shownUri(uri))
{
    const QByteArray target = uri.toUtf8();
    QByteArray password = typedPassword(m_uri).toUtf8();
    for (;;) {
        // A server that does not answer is given up after ten seconds, unless the URI says otherwise
        // (its own connect_timeout, coming later, overrides this one).
        const char* keys[] = {"connect_timeout", "dbname", password.isEmpty() ? nullptr : "password", nullptr};
        const char* values[] = {"10", target.constData(), password.constData(), nullptr};
        m_conn = PQconnectdbParams(keys, values, 1);
        if (PQstatus(m_conn) == CONNECTION_OK)
            break;
        // Asked when the server wants a password libpq's own means (~/.pgpass, PGPASSWORD) did not
        // give, and again when the one typed was wrong.
        const bool wrong = !password.isEmpty() && QByteArray(PQerrorMessage(m_conn)).contains("password authentication failed");
        const bool ask = (PQconnectionNeedsPassword(m_conn) || wrong) && g_questions.password;
        const QString message = connectionMessage(m_conn, m_uri);
        PQfinish(m_conn);
        m_conn = nullptr;
        if (!ask)
            throw DbError(message, SQLITE_CANTOPEN);
        const std::optional<QString> typed = g_questions.password(m_uri, wrong);
        if (!typed)
            throw DbError(message, SQLITE_CANTOPEN);
        password = typed->toUtf8();
    }
    if (!password.isEmpty()) {
        const QMutexLocker lock(&g_passwordsMutex);
        g_passwords.insert(m_uri, QString::fromUtf8(password));
    }
    setUp();
}

void Connection::setUp()
{
    PQsetClientEncoding(m_conn, "UTF8");
    // The server's notices ("already exists, skipping") are for its log, not the clerk's terminal.
    PQsetNoticeProcessor(m_conn, [](void*, const char*) {}, nullptr);
    // The program's functions (now, today …) stand before the server's own of the same name; dates
    // read back in the file's form, in the program's own time zone.
    QByteArray zone = QTimeZone::systemTimeZoneId();
    if (zone.isEmpty() || !QTimeZone(zone).isValid())
        zone = "UTC";
    script("SET search_path = public, pg_catalog; SET DateStyle = ISO, YMD; SET TimeZone = '" + zone +
           "'; SET extra_float_digits = 1;");
    if (!m_programName.isEmpty())
        setProgramName(m_programName);
}

namespace {

// Runs `sql` at once with its text parameters (nothing may be waiting in the pipeline) and hands
// back its first value, empty when it returned no row; a failure is raised.
QByteArray firstValue(Connection& c, pg_conn* conn, const char* sql, const std::vector<QByteArray>& args)
{
    std::vector<const char*> values;
    for (const QByteArray& a : args)
        values.push_back(a.constData());
    PGresult* res = PQexecParams(conn, sql, int(values.size()), nullptr, values.data(), nullptr, nullptr, 0);
    if (PQresultStatus(res) != PGRES_TUPLES_OK && PQresultStatus(res) != PGRES_COMMAND_OK)
        c.raise(res);
    QByteArray out = PQntuples(res) > 0 ? QByteArray(PQgetvalue(res, 0, 0)) : QByteArray();
    PQclear(res);
    return out;
}

// The marks' own space among the server's advisory locks (its two-key form, apart from holdLock's).
constexpr qint32 kMarks = 0x6d61726b; // "mark"

} // namespace

void Connection::setProgramName(const QString& name)
{
    drain();
    m_programName = name;
    firstValue(*this, m_conn,
               "INSERT INTO public.program_sessions (pid, name) VALUES (pg_backend_pid(), $1) "
               "ON CONFLICT (pid) DO UPDATE SET name = EXCLUDED.name",
               {name.toUtf8()});
}

QString Connection::mark(qint32 key, bool* held)
{
    drain();
    const std::vector<QByteArray> keys{QByteArray::number(kMarks), QByteArray::number(key)};
    *held = firstValue(*this, m_conn, "SELECT pg_try_advisory_lock($1::int4, $2::int4)", keys) == "t";
    if (*held)
        return {};
    // The two keys are kept as the lock's classid and objid, the form as objsubid 2.
    return QString::fromUtf8(firstValue(
        *this, m_conn,
        "SELECT p.name FROM pg_locks l JOIN public.program_sessions p ON p.pid = l.pid "
        "WHERE l.locktype = 'advisory' AND l.granted AND l.objsubid = 2 "
        "AND l.classid::bigint = $1::bigint AND l.objid::bigint = ($2::bigint & 4294967295) "
        "AND l.database = (SELECT oid FROM pg_database WHERE datname = current_database()) LIMIT 1",
        keys));
}

void Connection::unmark(qint32 key)
{
    drain();
    firstValue(*this, m_conn, "SELECT pg_advisory_unlock($1::int4, $2::int4)",
               {QByteArray::number(kMarks), QByteArray::number(key)});
}

void Connection::reconnectIfLost(bool inTransaction)
{
    if (PQstatus(m_conn) == CONNECTION_OK)
        return;
    // What the transaction wrote went with the connection: going on in a new one would write
    // outside it. The caller rolls back first, and the next statement connects again.
    if (inTransaction)
        throw DbError(kConnectionLost, SQLITE_IOERR);
    PQreset(m_conn);
    if (PQstatus(m_conn) != CONNECTION_OK)
        throw DbError(connectionMessage(m_conn, m_uri), SQLITE_IOERR);
    ++m_session; // the statements prepared on the old connection are prepared again when next used
    m_clockSent = QStringLiteral("?");
    setUp();
    // The lock went with the old connection: another program may have taken it since.
    if (m_lockKey != 0 && !holdLock(m_lockKey))
        throw DbError(QStringLiteral("重新連上資料庫伺服器時，這個櫃台已由另一個租書系統使用中；請關閉本程式。"),
                      SQLITE_BUSY);
}

bool Connection::holdLock(qint64 key)
{
    drain();
    const bool held = firstValue(*this, m_conn, "SELECT pg_try_advisory_lock($1::bigint)", {QByteArray::number(key)}) == "t";
    if (held)
        m_lockKey = key;
    return held;
}

Connection::~Connection()
{
    if (m_conn)
        PQfinish(m_conn);
}

void Connection::raise(PGresult* res)
{
    const QString state = serverText(res, PG_DIAG_SQLSTATE);
    QString text = serverText(res, PG_DIAG_MESSAGE_PRIMARY);
    if (text.isEmpty()) // libpq's own trouble (the connection) carries no server fields
        text = QString::fromUtf8(res ? PQresultErrorMessage(res) : PQerrorMessage(m_conn)).trimmed();
    if (text.isEmpty())
        text = QString::fromUtf8(PQerrorMessage(m_conn)).trimmed();
    const int code = PQstatus(m_conn) == CONNECTION_BAD ? SQLITE_IOERR : state.isEmpty() ? SQLITE_ERROR : codeOf(state);
    if ((code & 0xff) == SQLITE_CONSTRAINT)
        text = constraintText(res, code);
    if (res)
        PQclear(res);
    const QString meaning = serverMeaning(code);
    throw DbError(meaning.isEmpty() ? EngineMessages::describe(code, text)
                                    : QStringLiteral("%1\n（資料庫訊息：%2）").arg(meaning, text),
                  code);
}

void Connection::syncClock()
{
    const QString moment = Clock::isFrozen() ? toDbText(Clock::now()) : QString();
    if (moment == m_clockSent)
        return;
    drain();
    const QByteArray value = moment.toUtf8();
    const char* values[] = {value.constData()};
    PGresult* res = PQexecParams(m_conn, "SELECT set_config('bookrental.now', $1, false)", 1, nullptr, values,
                                 nullptr, nullptr, 0);
    if (PQresultStatus(res) != PGRES_TUPLES_OK)
        raise(res);
    PQclear(res);
    m_clockSent = moment;
}

const Prepared& Connection::prepare(const QString& sql)
{
    auto it = m_prepared.find(sql);
    if (it != m_prepared.end())
        return it->second;
    const PgDialect::Translated t = PgDialect::translate(sql);
    Prepared p;
    p.name = "s" + QByteArray::number(++m_named);
    p.params = t.names;
    const QString head = sql.trimmed().section(QRegularExpression(QStringLiteral("\\s")), 0, 0).toUpper();
    p.insert = head == QLatin1String("INSERT") && !sql.contains(QLatin1String("RETURNING"), Qt::CaseInsensitive);
    p.write = head == QLatin1String("INSERT") || head == QLatin1String("UPDATE") || head == QLatin1String("DELETE") ||
              head == QLatin1String("WITH");
    p.namesRowId = p.insert || selectsRowId(sql);
    p.commit = head == QLatin1String("COMMIT") || head == QLatin1String("END");
    p.text = t.text;
    if (p.insert)
        p.text += " RETURNING rowid";
    const Prepared& kept = m_prepared.emplace(sql, std::move(p)).first->second;
    // A lost connection prepares it when it runs, on the next one.
    if (PQstatus(m_conn) == CONNECTION_OK) {
        try {
            prepareOnServer(kept);
        } catch (...) {
            m_prepared.erase(sql);
            throw;
        }
    }
    return kept;
}

void Connection::prepareOnServer(const Prepared& p)
{
    drain();
    PGresult* res = PQprepare(m_conn, p.name.constData(), p.text.constData(), 0, nullptr);
    if (PQresultStatus(res) != PGRES_COMMAND_OK)
        raise(res);
    PQclear(res);
    p.session = m_session;
}

namespace {

// Waits until the server's next answer is in, beating while it takes long.
void awaitAnswer(PGconn* conn)
{
    while (PQisBusy(conn)) {
        pollfd socket{PQsocket(conn), POLLIN, 0};
        const int ready = socket.fd < 0 ? -1 : poll(&socket, 1, 100);
        if (ready < 0 && errno != EINTR)
            return; // PQgetResult tells the trouble
        if (ready == 0) // a tenth of a second without an answer
            SlowWork::beat();
        else if (PQconsumeInput(conn) != 1)
            return;
    }
}

std::vector<const char*> argsOf(const QVector<QByteArray>& values, const QVector<bool>& nulls)
{
    std::vector<const char*> args(values.size());
    for (int i = 0; i < values.size(); ++i)
        args[i] = nulls[i] ? nullptr : values[i].constData();
    return args;
}

// Writes sent ahead before the next statement waits: a bound, so that neither side's buffers fill
// while the other waits.
constexpr size_t kMostSent = 64;

} // namespace

std::unique_ptr<Result> Connection::run(const Prepared& p, const QVector<QByteArray>& values,
                                        const QVector<bool>& nulls, bool inTransaction)
{
    // A commit may only follow the checks of the writes before it, not travel with them.
    if (p.commit && std::any_of(m_sent.begin(), m_sent.end(), [](const auto& check) { return bool(check); }))
        drain();
    readyFor(p, inTransaction);
    const std::vector<const char*> args = argsOf(values, nulls);
    // A failed statement spoils the server's whole transaction, where the file's engine undoes the
    // statement alone: a write inside a transaction therefore runs in a savepoint of its own.
    if (inTransaction && p.write) {
        const size_t guard = m_sent.size();
        sendText("SAVEPOINT stmt");
        sendPrepared(p, args);
        sendText("RELEASE SAVEPOINT stmt");
        return std::make_unique<Result>(finishPipeline(guard + 1, guard), *this, p.namesRowId);
    }
    if (!m_sent.empty()) { // it travels with the writes sent ahead; its answer comes last
        sendPrepared(p, args);
        return std::make_unique<Result>(finishPipeline(m_sent.size() - 1), *this, p.namesRowId);
    }
    PGresult* res = nullptr;
    if (PQsendQueryPrepared(m_conn, p.name.constData(), int(args.size()), args.data(), nullptr, nullptr, 0) == 1) {
        // As PQexecPrepared answers: the last result, or the first failure.
        for (;;) {
            awaitAnswer(m_conn);
            PGresult* r = PQgetResult(m_conn);
            if (!r)
                break;
            if (res && PQresultStatus(res) == PGRES_FATAL_ERROR) {
                PQclear(r);
                continue;
            }
            PQclear(res);
            res = r;
        }
    }
    const ExecStatusType status = PQresultStatus(res);
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK)
        raise(res);
    return std::make_unique<Result>(res, *this, p.namesRowId);
}

void Connection::send(const Prepared& p, const QVector<QByteArray>& values, const QVector<bool>& nulls,
                      bool inTransaction, std::function<void(int)> check)
{
    if (m_sent.size() >= kMostSent)
        drain();
    readyFor(p, inTransaction);
    sendPrepared(p, argsOf(values, nulls));
    m_sent.back() = std::move(check);
}

void Connection::readyFor(const Prepared& p, bool inTransaction)
{
    if (m_sent.empty()) // with writes on their way, a lost connection is told when they are read
        reconnectIfLost(inTransaction);
    if (p.session != m_session)
        prepareOnServer(p);
    syncClock();
}

void Connection::sendPrepared(const Prepared& p, const std::vector<const char*>& args)
{
    pipe([&] {
        return PQsendQueryPrepared(m_conn, p.name.constData(), int(args.size()), args.data(), nullptr, nullptr, 0);
    });
}

void Connection::sendText(const char* sql)
{
    pipe([&] { return PQsendQueryParams(m_conn, sql, 0, nullptr, nullptr, nullptr, nullptr, 0); });
}

void Connection::pipe(const std::function<int()>& sendIt)
{
    if (m_sent.empty() && PQenterPipelineMode(m_conn) != 1)
        raise(nullptr);
    m_sent.emplace_back();
    if (sendIt() != 1) {
        finishPipeline(); // the answers so far are read, and the trouble told
        raise(nullptr);
    }
}

void Connection::drain()
{
    if (!m_sent.empty())
        finishPipeline();
}

void Connection::discardSent()
{
    for (auto& check : m_sent)
        check = nullptr;
    try {
        drain();
    } catch (const DbError&) {
    }
}

PGresult* Connection::finishPipeline(size_t keep, size_t guard)
{
    std::vector<std::function<void(int)>> sent;
    sent.swap(m_sent);
    std::vector<int> changed(sent.size(), 0);
    PGresult* failed = nullptr; // the first error
    size_t failedAt = 0;
    PGresult* kept = nullptr;
    size_t command = 0;
    if (PQpipelineSync(m_conn) == 1) {
        for (;;) {
            awaitAnswer(m_conn);
            PGresult* r = PQgetResult(m_conn);
            if (!r) { // the end of one command's answer
                if (PQstatus(m_conn) == CONNECTION_BAD)
                    break;
                ++command;
                continue;
            }
            const ExecStatusType status = PQresultStatus(r);
            if (status == PGRES_PIPELINE_SYNC) {
                PQclear(r);
                break;
            }
            if (status == PGRES_FATAL_ERROR && !failed) {
                failed = r;
                failedAt = command;
            } else if ((status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) && command < sent.size()) {
                changed[command] = atoi(PQcmdTuples(r));
                if (command == keep)
                    kept = r;
                else
                    PQclear(r);
            } else {
                PQclear(r);
            }
        }
    }
    PQexitPipelineMode(m_conn);
    const auto letGo = [&] {
        if (kept)
            PQclear(kept);
    };
    // Before the savepoint, a failure gives the whole transaction up.
    if (PQstatus(m_conn) == CONNECTION_BAD || (failed && failedAt < guard)) {
        letGo();
        raise(failed);
    }
    try {
        for (size_t i = 0; i < sent.size(); ++i)
            if (sent[i])
                sent[i](changed[i]);
    } catch (...) {
        letGo();
        if (failed)
            PQclear(failed);
        // Nothing of the transaction may stay once a check gave it up.
        PQclear(PQexec(m_conn, "ROLLBACK"));
        throw;
    }
    if (failed) { // in the savepoint: the statement alone is undone
        letGo();
        if (PQtransactionStatus(m_conn) == PQTRANS_INERROR)
            PQclear(PQexec(m_conn, "ROLLBACK TO SAVEPOINT stmt; RELEASE SAVEPOINT stmt"));
        raise(failed);
    }
    if (keep < sent.size() && !kept)
        raise(nullptr);
    return kept;
}

void Connection::script(const QByteArray& sql)
{
    drain();
    // Scripts run inside the program's transactions too, unseen here: a lost connection is only told.
    reconnectIfLost(true);
    PGresult* res = PQexec(m_conn, sql.constData());
    const ExecStatusType status = PQresultStatus(res);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && status != PGRES_EMPTY_QUERY)
        raise(res);
    PQclear(res);
}

void Connection::copyIn(const QByteArray& copyStatement, const QByteArray& rows)
{
    drain();
    reconnectIfLost(true); // a copy runs in a transaction
    PGresult* res = PQexec(m_conn, copyStatement.constData());
    if (PQresultStatus(res) != PGRES_COPY_IN)
        raise(res);
    PQclear(res);
    if (PQputCopyData(m_conn, rows.constData(), int(rows.size())) != 1 || PQputCopyEnd(m_conn, nullptr) != 1)
        raise(nullptr);
    // The outcome first, then whatever follows it, so the connection is ready for the next statement.
    PGresult* outcome = PQgetResult(m_conn);
    while (PGresult* more = PQgetResult(m_conn))
        PQclear(more);
    if (PQresultStatus(outcome) != PGRES_COMMAND_OK)
        raise(outcome);
    PQclear(outcome);
}

// A lost connection holds no transaction any more.
bool Connection::idle() const
{
    if (!m_sent.empty()) // the transaction's writes are on their way
        return false;
    const PGTransactionStatusType status = PQtransactionStatus(m_conn);
    return status == PQTRANS_IDLE || status == PQTRANS_UNKNOWN;
}

bool Connection::aborted() const { return PQtransactionStatus(m_conn) == PQTRANS_INERROR; }

QString Connection::declType(unsigned table, int column)
{
    const quint64 key = (quint64(table) << 16) | quint64(column);
    auto it = m_declTypes.constFind(key);
    if (it != m_declTypes.cend())
        return *it;
    drain();
    const QByteArray t = QByteArray::number(table), c = QByteArray::number(column);
    const char* values[] = {t.constData(), c.constData()};
    PGresult* res = PQexecParams(m_conn,
                                 "SELECT c.relname, a.attname FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid "
                                 "WHERE a.attrelid = $1::oid AND a.attnum = $2::int2",
                                 2, nullptr, values, nullptr, nullptr, 0);
    QString type;
    if (PQresultStatus(res) == PGRES_TUPLES_OK && PQntuples(res) == 1)
        type = Schema::declType(QString::fromUtf8(PQgetvalue(res, 0, 0)), QString::fromUtf8(PQgetvalue(res, 0, 1)));
    PQclear(res);
    m_declTypes.insert(key, type);
    return type;
}

// ---------------------------------------------------------------------------

Result::Result(PGresult* res, Connection& conn, bool namesRowId) : m_res(res), m_conn(conn)
{
    m_rows = PQntuples(res);
    m_changed = QByteArray(PQcmdTuples(res)).toInt();
    bool rowIdSeen = false;
    for (int i = 0, n = PQnfields(res); i < n; ++i) {
        if (qstrcmp(PQfname(res, i), "rowid") == 0) {
            if (!namesRowId || rowIdSeen)
                continue;
            rowIdSeen = true;
        }
        m_columns.push_back(i);
        m_types.push_back(PQftype(res, i));
    }
}

Result::~Result() { PQclear(m_res); }

int Result::columns() const { return int(m_columns.size()); }

QString Result::columnName(int i) const { return QString::fromUtf8(PQfname(m_res, m_columns[i])); }

QString Result::declType(int i) const
{
    const Oid table = PQftable(m_res, m_columns[i]);
    return table == InvalidOid ? QString() : m_conn.declType(table, PQftablecol(m_res, m_columns[i]));
}

bool Result::isNull(int row, int i) const { return PQgetisnull(m_res, row, m_columns[i]); }

std::string_view Result::text(int row, int i) const
{
    const int c = m_columns[i];
    return std::string_view(PQgetvalue(m_res, row, c), std::size_t(PQgetlength(m_res, row, c)));
}

QVariant Result::value(int row, int i) const
{
    if (isNull(row, i))
        return {};
    const std::string_view t = text(row, i);
    switch (m_types[i]) {
    case kBool:
        return qlonglong(t == "t" ? 1 : 0);
    case kInt2:
    case kInt4:
    case kInt8:
    case kOid:
        return QByteArray::fromRawData(t.data(), qsizetype(t.size())).toLongLong();
    case kFloat4:
    case kFloat8:
    case kNumeric:
        if (isIntegerText(t))
            return QByteArray::fromRawData(t.data(), qsizetype(t.size())).toLongLong();
        return QByteArray::fromRawData(t.data(), qsizetype(t.size())).toDouble();
    case kBytea: {
        size_t n = 0;
        unsigned char* raw = PQunescapeBytea(reinterpret_cast<const unsigned char*>(t.data()), &n);
        const QByteArray out(reinterpret_cast<const char*>(raw), qsizetype(n));
        PQfreemem(raw);
        return out;
    }
    default:
        return QString::fromUtf8(t.data(), qsizetype(t.size()));
    }
}

} // namespace Pg
