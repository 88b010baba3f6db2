#include "core/ShopCopy.h"

#include "db/Database.h"
#include "db/PgConnection.h"
#include "db/PgDialect.h"
#include "db/PgSchema.h"
#include "db/Schema.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <limits>
#include <memory>

namespace ShopCopy {

namespace {

constexpr int kBlock = 2000; // rows read at a time from the source
constexpr int kBatch = 32;   // rows written by one statement (the file looks parameters up by name one by one)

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

// The stored columns of a table as the copy reads and writes them: the row id first where the
// table has no AutoNumber key of its own (the file's hidden row id, the server's rowid column).
QStringList copiedColumns(const Schema::Table& t, bool withRowId)
{
    QStringList cols;
    if (withRowId)
        cols << QStringLiteral("rowid");
    for (const Schema::Column& c : t.columns)
        cols << q(c.name);
    return cols;
}

void copyTable(Database& from, Database& to, const Schema::Table& t, qint64& done, qint64 total,
               const Progress& progress)
{
    const bool withRowId = !hasAutoNumber(t);
    const QStringList cols = copiedColumns(t, withRowId);
    const QString read = QStringLiteral("SELECT rowid AS copy_id, %1 FROM %2 WHERE rowid > :after ORDER BY rowid LIMIT %3")
                             .arg(cols.join(QStringLiteral(", ")), q(t.name))
                             .arg(kBlock);
    QString insertHead = QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(q(t.name), cols.join(QStringLiteral(", ")));
    qint64 after = std::numeric_limits<qint64>::min();
    std::vector<QVector<QVariant>> rows;
    auto flush = [&] {
        for (size_t start = 0; start < rows.size(); start += kBatch) {
            const size_t end = std::min(rows.size(), start + kBatch);
            QStringList tuples;
            Params values;
            for (size_t r = start; r < end; ++r) {
                QStringList marks;
                for (int c = 0; c < cols.size(); ++c) {
                    const QString name = QStringLiteral("v%1_%2").arg(r - start).arg(c);
                    marks << QLatin1Char(':') + name;
                    values.insert(name, rows[r][c]);
                }
                tuples << QLatin1Char('(') + marks.join(QLatin1Char(',')) + QLatin1Char(')');
            }
            to.exec(insertHead + tuples.join(QLatin1Char(',')), values);
            done += qint64(end - start);
            if (progress)
                progress(done, total);
        }
        rows.clear();
    };
    for (;;) {
        Statement st(from, read);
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
        flush();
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
        Transaction writing(*to);
        if (to->server())
            PgSchema::create(*to);
        else
            Schema::createTables(*to);
        for (const Schema::Table& t : Schema::tables())
            copyTable(*from, *to, t, done, total, progress);
        advanceCounters(*to);
        writing.commit();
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
