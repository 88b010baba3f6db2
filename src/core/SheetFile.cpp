// Reading CSV files in their encodings and the first sheet of an .xlsx workbook.
#include "core/SheetFile.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <minizip/unzip.h>

#include <memory>

namespace SheetFile {

QString decode(const QByteArray& bytes, QString* encoding)
{
    auto say = [&](const char* e) {
        if (encoding)
            *encoding = QString::fromLatin1(e);
    };
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        say("UTF-8");
        return QString::fromUtf8(bytes.mid(3));
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    if (!utf8.hasError()) {
        say("UTF-8");
        return text;
    }
    // Big5 as Windows writes it (code page 950), which Qt takes from ICU.
    QStringDecoder big5("Big5");
    if (big5.isValid()) {
        text = big5(bytes);
        say("Big5");
        return text;
    }
    say("UTF-8");
    return QString::fromUtf8(bytes);
}

QList<SheetRow> parseCsv(const QString& text)
{
    QList<SheetRow> rows;
    SheetRow row;
    QString field;
    bool quoted = false, fieldStarted = false, any = false;
    int line = 1;
    row.line = 1;
    auto endField = [&] {
        row.cells << field;
        field.clear();
        fieldStarted = false;
    };
    auto endRow = [&] {
        if (any || !row.cells.isEmpty() || !field.isEmpty() || fieldStarted) {
            endField();
            rows << row;
        }
        row = SheetRow();
        field.clear();
        fieldStarted = any = false;
    };
    const int n = int(text.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < n && text.at(i + 1) == QLatin1Char('"')) {
                    field += QLatin1Char('"');
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                if (c == QLatin1Char('\n') || (c == QLatin1Char('\r') && !(i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))))
                    ++line;
                field += c; // a line break inside quotes belongs to the field
            }
            continue;
        }
        if (c == QLatin1Char('"') && field.isEmpty() && !fieldStarted) {
            quoted = fieldStarted = any = true;
        } else if (c == QLatin1Char(',')) {
            endField();
            any = true;
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            endRow();
            row.line = ++line;
        } else {
            field += c;
            fieldStarted = any = true;
        }
    }
    endRow();
    return rows;
}

namespace {

bool blank(const QStringList& cells)
{
    for (const QString& c : cells)
        if (!c.trimmed().isEmpty())
            return false;
    return true;
}

// One member of the workbook's zip archive; empty when it is not there.
struct Zip {
    unzFile file = nullptr;
    explicit Zip(const QString& path) : file(unzOpen64(QFile::encodeName(path).constData())) {}
    ~Zip()
    {
        if (file)
            unzClose(file);
    }
    bool member(const QString& name, QByteArray* out) const
    {
        if (unzLocateFile(file, name.toUtf8().constData(), 2) != UNZ_OK || unzOpenCurrentFile(file) != UNZ_OK)
            return false;
        out->clear();
        char buf[65536];
        int got = 0;
        while ((got = unzReadCurrentFile(file, buf, sizeof buf)) > 0)
            out->append(buf, got);
        const bool ok = unzCloseCurrentFile(file) == UNZ_OK && got == 0;
        return ok;
    }
};

QStringList sharedStrings(const QByteArray& xml)
{
    QStringList out;
    QXmlStreamReader r(xml);
    QString current;
    int phonetic = 0; // the reading hints of East Asian text (<rPh>) are not the cell's text
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            if (r.name() == QLatin1String("si"))
                current.clear();
            else if (r.name() == QLatin1String("rPh"))
                ++phonetic;
            else if (r.name() == QLatin1String("t") && phonetic == 0)
                current += r.readElementText();
        } else if (r.isEndElement()) {
            if (r.name() == QLatin1String("si"))
                out << current;
            else if (r.name() == QLatin1String("rPh"))
                --phonetic;
        }
    }
    return out;
}

// The path of the workbook's first sheet, as its relationships name it.
QString firstSheetPath(const Zip& zip)
{
    QByteArray workbook, rels;
    QString rid;
    if (zip.member(QStringLiteral("xl/workbook.xml"), &workbook)) {
        QXmlStreamReader r(workbook);
        while (!r.atEnd() && rid.isEmpty()) {
            r.readNext();
            if (r.isStartElement() && r.name() == QLatin1String("sheet"))
                for (const QXmlStreamAttribute& a : r.attributes())
                    if (a.name() == QLatin1String("id"))
                        rid = a.value().toString();
        }
    }
    if (!rid.isEmpty() && zip.member(QStringLiteral("xl/_rels/workbook.xml.rels"), &rels)) {
        QXmlStreamReader r(rels);
        while (!r.atEnd()) {
            r.readNext();
            if (r.isStartElement() && r.name() == QLatin1String("Relationship")
                && r.attributes().value(QLatin1String("Id")) == rid) {
                QString target = r.attributes().value(QLatin1String("Target")).toString();
                if (target.startsWith(QLatin1Char('/')))
                    return target.mid(1);
                return QStringLiteral("xl/") + target;
            }
        }
    }
    return QStringLiteral("xl/worksheets/sheet1.xml");
}

// "BC12" -> column 54 (0-based).
int columnOf(QStringView ref)
{
    int col = 0;
    for (QChar c : ref) {
        if (c < QLatin1Char('A') || c > QLatin1Char('Z'))
            break;
        col = col * 26 + (c.unicode() - 'A' + 1);
    }
    return col - 1;
}

// The first row with any text is the header; blank rows (before it, or between records) are left out.
void takeRows(QList<SheetRow>& rows, Sheet* sheet)
{
    while (!rows.isEmpty() && blank(rows.first().cells))
        rows.removeFirst();
    if (!rows.isEmpty())
        sheet->header = rows.takeFirst().cells;
    for (SheetRow& row : rows)
        if (!blank(row.cells))
            sheet->rows << row;
}

bool readXlsx(const QString& path, Sheet* sheet, QString* error)
{
    const Zip zip(path);
    QByteArray xml, strings;
    if (!zip.file || !zip.member(firstSheetPath(zip), &xml)) {
        *error = QStringLiteral("檔案「%1」不是 Excel 活頁簿（.xlsx），或已經損壞。").arg(QFileInfo(path).fileName());
        return false;
    }
    const QStringList shared = zip.member(QStringLiteral("xl/sharedStrings.xml"), &strings) ? sharedStrings(strings)
                                                                                               : QStringList();
    QList<SheetRow> rows;
    QXmlStreamReader r(xml);
    SheetRow row;
    int nextCol = 0;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && r.name() == QLatin1String("row")) {
            row = SheetRow();
            row.line = r.attributes().value(QLatin1String("r")).toInt();
            if (row.line == 0)
                row.line = rows.isEmpty() ? 1 : rows.last().line + 1;
            nextCol = 0;
        } else if (r.isEndElement() && r.name() == QLatin1String("row")) {
            rows << row;
        } else if (r.isStartElement() && r.name() == QLatin1String("c")) {
            const QString ref = r.attributes().value(QLatin1String("r")).toString();
            const QString type = r.attributes().value(QLatin1String("t")).toString();
            const int col = ref.isEmpty() ? nextCol : columnOf(ref);
            nextCol = col + 1;
            QString value;
            while (!(r.isEndElement() && r.name() == QLatin1String("c")) && !r.atEnd()) {
                r.readNext();
                if (r.isStartElement() && (r.name() == QLatin1String("v") || r.name() == QLatin1String("t")))
                    value += r.readElementText();
            }
            if (type == QLatin1String("s"))
                value = shared.value(value.toInt());
            else if (type == QLatin1String("b"))
                value = value == QLatin1String("1") ? QStringLiteral("是") : QStringLiteral("否");
            if (col >= 0 && col < 16384) {
                while (row.cells.size() <= col)
                    row.cells << QString();
                row.cells[col] = value;
            }
        }
    }
    if (r.hasError()) {
        *error = QStringLiteral("檔案「%1」的工作表無法讀取：%2").arg(QFileInfo(path).fileName(), r.errorString());
        return false;
    }
    sheet->encoding = QStringLiteral("xlsx");
    takeRows(rows, sheet);
    return true;
}

} // namespace

bool read(const QString& path, Sheet* sheet, QString* error)
{
    *sheet = Sheet();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("無法開啟檔案「%1」：%2").arg(path, f.errorString());
        return false;
    }
    const QByteArray bytes = f.readAll();
    f.close();
    if (bytes.startsWith("PK\x03\x04"))
        return readXlsx(path, sheet, error);
    QList<SheetRow> rows = parseCsv(decode(bytes, &sheet->encoding));
    takeRows(rows, sheet);
    return true;
}

} // namespace SheetFile
