// Matching a sheet's columns, reading and checking its rows, and writing them all or none.
#include "core/DataImport.h"

#include "core/CsvText.h"
#include "db/Schema.h"

#include <QCryptographicHash>
#include <QDate>
#include <QHash>
#include <QRegularExpression>
#include <QSettings>

#include <cmath>

namespace DataImport {

namespace {

QString norm(QString caption)
{
    caption = caption.trimmed();
    while (caption.endsWith(QChar(0xFF1A)) || caption.endsWith(QLatin1Char(':')))
        caption.chop(1);
    caption.remove(QLatin1Char(' ')).remove(QChar(0x3000));
    return caption.toLower();
}

const Schema::Column* columnOf(const QString& table, const QString& column)
{
    const Schema::Table* t = Schema::table(table);
    if (!t)
        return nullptr;
    for (const Schema::Column& c : t->columns)
        if (c.name.compare(column, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

// The choices the program keeps for the clerk between runs (~/.config/bookrental/bookrental.conf).
QSettings programSettings() { return QSettings(QStringLiteral("bookrental"), QStringLiteral("bookrental")); }

QString settingsKey(const Kind& kind, const QStringList& header)
{
    QStringList normed;
    for (const QString& h : header)
        normed << norm(h);
    const QByteArray shape = QCryptographicHash::hash(normed.join(QLatin1Char('\x1f')).toUtf8(), QCryptographicHash::Sha1);
    return QStringLiteral("import/%1/%2").arg(kind.id, QString::fromLatin1(shape.toHex()));
}

// An amount as shops write it: "1,200", "NT$120", " 85 ".
QString plainNumber(QString s)
{
    s = s.trimmed();
    s.remove(QLatin1Char(',')).remove(QLatin1Char(' '));
    if (s.startsWith(QLatin1String("-NT$"), Qt::CaseInsensitive))
        s = QLatin1Char('-') + s.mid(4);
    else if (s.startsWith(QLatin1String("NT$"), Qt::CaseInsensitive))
        s = s.mid(3);
    else if (s.startsWith(QLatin1Char('$')))
        s = s.mid(1);
    return s;
}

QDate readDate(const QString& cell)
{
    const QString s = cell.trimmed();
    // A date cell of a workbook arrives as its day number (days since 1899-12-30).
    bool isNumber = false;
    const double serial = s.toDouble(&isNumber);
    if (isNumber) {
        if (serial >= 1 && serial < 2958466 && !s.contains(QLatin1Char('-')))
            return QDate(1899, 12, 30).addDays(qint64(std::floor(serial)));
        return {};
    }
    static const QRegularExpression re(QStringLiteral(R"(^(\d{2,4})[-/.年](\d{1,2})[-/.月](\d{1,2})日?(?:[ T]\d{1,2}:\d{2}(?::\d{2})?)?$)"));
    const QRegularExpressionMatch m = re.match(s);
    if (!m.hasMatch())
        return {};
    int year = m.captured(1).toInt();
    if (m.captured(1).size() <= 3)
        year += 1911; // the Republic's years, as older Taiwanese programs write them ("75/3/15")
    return QDate(year, m.captured(2).toInt(), m.captured(3).toInt());
}

bool sameValue(const QVariant& fileValue, const QVariant& stored, Schema::Type type)
{
    if (fileValue.isNull() || stored.isNull())
        return fileValue.isNull() == stored.isNull();
    switch (type) {
    case Schema::Type::Date:
        return dbDate(stored) == fileValue.toDate();
    case Schema::Type::YesNo:
        return stored.toLongLong() == (fileValue.toBool() ? 1 : 0);
    case Schema::Type::Int16:
    case Schema::Type::Int32:
    case Schema::Type::Number:
        return stored.toDouble() == fileValue.toDouble();
    default:
        return stored.toString() == fileValue.toString();
    }
}

} // namespace

QVariant readCell(const QString& table, const QString& column, const QString& caption, const QString& cell,
                  QString* error)
{
    const Schema::Column* c = columnOf(table, column);
    if (cell.trimmed().isEmpty() || !c)
        return {};
    const auto refuse = [&](const QString& what) {
        *error = QStringLiteral("「%1」%2，檔案裡是「%3」").arg(caption, what, cell.trimmed());
        return QVariant();
    };
    switch (c->type) {
    case Schema::Type::Text:
    case Schema::Type::Memo: {
        QString t = cell.trimmed();
        // The guard an export puts before a text that a spreadsheet would take for a formula.
        static const QRegularExpression guarded(QStringLiteral("^'[=+\\-@]"));
        if (guarded.match(t).hasMatch())
            t.remove(0, 1);
        if (c->type == Schema::Type::Text && t.size() > c->size) {
            *error = QStringLiteral("「%1」最多 %2 個字，現在有 %3 個字").arg(caption).arg(c->size).arg(t.size());
            return {};
        }
        return t;
    }
    case Schema::Type::Int16:
    case Schema::Type::Int32: {
        const Schema::WholeRange range = *Schema::wholeRange(table, column);
        bool ok = false;
        const double d = plainNumber(cell).toDouble(&ok);
        if (!ok || d != std::trunc(d) || d < double(range.low) || d > double(range.high))
            return refuse(Schema::rangeText(range));
        return qint64(d);
    }
    case Schema::Type::Number: {
        bool ok = false;
        const double d = plainNumber(cell).toDouble(&ok);
        if (!ok || !std::isfinite(d))
            return refuse(QStringLiteral("必須是數字"));
        if (d == std::trunc(d) && std::fabs(d) < 1e15)
            return qint64(d);
        return d;
    }
    case Schema::Type::Date: {
        const QDate d = readDate(cell);
        if (!d.isValid() || d.year() < 1800 || d.year() > 9999)
            return refuse(QStringLiteral("不是正確的日期（例如 2026-03-10）"));
        return d;
    }
    case Schema::Type::YesNo: {
        static const QStringList yes{QStringLiteral("是"), QStringLiteral("y"), QStringLiteral("yes"), QStringLiteral("1"),
                                     QStringLiteral("true"), QStringLiteral("v"), QStringLiteral("✓"),
                                     QStringLiteral("x"), QStringLiteral("●")};
        static const QStringList no{QStringLiteral("否"), QStringLiteral("n"), QStringLiteral("no"), QStringLiteral("0"),
                                    QStringLiteral("false")};
        const QString t = cell.trimmed().toLower();
        if (yes.contains(t))
            return true;
        if (no.contains(t))
            return false;
        return refuse(QStringLiteral("必須是「是」或「否」"));
    }
    case Schema::Type::AutoNumber:
        return {};
    }
    return {};
}

Mapping matchCaptions(const Kind& kind, const QStringList& header)
{
    QHash<QString, int> byCaption;
    for (int i = 0; i < kind.fields.size(); ++i) {
        const Field& f = kind.fields[i];
        for (const QString& c : QStringList{f.caption, f.column} + f.aliases)
            if (!byCaption.contains(norm(c)))
                byCaption.insert(norm(c), i);
    }
    Mapping m;
    QSet<int> taken;
    for (const QString& h : header) {
        const int i = byCaption.value(norm(h), -1);
        m << (i >= 0 && !taken.contains(i) ? i : -1);
        if (i >= 0)
            taken.insert(i);
    }
    return m;
}

Mapping rememberedOrMatched(const Kind& kind, const QStringList& header)
{
    const QStringList columns = programSettings().value(settingsKey(kind, header)).toStringList();
    if (columns.size() != header.size())
        return matchCaptions(kind, header);
    Mapping m;
    for (const QString& column : columns) {
        int found = -1;
        for (int i = 0; i < kind.fields.size(); ++i)
            if (kind.fields[i].column == column)
                found = i;
        m << found;
    }
    return mappingProblem(kind, m).isEmpty() ? m : matchCaptions(kind, header);
}

void remember(const Kind& kind, const QStringList& header, const Mapping& mapping)
{
    QStringList columns;
    for (int i : mapping)
        columns << (i >= 0 && i < kind.fields.size() ? kind.fields[i].column : QString());
    programSettings().setValue(settingsKey(kind, header), columns);
}

QString mappingProblem(const Kind& kind, const Mapping& mapping)
{
    QSet<int> seen;
    bool hasKey = false;
    for (int i : mapping) {
        if (i < 0 || i >= kind.fields.size())
            continue;
        if (seen.contains(i))
            return QStringLiteral("「%1」被兩個欄位選到了，每個資料欄位只能對應一個檔案欄位。").arg(kind.fields[i].caption);
        seen.insert(i);
        if (kind.fields[i].column == kind.key)
            hasKey = true;
    }
    if (!hasKey) {
        QString keyCaption = kind.key;
        for (const Field& f : kind.fields)
            if (f.column == kind.key)
                keyCaption = f.caption;
        return QStringLiteral("檔案裡沒有「%1」欄，請指定哪一欄是%1。").arg(keyCaption);
    }
    return {};
}

int Checked::newRows() const
{
    int n = 0;
    for (const Row& r : rows)
        n += r.rowId == 0 ? 1 : 0;
    return n;
}

int Checked::existing() const { return int(rows.size()) - newRows(); }

int Checked::differing() const
{
    int n = 0;
    for (const Row& r : rows)
        n += r.rowId != 0 && r.differs ? 1 : 0;
    return n;
}

Checked check(Database& db, const Kind& kind, const Sheet& sheet, const Mapping& mapping, const Progress& progress)
{
    Checked out;
    QHash<QString, int> seenKeys; // lower-case code -> line
    const QString lookup =
        QStringLiteral("SELECT rowid AS \"rowid\", * FROM \"%1\" WHERE \"%2\" = :key").arg(kind.table, kind.key);
    const int total = int(sheet.rows.size());
    for (int r = 0; r < total; ++r) {
        if (progress && r % 200 == 0)
            progress(r, total);
        const SheetRow& line = sheet.rows[r];
        const auto refuse = [&](const QString& reason) { out.refused << Refused{line.line, reason, line.cells}; };
        Values file;
        QSet<QString> given;
        QString error;
        for (int c = 0; c < mapping.size() && error.isEmpty(); ++c) {
            const int f = mapping[c];
            if (f < 0 || f >= kind.fields.size())
                continue;
            const Field& field = kind.fields[f];
            const QVariant v = readCell(kind.table, field.column, field.caption, line.cells.value(c), &error);
            if (!v.isNull()) {
                file.insert(field.column, v);
                given.insert(field.column);
            }
        }
        if (!error.isEmpty()) {
            refuse(error);
            continue;
        }
        const QString key = file.value(kind.key).toString();
        Values row;
        qint64 rowId = 0;
        Values stored;
        if (!key.isEmpty()) {
            if (const auto dup = seenKeys.constFind(key.toLower()); dup != seenKeys.cend()) {
                refuse(QStringLiteral("「%1」在檔案第 %2 行已經出現過").arg(key).arg(dup.value()));
                continue;
            }
            seenKeys.insert(key.toLower(), line.line);
            Statement st(db, lookup);
            st.bind({{QStringLiteral("key"), key}});
            if (st.step()) {
                for (int i = 0; i < st.columnCount(); ++i)
                    stored.insert(st.columnName(i), st.value(i));
                rowId = stored.value(QStringLiteral("rowid")).toLongLong();
                stored.remove(QStringLiteral("rowid"));
            }
        }
        if (rowId == 0 && kind.defaults)
            kind.defaults(row);
        else
            row = stored;
        for (auto it = file.cbegin(); it != file.cend(); ++it)
            row.insert(it.key(), it.value());
        if (kind.check) {
            const QString reason = kind.check(db, row, given, rowId == 0);
            if (!reason.isEmpty()) {
                refuse(reason);
                continue;
            }
        }
        Checked::Row accepted;
        accepted.line = line.line;
        accepted.rowId = rowId;
        accepted.key = stored.value(kind.key).toString();
        if (rowId == 0) {
            accepted.values = row;
        } else {
            for (const QString& column : given) {
                // The code of a row that exists keeps its stored spelling.
                if (column == kind.key || kind.keptWhenStored.contains(column))
                    continue;
                accepted.values.insert(column, row.value(column));
                const Schema::Column* c = columnOf(kind.table, column);
                if (c && !sameValue(row.value(column), stored.value(column), c->type))
                    accepted.differs = true;
            }
        }
        out.rows.push_back(std::move(accepted));
    }
    if (progress)
        progress(total, total);
    return out;
}

Outcome write(Database& db, const Kind& kind, const Checked& checked, Existing existing, const Progress& progress)
{
    Outcome out;
    Transaction tx(db);
    const int total = int(checked.rows.size());
    for (int r = 0; r < total; ++r) {
        if (progress && r % 200 == 0)
            progress(r, total);
        const Checked::Row& row = checked.rows[size_t(r)];
        if (row.rowId != 0 && (existing == Existing::Skip || !row.differs)) {
            ++out.unchanged;
            continue;
        }
        QStringList names, marks;
        Params p;
        int i = 0;
        for (auto it = row.values.cbegin(); it != row.values.cend(); ++it, ++i) {
            names << QLatin1Char('"') + it.key() + QLatin1Char('"');
            marks << QStringLiteral(":v%1").arg(i);
            p.insert(QStringLiteral("v%1").arg(i), it.value());
        }
        if (row.rowId == 0) {
            db.exec(QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)")
                        .arg(kind.table, names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                    p);
            ++out.added;
        } else {
            QStringList sets;
            for (int k = 0; k < names.size(); ++k)
                sets << names[k] + QStringLiteral(" = ") + marks[k];
            // The row checked must still be there under its code; else nothing of the file is written.
            p.insert(QStringLiteral("rid"), row.rowId);
            p.insert(QStringLiteral("key"), row.key);
            if (db.exec(QStringLiteral("UPDATE \"%1\" SET %2 WHERE rowid = :rid AND \"%3\" = :key COLLATE NOCASE")
                            .arg(kind.table, sets.join(QLatin1Char(',')), kind.key),
                        p)
                != 1)
                throw DbError(QStringLiteral("第 %1 行的「%2」在檢查之後已被變更或刪除，沒有匯入任何資料，請重新檢查檔案。")
                                  .arg(row.line)
                                  .arg(row.key));
            ++out.updated;
        }
    }
    tx.commit();
    if (progress)
        progress(total, total);
    return out;
}

QByteArray refusedCsv(const Sheet& sheet, const QList<Refused>& refused)
{
    // Opened in a spreadsheet to mend, a cell never runs as a formula; a number stays a number
    // (the import takes the apostrophe off again).
    auto line = [](const QStringList& cells) {
        QStringList out;
        for (const QString& c : cells) {
            bool number = false;
            c.toDouble(&number);
            out << csvField(number ? c : spreadsheetText(c));
        }
        return out.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    };
    const int width = int(sheet.header.size());
    QString text = line(sheet.header + QStringList{kLineCaption, kReasonCaption});
    for (const Refused& r : refused) {
        QStringList cells = r.cells.mid(0, width);
        while (cells.size() < width)
            cells << QString();
        text += line(cells + QStringList{QString::number(r.line), r.reason});
    }
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

} // namespace DataImport
