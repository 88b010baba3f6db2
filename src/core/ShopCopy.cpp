#include "core/ShopCopy.h"

#include "db/Database.h"
#include "db/EngineMessages.h"
#include "db/PgConnection.h"
#include "db/PgDialect.h"
#include "db/PgSchema.h"
#include "db/Schema.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <limits>
#include <sqlite3.h>
#include <unistd.h>
#include <memory>

namespace ShopCopy {

namespace {

constexpr int kBlock = 2000; // rows read, and written, at a time

QString q(const QString& name) { return QLatin1Char('"') + name + QLatin1Char('"'); }

bool hasAutoNumber(const Schema::Table& t)
{
    for (const Schema::Column& c : t.columns)
        if (c.type == Schema::Type::AutoNumber)
            return true;
    return false;
}

std::unique_ptr<Database> openSource(const QString& source)
{
    if (!Pg::isServerUri(source) && !QFileInfo(source).isFile())
        throw DbError(QStringLiteral("找不到要複製的資料庫檔案 %1").arg(QFileInfo(source).absoluteFilePath()));
    auto db = std::make_unique<Database>(source, Pg::isServerUri(source) ? Database::Open::Existing
                                                                         : Database::Open::ReadOnly);
    const QStringList gone = Schema::missing(*db);
    if (!gone.isEmpty())
        throw DbError(QStringLiteral("%1 不是本系統的資料庫（缺少 %2）")
                          .arg(db->path(), gone.mid(0, 5).join(QStringLiteral("、"))));
    return db;
}

std::unique_ptr<Database> openTarget(const QString& target)
{
    if (Pg::isServerUri(target)) {
        auto db = std::make_unique<Database>(target);
        if (!PgSchema::isEmpty(*db))
            throw DbError(QStringLiteral("伺服器上的資料庫 %1 已經有資料表，只能複製到空的資料庫。").arg(db->path()));
        return db;
    }
    if (QFileInfo::exists(target))
        throw DbError(QStringLiteral("檔案 %1 已經存在，只能複製到新的檔案。").arg(QFileInfo(target).absoluteFilePath()));
    return std::make_unique<Database>(target, Database::Open::CreateIfMissing);
}

// The columns of a table the source holds: a file of an older version may lack some added since
// (they get their defaults on the target). Asking by name for a column that is not there would not
// fail on a file: the engine takes an unknown quoted name for a text.
QSet<QString> sourceColumns(Database& from, const Schema::Table& t)
{
    Statement st(from, QStringLiteral("SELECT * FROM %1 LIMIT 0").arg(q(t.name)));
    st.step();
    QSet<QString> names;
    for (int i = 0; i < st.columnCount(); ++i)
        names.insert(st.columnName(i).toLower());
    return names;
}

// The stored columns of a table as the copy reads and writes them: the row id first where the
// table has no AutoNumber key of its own (the file's hidden row id, the server's rowid column).
QStringList copiedColumns(Database& from, const Schema::Table& t, bool withRowId)
{
    const QSet<QString> held = sourceColumns(from, t);
    QStringList cols;
    if (withRowId)
        cols << QStringLiteral("rowid");
    for (const Schema::Column& c : t.columns)
        if (held.contains(c.name.toLower()))
            cols << c.name;
    return cols;
}

// A value in the text form of the server's COPY: \N for nothing, and the separators escaped.
void appendCopyField(QByteArray& out, const QVariant& v)
{
    if (v.isNull() || !v.isValid()) {
        out += "\\N";
        return;
    }
    QByteArray text;
    switch (v.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
        text = QByteArray::number(v.toLongLong());
        break;
    case QMetaType::Double:
        text = QByteArray::number(v.toDouble(), 'g', 17);
        break;
    case QMetaType::Bool:
        text = v.toBool() ? "1" : "0";
        break;
    default:
        text = v.toString().toUtf8();
    }
    for (char c : std::as_const(text)) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
}

[[noreturn]] void fileError(Database& db)
{
    const int rc = sqlite3_extended_errcode(db.handle());
    throw DbError(EngineMessages::describe(rc, QString::fromUtf8(sqlite3_errmsg(db.handle()))), rc);
}

// Rows into a server go as one COPY per block read; into a file, through one INSERT prepared once
// and given its values by position.
class Writer {
public:
    Writer(Database& to, const Schema::Table& t, const QStringList& cols) : m_to(to)
    {
        QStringList names, marks;
        for (const QString& c : cols) {
            names << (c == QLatin1String("rowid") ? c : to.server() ? q(PgDialect::declaredName(c)) : q(c));
            marks << QStringLiteral("?");
        }
        if (to.server()) {
            m_head = QStringLiteral("COPY %1 (%2) FROM STDIN").arg(q(t.name), names.join(QStringLiteral(", "))).toUtf8();
            return;
        }
        const QByteArray insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                      .arg(q(t.name), names.join(QStringLiteral(", ")), marks.join(QLatin1Char(',')))
                                      .toUtf8();
        if (sqlite3_prepare_v2(to.handle(), insert.constData(), -1, &m_insert, nullptr) != SQLITE_OK)
            fileError(to);
    }
    ~Writer() { sqlite3_finalize(m_insert); }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    void write(const std::vector<QVector<QVariant>>& rows)
    {
        if (m_to.server()) {
            QByteArray data;
            for (const auto& row : rows) {
                for (int c = 0; c < row.size(); ++c) {
                    if (c > 0)
                        data += '\t';
                    appendCopyField(data, row[c]);
                }
                data += '\n';
            }
            m_to.server()->copyIn(m_head, data);
            return;
        }
        for (const auto& row : rows) {
            for (int c = 0; c < row.size(); ++c) {
                const QVariant& v = row[c];
                int rc = SQLITE_OK;
                if (v.isNull() || !v.isValid()) {
                    rc = sqlite3_bind_null(m_insert, c + 1);
                } else if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int) {
                    rc = sqlite3_bind_int64(m_insert, c + 1, v.toLongLong());
                } else if (v.typeId() == QMetaType::Double) {
                    rc = sqlite3_bind_double(m_insert, c + 1, v.toDouble());
                } else {
                    const QByteArray text = v.toString().toUtf8();
                    rc = sqlite3_bind_text(m_insert, c + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
                }
                if (rc != SQLITE_OK)
                    fileError(m_to);
            }
            const int rc = sqlite3_step(m_insert);
            sqlite3_reset(m_insert);
            if (rc != SQLITE_DONE)
                fileError(m_to);
        }
    }

private:
    Database& m_to;
    QByteArray m_head;
    sqlite3_stmt* m_insert = nullptr;
};

void copyTable(Database& from, Database& to, const Schema::Table& t, qint64& done, qint64 total,
               const Progress& progress)
{
    const bool withRowId = !hasAutoNumber(t);
    const QStringList cols = copiedColumns(from, t, withRowId);
    QStringList read;
    for (const QString& c : cols)
        read << (c == QLatin1String("rowid") ? c : q(c));
    const QString select = QStringLiteral("SELECT rowid AS copy_id, %1 FROM %2 WHERE rowid > :after ORDER BY rowid LIMIT %3")
                               .arg(read.join(QStringLiteral(", ")), q(t.name))
                               .arg(kBlock);
    Writer writer(to, t, cols);
    qint64 after = std::numeric_limits<qint64>::min();
    std::vector<QVector<QVariant>> rows;
    for (;;) {
        Statement st(from, select);
        st.bind({{QStringLiteral("after"), after}});
        int n = 0;
        while (st.step()) {
            ++n;
            after = st.integer(0);
            QVector<QVariant> row(cols.size());
            for (int c = 0; c < cols.size(); ++c)
                row[c] = st.value(c + 1);
            rows.push_back(std::move(row));
        }
        if (!rows.empty()) {
            writer.write(rows);
            done += qint64(rows.size());
            if (progress)
                progress(done, total);
            rows.clear();
        }
        if (n < kBlock)
            break;
    }
}

// After rows came with their own keys, a server's counters go on after the largest.
void advanceCounters(Database& to)
{
    if (!to.server())
        return;
    for (const Schema::Table& t : Schema::tables()) {
        QString key = QStringLiteral("rowid");
        for (const Schema::Column& c : t.columns)
            if (c.type == Schema::Type::AutoNumber)
                key = PgDialect::declaredName(c.name);
        to.server()->script(QStringLiteral("SELECT setval(pg_get_serial_sequence('%1', '%2'), "
                                           "coalesce((SELECT max(%3) FROM %1), 0) + 1, false);")
                                .arg(q(t.name), key == QLatin1String("rowid") ? key : key, q(key))
                                .toUtf8());
    }
}

QByteArray storedForm(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return QByteArrayLiteral("\x01N");
    switch (v.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
        return QByteArray::number(v.toLongLong());
    case QMetaType::Double:
        return QByteArray::number(v.toDouble(), 'g', 17);
    default:
        return v.toString().toUtf8();
    }
}

} // namespace

void copy(const QString& source, const QString& target, const Progress& progress)
{
    std::unique_ptr<Database> from = openSource(source);
    const bool newFile = !Pg::isServerUri(target);
    std::unique_ptr<Database> to = openTarget(target);
    try {
        qint64 total = 0, done = 0;
        for (const Schema::Table& t : Schema::tables())
            total += from->scalar(QStringLiteral("SELECT COUNT(*) FROM ") + q(t.name)).toLongLong();
        // The source reads one state of the shop throughout, without locking anybody out.
        from->execScript(from->server() ? QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY")
                                        : QStringLiteral("BEGIN DEFERRED"));
        // A new file that the copy does not finish is removed: until its end nothing in it needs to
        // wait for the disk, and it is made safe on the disk once, whole.
        if (newFile)
            to->execScript(QStringLiteral("PRAGMA synchronous = OFF; PRAGMA cache_size = -65536;"));
        Transaction writing(*to);
        if (to->server())
            PgSchema::create(*to);
        else
            Schema::createTables(*to);
        for (const Schema::Table& t : Schema::tables())
            copyTable(*from, *to, t, done, total, progress);
        advanceCounters(*to);
        writing.commit();
        if (newFile) {
            // The shop's own mode, as a shop file made by the program has.
            to->execScript(QStringLiteral("PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL;"));
            to.reset();
            QFile written(target);
            if (!written.open(QIODevice::ReadOnly) || ::fsync(written.handle()) != 0)
                throw DbError(QStringLiteral("無法寫入 %1").arg(QFileInfo(target).absoluteFilePath()));
        }
        from->execScript(QStringLiteral("COMMIT"));
    } catch (const DbError&) {
        to.reset();
        if (newFile)
            QFile::remove(target);
        throw;
    }
}

std::map<QString, QString> checksums(Database& db)
{
    std::map<QString, QString> out;
    for (const Schema::Table& t : Schema::tables()) {
        QStringList cols;
        for (const Schema::Column& c : t.columns)
            cols << q(c.name);
        Statement st(db, QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid").arg(cols.join(QStringLiteral(", ")), q(t.name)));
        QCryptographicHash hash(QCryptographicHash::Sha256);
        qint64 rows = 0;
        while (st.step()) {
            ++rows;
            for (int c = 0; c < cols.size(); ++c) {
                hash.addData(storedForm(st.value(c)));
                hash.addData(QByteArrayView("\x1f", 1));
            }
            hash.addData(QByteArrayView("\x1e", 1));
        }
        out[t.name] = QStringLiteral("%1 %2").arg(rows).arg(QString::fromLatin1(hash.result().toHex()));
    }
    return out;
}

} // namespace ShopCopy
