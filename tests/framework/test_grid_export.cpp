// The files a grid window exports, read back as a spreadsheet reads them: the CSV field by field and
// the Excel workbook cell by cell with its types and formats. A grouped list gives every record
// (closed groups too) with the grouped column and no heading rows; a moment keeps its time; text
// that looks like a formula stays text while amounts stay numbers.
#include "framework/DBGrid.h"
#include "framework/GridExport.h"
#include "framework/Ufm_BaseISNAVGrid.h"
#include "support/TestShop.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

class TestGridExport : public QObject {
    Q_OBJECT
private slots:
    void csvHoldsRecordsNotHeadings();
    void xlsxReadsBackCellByCell();
    void spreadsheetText_data();
    void spreadsheetText();
    void excelNumberFormat_data();
    void excelNumberFormat();
};

namespace {

// Customers by region, the region column hidden and grouped on, one group closed.
struct Fixture {
    explicit Fixture(TestShop& shop) : ds(shop.db())
    {
        shop.db().exec("DELETE FROM Guest");
        const QList<std::tuple<QString, QString, double, QString>> rows{
            {"G001", "=1+2", -200, "台北"},      {"G002", "@SUM(A1)", 1500, "台北"}, {"G003", "王小明", 0, "台北"},
            {"G004", "+886 2 1234", 30, "高雄"}, {"G005", "-abc", -5, "高雄"},       {"G006", "\tTab", 7, "台中"},
        };
        for (const auto& [code, name, balance, region] : rows) {
            shop.addGuest(code, name, balance);
            shop.db().exec("UPDATE Guest SET ADDR = :a WHERE GuestCode = :c", {{"a", region}, {"c", code}});
        }
        shop.db().exec("UPDATE Guest SET Last_Rent = '2026-03-09 14:35:00' WHERE GuestCode = 'G001'");
        ds.setTable("Guest", {}, "GuestCode");
        ds.open();
        w.setWindowTitle("客戶清單");
        DBGrid* g = w.dxDBGrid1;
        g->addColumn("GuestCode", "客戶編號");
        g->addColumn("Name", "姓名");
        g->addColumn("Leave_Mon", "餘額").money();
        g->addColumn("Last_Rent", "最後租還").date("yyyy/MM/dd HH:mm");
        g->addColumn("ADDR", "地區").hide();
        w.setDataSource(&ds);
        g->groupBy("ADDR");
        // A closed group is still exported in full.
        DatasetModel* m = g->datasetModel();
        m->setGroupExpanded(m->groupRows().last(), false);
    }
    Dataset ds;
    Tfm_BaseISNAVGrid w;
};

QList<QStringList> parseCsv(const QString& text)
{
    QList<QStringList> rows{{}};
    QString field;
    bool quoted = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"')
                field += c, ++i;
            else if (c == '"')
                quoted = false;
            else
                field += c;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            rows.last() << field, field.clear();
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            rows.last() << field, field.clear(), rows << QStringList{}, ++i;
        } else {
            field += c;
        }
    }
    rows.removeLast();
    return rows;
}

QByteArray unzipped(const QString& archive, const QString& member)
{
    QProcess p;
    p.start("unzip", {"-p", archive, member});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    return p.readAllStandardOutput();
}

// A cell as the workbook stores it.
struct Cell {
    QString type;   // "s" shared string, "n" number (also dates), "str"/"inlineStr" other text
    QString value;  // the string itself, or the number as written
    QString format; // the number format's code ("General" when none)
    bool formula = false;
};

// Reads the first sheet of a workbook: cells by reference ("A1"), column widths by column number.
struct Sheet {
    QMap<QString, Cell> cells;
    QMap<int, double> widths;
};

Sheet readSheet(const QString& path)
{
    QStringList strings;
    QXmlStreamReader ss(unzipped(path, "xl/sharedStrings.xml"));
    QString current;
    while (!ss.atEnd()) {
        ss.readNext();
        if (ss.isStartElement() && ss.name() == u"si")
            current.clear();
        else if (ss.isStartElement() && ss.name() == u"t")
            current += ss.readElementText();
        else if (ss.isEndElement() && ss.name() == u"si")
            strings << current;
    }
    QMap<int, QString> numFmts{{0, "General"}, {14, "m/d/yyyy"}};
    QList<int> xfFormats;
    QXmlStreamReader st(unzipped(path, "xl/styles.xml"));
    bool inCellXfs = false;
    while (!st.atEnd()) {
        st.readNext();
        if (st.isStartElement() && st.name() == u"numFmt")
            numFmts[st.attributes().value("numFmtId").toInt()] = st.attributes().value("formatCode").toString();
        else if (st.isStartElement() && st.name() == u"cellXfs")
            inCellXfs = true;
        else if (st.isEndElement() && st.name() == u"cellXfs")
            inCellXfs = false;
        else if (inCellXfs && st.isStartElement() && st.name() == u"xf")
            xfFormats << st.attributes().value("numFmtId").toInt();
    }
    Sheet sheet;
    QXmlStreamReader x(unzipped(path, "xl/worksheets/sheet1.xml"));
    QString ref;
    Cell cell;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == u"col") {
            for (int c = x.attributes().value("min").toInt(); c <= x.attributes().value("max").toInt(); ++c)
                sheet.widths[c] = x.attributes().value("width").toDouble();
        } else if (x.isStartElement() && x.name() == u"c") {
            ref = x.attributes().value("r").toString();
            cell = Cell();
            cell.type = x.attributes().hasAttribute("t") ? x.attributes().value("t").toString() : "n";
            cell.format = numFmts.value(xfFormats.value(x.attributes().value("s").toInt()), "General");
        } else if (x.isStartElement() && x.name() == u"f") {
            cell.formula = true;
        } else if (x.isStartElement() && (x.name() == u"v" || x.name() == u"t")) {
            const QString v = x.readElementText();
            cell.value = cell.type == "s" ? strings.value(v.toInt()) : v;
        } else if (x.isEndElement() && x.name() == u"c") {
            sheet.cells[ref] = cell;
        }
    }
    return sheet;
}

} // namespace

void TestGridExport::csvHoldsRecordsNotHeadings()
{
    TestShop shop;
    Fixture f(shop);
    const QByteArray csv = gridCsv(snapshotGrid(*f.w.dxDBGrid1));
    QVERIFY(csv.startsWith("\xEF\xBB\xBF"));
    const QList<QStringList> rows = parseCsv(QString::fromUtf8(csv.mid(3)));
    const QList<QStringList> expected{
        {"地區", "客戶編號", "姓名", "餘額", "最後租還"},
        {"台北", "G001", "'=1+2", "-200", "2026-03-09 14:35"},
        {"台北", "G002", "'@SUM(A1)", "1500", ""},
        {"台北", "G003", "王小明", "0", ""},
        {"高雄", "G004", "'+886 2 1234", "30", ""},
        {"高雄", "G005", "'-abc", "-5", ""},
        {"台中", "G006", "'\tTab", "7", ""},
    };
    QCOMPARE(rows, expected);
}

void TestGridExport::xlsxReadsBackCellByCell()
{
    TestShop shop;
    Fixture f(shop);
    QTemporaryDir dir;
    const QString path = dir.filePath("客戶清單.xlsx");
    QString error;
    QVERIFY2(writeGridXlsx(*f.w.dxDBGrid1, "客戶清單", path, &error), qPrintable(error));
    const Sheet s = readSheet(path);
    QVERIFY(!s.cells.isEmpty());

    auto text = [&](const QString& ref, const QString& value) {
        QVERIFY2(s.cells.contains(ref), qPrintable(ref));
        QCOMPARE(s.cells[ref].type, QString("s"));
        QCOMPARE(s.cells[ref].value, value);
    };
    text("A1", "客戶清單");
    const QStringList captions{"地區", "客戶編號", "姓名", "餘額", "最後租還"};
    for (int c = 0; c < captions.size(); ++c)
        text(QString(QChar('A' + c)) + "2", captions[c]);
    // Text that looks like a formula is stored as the text itself, never as a formula.
    const QStringList names{"=1+2", "@SUM(A1)", "王小明", "+886 2 1234", "-abc", "\tTab"};
    const QStringList regions{"台北", "台北", "台北", "高雄", "高雄", "台中"};
    const QList<double> amounts{-200, 1500, 0, 30, -5, 7};
    for (int r = 0; r < names.size(); ++r) {
        const QString row = QString::number(r + 3);
        text("A" + row, regions[r]);
        text("B" + row, QString("G00%1").arg(r + 1));
        text("C" + row, names[r]);
        const Cell amount = s.cells.value("D" + row);
        QCOMPARE(amount.type, QString("n"));
        QCOMPARE(amount.value.toDouble(), amounts[r]);
        QVERIFY2(amount.format.contains("NT$") && amount.format.contains("#,##0"), qPrintable(amount.format));
    }
    for (const Cell& c : s.cells)
        QVERIFY(!c.formula);
    QVERIFY(!s.cells.contains("A9")); // six records and no heading rows

    // The moment as a date number with its time, in the list's format.
    const Cell when = s.cells.value("E3");
    QCOMPARE(when.type, QString("n"));
    const double serial = QDate(1899, 12, 30).daysTo(QDate(2026, 3, 9)) + (14 * 60 + 35) / 1440.0;
    QVERIFY(qAbs(when.value.toDouble() - serial) < 1e-6);
    QVERIFY2(when.format.contains("yyyy") && when.format.contains("hh:mm"), qPrintable(when.format));
    QVERIFY(!s.cells.contains("E4")); // no value, no cell

    // Columns as wide as their contents: the wide-character captions and the long name.
    QVERIFY(s.widths.value(3) >= 10); // "+886 2 1234"
    QVERIFY(s.widths.value(5) >= 10); // "最後租還" and "2026/03/09 14:35"
}

void TestGridExport::spreadsheetText_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("written");
    QTest::newRow("equals") << "=HYPERLINK(\"x\")" << "'=HYPERLINK(\"x\")";
    QTest::newRow("plus") << "+1" << "'+1";
    QTest::newRow("minus") << "-1" << "'-1";
    QTest::newRow("at") << "@A1" << "'@A1";
    QTest::newRow("tab") << "\tx" << "'\tx";
    QTest::newRow("carriage return") << "\rx" << "'\rx";
    QTest::newRow("inside") << "a=b" << "a=b";
    QTest::newRow("plain") << "王小明" << "王小明";
    QTest::newRow("empty") << "" << "";
}

void TestGridExport::spreadsheetText()
{
    QFETCH(QString, value);
    QFETCH(QString, written);
    QCOMPARE(::spreadsheetText(value), written);
}

void TestGridExport::excelNumberFormat_data()
{
    QTest::addColumn<QString>("display");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("excel");
    QTest::newRow("money") << "NT$,0;-NT$,0" << int(ColumnKind::Money) << "\"NT$\"#,##0;\"-NT$\"#,##0";
    QTest::newRow("decimals") << "0.00" << int(ColumnKind::Number) << "0.00";
    QTest::newRow("suffix") << "0 本" << int(ColumnKind::Number) << "0\" 本\"";
    QTest::newRow("plain number") << "" << int(ColumnKind::Number) << "";
    QTest::newRow("plain money") << "" << int(ColumnKind::Money) << "#,##0";
}

void TestGridExport::excelNumberFormat()
{
    QFETCH(QString, display);
    QFETCH(int, kind);
    QFETCH(QString, excel);
    QCOMPARE(::excelNumberFormat(display, ColumnKind(kind)), excel);
}

QTEST_MAIN(TestGridExport)
#include "test_grid_export.moc"
