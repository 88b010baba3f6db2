// Taking a grid's records as shown, and the CSV and Excel exports.
#include "framework/GridExport.h"

#include "db/Database.h"
#include "framework/DBGrid.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QSaveFile>

#include <xlsxwriter.h>

#include <cmath>

namespace {

bool truthyValue(const QVariant& v)
{
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (ok)
        return d != 0;
    const QString s = v.toString().trimmed();
    return s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || s == QStringLiteral("是");
}

// The stored value of a record's cell (empty when a calculated field fails).
QVariant storedValue(const DatasetModel& m, int recNo, int c)
{
    const Dataset* ds = m.dataset();
    const int f = ds ? ds->fieldIndex(m.column(c)->field()) : -1;
    try {
        return f >= 0 ? ds->valueAt(recNo, f) : QVariant();
    } catch (...) {
        return {};
    }
}

// Grouped values are the same as the grid groups them: numbers by value, text without regard to case.
bool sameGroup(const QVariant& a, const QVariant& b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    bool okA = false, okB = false;
    const double x = a.toDouble(&okA), y = b.toDouble(&okB);
    if (okA && okB)
        return x == y;
    return a.toString().compare(b.toString(), Qt::CaseInsensitive) == 0;
}

// The typed value of a cell for a file, and the same as CSV text.
void fileValue(const DatasetModel& m, const ShownColumn& col, int recNo, int c, QVariant* data, QString* text)
{
    const QVariant v = storedValue(m, recNo, c);
    switch (col.kind) {
    case ColumnKind::Date: {
        if (v.isNull())
            break;
        const QDateTime dt = v.typeId() == QMetaType::QDate ? v.toDate().startOfDay() : dbDateTime(v);
        if (!dt.isValid()) {
            *text = v.toString();
            *data = *text;
        } else if (col.withTime()) {
            *data = dt;
            *text = dt.toString(col.format.contains(QLatin1Char('s')) ? QStringLiteral("yyyy-MM-dd HH:mm:ss")
                                                                      : QStringLiteral("yyyy-MM-dd HH:mm"));
        } else {
            *data = dt.date();
            *text = dt.date().toString(QStringLiteral("yyyy-MM-dd"));
        }
        return;
    }
    case ColumnKind::Number:
    case ColumnKind::Money: {
        bool ok = false;
        const double d = v.toDouble(&ok);
        if (v.isNull() || !ok)
            break;
        *data = d;
        *text = formatNumber(d, QString()); // plain: no separators, no currency
        return;
    }
    case ColumnKind::Check:
        *text = v.isNull() ? QString() : (truthyValue(v) ? QStringLiteral("是") : QStringLiteral("否"));
        *data = *text;
        return;
    default:
        *text = m.displayTextOfRecNo(recNo, c);
        *data = *text;
        return;
    }
    *text = m.displayTextOfRecNo(recNo, c);
    if (!text->isEmpty())
        *data = *text;
}

} // namespace

bool ShownColumn::withTime() const
{
    return kind == ColumnKind::Date && (format.contains(QLatin1Char('h')) || format.contains(QLatin1Char('H')));
}

bool GridSnapshot::hasBands() const
{
    for (const ShownColumn& c : columns)
        if (!c.band.isEmpty() && !c.fileOnly)
            return true;
    return false;
}

GridSnapshot snapshotGrid(const DBGrid& grid, const std::function<void(int, int)>& progress)
{
    GridSnapshot out;
    const DatasetModel& m = *grid.datasetModel();
    const Dataset* ds = m.dataset();
    const bool grouped = m.isGrouped() && ds && ds->isOpen() && ds->fieldIndex(m.groupField()) >= 0;
    const int groupColumn = grouped ? m.columnOf(m.groupField()) : -1;
    auto describe = [&](int c, bool fileOnly) {
        const GridColumn* gc = m.column(c);
        return ShownColumn{gc->caption(), gc->band(), gc->alignment(), m.kindOf(c), gc->format(), fileOnly};
    };
    // The grouped column leads the file when the grid hides it: the headings name it on paper.
    QList<int> cols;
    if (groupColumn >= 0 && grid.isColumnHidden(groupColumn)) {
        cols << groupColumn;
        out.columns << describe(groupColumn, true);
    }
    const QHeaderView* header = grid.horizontalHeader();
    for (int v = 0; v < header->count(); ++v) {
        const int c = header->logicalIndex(v);
        if (grid.isColumnHidden(c) || !m.column(c))
            continue;
        cols << c;
        out.columns << describe(c, false);
    }
    if (!ds || !ds->isOpen())
        return out;

    // Records come from the dataset itself, in its order (the grid sorts and groups the dataset), so
    // closed groups and rows not fetched yet are read as well.
    const int total = ds->recordCount();
    auto record = [&](int recNo) {
        ShownRow shown;
        for (int i = 0; i < cols.size(); ++i) {
            QVariant data;
            QString text;
            fileValue(m, out.columns[i], recNo, cols[i], &data, &text);
            shown.texts << m.displayTextOfRecNo(recNo, cols[i]);
            shown.values << text;
            shown.data << data;
        }
        out.rows << shown;
    };
    int done = 0;
    auto tick = [&] {
        if (progress && done % 500 == 0)
            progress(done, total);
        ++done;
    };
    if (grouped) {
        // Runs of records with one value of the grouped field, each after its heading, worded as the
        // grid's group rows are ("客戶代碼：B00001（10 筆）").
        const int f = ds->fieldIndex(m.groupField());
        const GridColumn* gc = groupColumn >= 0 ? m.column(groupColumn) : nullptr;
        for (int first = 1; first <= total;) {
            const QVariant value = ds->valueAt(first, f);
            int end = first + 1;
            while (end <= total && sameGroup(ds->valueAt(end, f), value))
                ++end;
            ShownRow heading;
            heading.groupLine = true;
            heading.texts << (gc ? gc->caption() : m.groupField()) + QStringLiteral("：") +
                                 (gc ? m.displayTextOfRecNo(first, groupColumn) : value.toString()) +
                                 QStringLiteral("（%1 筆）").arg(end - first);
            out.rows << heading;
            for (int r = first; r < end; ++r) {
                tick();
                record(r);
            }
            first = end;
        }
    } else {
        for (int r = 1; r <= total; ++r) {
            tick();
            record(r);
        }
    }
    if (progress)
        progress(total, total);
    return out;
}

QByteArray gridCsv(const GridSnapshot& snapshot)
{
    QString text;
    auto line = [&text](const QStringList& fields) {
        QStringList quoted;
        for (const QString& f : fields)
            quoted << csvField(f);
        text += quoted.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    };
    QStringList captions;
    for (const ShownColumn& c : snapshot.columns)
        captions << spreadsheetText(c.caption);
    line(captions);
    for (const ShownRow& r : snapshot.rows) {
        if (r.groupLine)
            continue;
        QStringList fields = r.values;
        for (int i = 0; i < fields.size() && i < snapshot.columns.size(); ++i) {
            const ColumnKind k = snapshot.columns[i].kind;
            // Numbers, amounts and dates are written plain (a negative amount stays a number).
            if (k != ColumnKind::Number && k != ColumnKind::Money && k != ColumnKind::Date)
                fields[i] = spreadsheetText(fields[i]);
        }
        line(fields);
    }
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

bool writeGridCsv(const DBGrid& grid, const QString& path, QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(gridCsv(snapshotGrid(grid))) < 0 || !file.commit()) {
        if (error)
            *error = QStringLiteral("無法寫入檔案「%1」：%2").arg(path, file.errorString());
        return false;
    }
    return true;
}

// --- Excel -------------------------------------------------------------------------------------

QString excelNumberFormat(const QString& displayFormat, ColumnKind kind)
{
    if (displayFormat.isEmpty())
        return kind == ColumnKind::Money ? QStringLiteral("#,##0") : QString();
    QStringList sections;
    QString literal;
    int minInt = 0, minDec = 0, maxDec = 0;
    bool thousands = false, seenDigit = false, seenPoint = false, quoted = false;
    QChar quote;
    QString before, after;
    auto flushLiteral = [&] {
        if (literal.isEmpty())
            return;
        (seenDigit ? after : before) += QLatin1Char('"') + literal + QLatin1Char('"');
        literal.clear();
    };
    auto endSection = [&] {
        flushLiteral();
        QString number = thousands ? QStringLiteral("#,##0") : QString(qMax(1, minInt), QLatin1Char('0'));
        if (maxDec > 0)
            number += QLatin1Char('.') + QString(minDec, QLatin1Char('0')) + QString(maxDec - minDec, QLatin1Char('#'));
        sections << before + (seenDigit ? number : QString()) + after;
        before.clear(), after.clear();
        minInt = minDec = maxDec = 0;
        thousands = seenDigit = seenPoint = false;
    };
    for (QChar c : displayFormat) {
        if (quoted) {
            if (c == quote)
                quoted = false;
            else if (c != QLatin1Char('"'))
                literal += c;
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quoted = true;
            quote = c;
        } else if (c == QLatin1Char(';')) {
            endSection();
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            flushLiteral();
            seenDigit = true;
            if (seenPoint) {
                ++maxDec;
                if (c == QLatin1Char('0'))
                    minDec = maxDec;
            } else if (c == QLatin1Char('0')) {
                ++minInt;
            }
        } else if (c == QLatin1Char(',') && !seenPoint) {
            thousands = true;
        } else if (c == QLatin1Char('.')) {
            seenPoint = true;
        } else {
            literal += c;
        }
    }
    endSection();
    return sections.join(QLatin1Char(';'));
}

namespace {

// A cell's width in Excel's units (one digit): wide characters count two.
int excelWidth(const QString& s)
{
    int w = 0, best = 0;
    for (QChar c : s) {
        if (c == QLatin1Char('\n')) {
            best = qMax(best, w);
            w = 0;
            continue;
        }
        const char16_t u = c.unicode();
        w += (u >= 0x1100 && (u <= 0x115F || (u >= 0x2E80 && u <= 0xA4CF) || (u >= 0xAC00 && u <= 0xD7A3) ||
                              (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFE30 && u <= 0xFE4F) ||
                              (u >= 0xFF00 && u <= 0xFF60) || (u >= 0xFFE0 && u <= 0xFFE6)))
                 ? 2
                 : 1;
    }
    return qMax(best, w);
}

QString excelDateFormat(const ShownColumn& c)
{
    // Qt's letters in Excel's: months MM → mm, hours HH → hh; minutes stay mm after the hour.
    const QString qt = c.format.isEmpty() ? kShownDateFormat : c.format;
    return qt.toLower();
}

QString sheetName(const QString& title)
{
    QString s = title;
    for (QChar c : QStringLiteral("[]:*?/\\"))
        s.remove(c);
    s = s.trimmed().left(31);
    return s.isEmpty() ? QStringLiteral("清單") : s;
}

} // namespace

bool writeXlsx(const GridSnapshot& snapshot, const QString& title, const QString& path, QString* error)
{
    // The library writes the file in place: it goes to a part file first, renamed when complete.
    const QString part = path + QStringLiteral(".part");
    lxw_workbook* book = workbook_new(QFile::encodeName(part).constData());
    auto fail = [&](const QString& why) {
        QFile::remove(part);
        if (error)
            *error = QStringLiteral("無法寫入檔案「%1」%2").arg(path, why.isEmpty() ? QStringLiteral("。") : why);
        return false;
    };
    if (!book)
        return fail(QString());
    const QByteArray name = sheetName(title).toUtf8();
    lxw_worksheet* sheet = workbook_add_worksheet(book, name.constData());
    lxw_format* titleFormat = workbook_add_format(book);
    format_set_bold(titleFormat);
    format_set_font_size(titleFormat, 14);
    lxw_format* captionFormat = workbook_add_format(book);
    format_set_bold(captionFormat);
    format_set_bg_color(captionFormat, 0xF2F2F2);
    format_set_border(captionFormat, LXW_BORDER_THIN);
    format_set_text_wrap(captionFormat);
    lxw_format* textFormat = workbook_add_format(book);
    format_set_text_wrap(textFormat);

    const int n = int(snapshot.columns.size());
    std::vector<lxw_format*> formats(size_t(n), nullptr);
    std::vector<QByteArray> keep; // the format strings, alive until the workbook is closed
    std::vector<int> widths(size_t(n), 4);
    for (int i = 0; i < n; ++i) {
        const ShownColumn& c = snapshot.columns[i];
        QString f;
        if (c.kind == ColumnKind::Date)
            f = excelDateFormat(c);
        else if (c.kind == ColumnKind::Number || c.kind == ColumnKind::Money)
            f = excelNumberFormat(c.format, c.kind);
        if (!f.isEmpty()) {
            keep.push_back(f.toUtf8());
            formats[size_t(i)] = workbook_add_format(book);
            format_set_num_format(formats[size_t(i)], keep.back().constData());
        } else if (c.kind == ColumnKind::Text || c.kind == ColumnKind::Lookup) {
            formats[size_t(i)] = textFormat;
        }
        widths[size_t(i)] = qMax(widths[size_t(i)], excelWidth(c.caption));
    }

    worksheet_write_string(sheet, 0, 0, title.toUtf8().constData(), titleFormat);
    for (int i = 0; i < n; ++i)
        worksheet_write_string(sheet, 1, lxw_col_t(i), snapshot.columns[i].caption.toUtf8().constData(),
                               captionFormat);
    lxw_row_t row = 2;
    for (const ShownRow& r : snapshot.rows) {
        if (r.groupLine)
            continue;
        for (int i = 0; i < n && i < r.data.size(); ++i) {
            const QVariant& v = r.data[i];
            lxw_format* f = formats[size_t(i)];
            const lxw_col_t col = lxw_col_t(i);
            if (!v.isValid() || v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty()))
                continue;
            if (v.typeId() == QMetaType::Double) {
                worksheet_write_number(sheet, row, col, v.toDouble(), f);
            } else if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime) {
                const QDateTime dt = v.typeId() == QMetaType::QDate ? v.toDate().startOfDay() : v.toDateTime();
                lxw_datetime when{dt.date().year(), dt.date().month(), dt.date().day(), dt.time().hour(),
                                  dt.time().minute(), double(dt.time().second())};
                worksheet_write_datetime(sheet, row, col, &when, f);
            } else {
                // A string cell is never a formula: the text shows as it is.
                worksheet_write_string(sheet, row, col, v.toString().toUtf8().constData(), f);
            }
            widths[size_t(i)] = qMax(widths[size_t(i)], excelWidth(r.texts.value(i)));
        }
        ++row;
    }
    for (int i = 0; i < n; ++i)
        worksheet_set_column(sheet, lxw_col_t(i), lxw_col_t(i), qMin(widths[size_t(i)], 60) + 2, nullptr);
    worksheet_freeze_panes(sheet, 2, 0);
    const lxw_error closed = workbook_close(book);
    if (closed != LXW_NO_ERROR)
        return fail(QStringLiteral("：%1").arg(QString::fromUtf8(lxw_strerror(closed))));
    QFile::remove(path);
    if (!QFile::rename(part, path))
        return fail(QString());
    return true;
}

bool writeGridXlsx(const DBGrid& grid, const QString& title, const QString& path, QString* error)
{
    return writeXlsx(snapshotGrid(grid), title, path, error);
}
