// Printing and exporting what a grid window's grid shows: the PDF read back as text holds the
// heading, the captions and every row; the CSV gives back every value as stored, in the order
// shown; and both are reached from every grid window's action bar.
#include "framework/DBGrid.h"
#include "framework/GridExport.h"
#include "framework/GridPrint.h"
#include "framework/Ufm_BaseISNAVGrid.h"
#include "support/TestShop.h"

#include <QAction>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

class TestGridPrint : public QObject {
    Q_OBJECT
private slots:
    void pdfHoldsHeadingCaptionsAndEveryRow();
    void wideListKeepsValuesWhole_data();
    void wideListKeepsValuesWhole();
    void csvRoundTrips();
    void csvField_data();
    void csvField();
    void unwritableFileIsRefused();
    void everyGridWindowHasBothActions();
};

namespace {

// Customers whose names and addresses hold what a file format finds hard.
struct Fixture {
    explicit Fixture(TestShop& shop) : ds(shop.db())
    {
        shop.db().exec("DELETE FROM Guest");
        shop.addGuest("G001", "王小明", 1500);
        shop.addGuest("G002", "張,大同", -200);
        shop.addGuest("G003", "李\"美\"玲", 0);
        shop.addGuest("G004", "陳志強", 1234567);
        shop.db().exec("UPDATE Guest SET ADDR = '台北市\n中山路 1 號', Birthday = '1990-05-06 00:00:00' "
                       "WHERE GuestCode = 'G001'");
        shop.db().exec("UPDATE Guest SET ADDR = '高雄市, 前鎮區' WHERE GuestCode = 'G002'");
        for (int i = 5; i <= 70; ++i) // enough rows for a second page
            shop.addGuest(QString("G%1").arg(i, 3, 10, QChar('0')), QString("客戶%1").arg(i), i);
        ds.setTable("Guest", {}, "GuestCode DESC");
        ds.open();
        w.setWindowTitle("客戶清單");
        w.dxDBGrid1->addColumn("GuestCode", "客戶編號").band("客戶");
        w.dxDBGrid1->addColumn("Name", "姓名").band("客戶");
        w.dxDBGrid1->addColumn("TEL", "電話").hide();
        w.dxDBGrid1->addColumn("ADDR", "地址").band("聯絡");
        w.dxDBGrid1->addColumn("Birthday", "生日").date().band("聯絡");
        w.dxDBGrid1->addColumn("Leave_Mon", "餘額").money().band("金額");
        w.setDataSource(&ds);
        w.resize(900, 500);
    }
    Dataset ds;
    Tfm_BaseISNAVGrid w;
};

// Without white space.
QString squeezed(QString s) { return s.remove(QRegularExpression(QStringLiteral("\\s"))); }

// A small reader of what gridCsv writes: quoted fields, doubled quotes, CRLF line ends.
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
    rows.removeLast(); // after the last line end
    return rows;
}

} // namespace

void TestGridPrint::pdfHoldsHeadingCaptionsAndEveryRow()
{
    TestShop shop;
    Fixture f(shop);
    const QString pdf = QDir(QDir::tempPath()).filePath("grid_print_test.pdf");
    QString error;
    QVERIFY2(printGridToPdf(*f.w.dxDBGrid1, f.w.printHeading(), pdf, &error), qPrintable(error));

    QProcess p;
    p.start("pdftotext", {"-layout", pdf, "-"});
    QVERIFY2(p.waitForFinished(30000) && p.exitCode() == 0, "pdftotext (poppler-utils) failed");
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    const QString flat = squeezed(text);
    QFile::remove(pdf);

    for (const char* s :
         {"客戶清單", "列印日期：2026/03/1010:00", "客戶", "聯絡", "金額", "客戶編號", "姓名", "地址", "生日", "餘額"})
        QVERIFY2(flat.contains(squeezed(s)), s);
    QVERIFY(!flat.contains("電話")); // a hidden column stays off paper
    // A cell of several lines is read back line by line, between its neighbours' text.
    for (int row = 0; row < f.w.dxDBGrid1->datasetModel()->rowCount(); ++row)
        for (int col : {0, 1, 3, 4, 5})
            for (const QString& part : f.w.dxDBGrid1->datasetModel()->displayText(row, col).split('\n'))
                QVERIFY2(flat.contains(squeezed(part)), qPrintable(QString("row %1 col %2").arg(row).arg(col)));
    // Rows come in the order shown: the grid is sorted by code, descending.
    const int g70 = flat.indexOf("G070"), g5 = flat.indexOf("G005"), g1 = flat.indexOf("G001");
    QVERIFY(g70 >= 0 && g70 < g5 && g5 < g1);
    // Every page is numbered with the count of pages.
    const QRegularExpressionMatch pages = QRegularExpression(squeezed("第1頁，共") + "(\\d+)頁").match(flat);
    QVERIFY(pages.hasMatch() && pages.captured(1).toInt() >= 2);
    QVERIFY(flat.contains(squeezed(QString("第%1頁，共%1頁").arg(pages.captured(1)))));
}

void TestGridPrint::wideListKeepsValuesWhole_data()
{
    QTest::addColumn<int>("copies"); // how many times every customer field stands in the list; 0: names among times
    QTest::addColumn<bool>("bands"); // whether the list goes on over a second band of pages
    QTest::newRow("every field") << 1 << false;
    QTest::newRow("too wide for a sheet") << 3 << true;
    QTest::newRow("names among many dates") << 0 << false;
}

void TestGridPrint::wideListKeepsValuesWhole()
{
    QFETCH(int, copies);
    QFETCH(bool, bands);
    TestShop shop;
    shop.db().exec("DELETE FROM Guest");
    for (int i = 1; i <= 12; ++i)
        shop.addGuest(QString("G%1").arg(i, 3, 10, QChar('0')), QString("客戶%1號").arg(i), 8600 + i);
    shop.db().exec("UPDATE Guest SET TEL2 = '0912-345-678', ID_number = 'A123456789', VIP_number = '1000006912', "
                   "Email = 'someone.long@example.com', Birthday = '1990-05-06 00:00:00', "
                   "Last_Rent = '2026-03-09 14:35:00', ADDR = '台北市中山區長安東路二段 100 號 5 樓之 3'");
    Dataset ds(shop.db());
    ds.setTable("Guest", {}, "GuestCode");
    ds.open();
    Tfm_BaseISNAVGrid w;
    w.setWindowTitle("客戶清單");
    const QStringList fields{"GuestCode", "Name", "TEL2", "ID_number", "VIP_number", "ADDR",
                             "Email",     "Birthday", "Last_Rent", "Leave_Mon", "Pledge_Mon", "Total_Mon"};
    // Copy 0: names and addresses among nine times, which squeeze the text columns hardest.
    const QStringList cramped = QStringList{"Name", "ADDR"} + QStringList(9, "Last_Rent");
    for (int c = 0; c < qMax(copies, 1); ++c)
        for (const QString& f : copies ? fields : cramped) {
            GridColumn& col = w.dxDBGrid1->addColumn(f, f);
            if (f == "Last_Rent")
                col.date("yyyy/MM/dd HH:mm");
            else if (f.endsWith("_Mon"))
                col.money();
        }
    w.setDataSource(&ds);
    const QString pdf = QDir(QDir::tempPath()).filePath("grid_print_wide.pdf");
    QString error;
    QVERIFY2(printGridToPdf(*w.dxDBGrid1, w.printHeading(), pdf, &error), qPrintable(error));
    QProcess p;
    p.start("pdftotext", {"-layout", pdf, "-"});
    QVERIFY(p.waitForFinished(30000) && p.exitCode() == 0);
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    QFile::remove(pdf);

    // Every code, amount and date is found whole, on one line.
    auto found = [&text](const QString& value) {
        return QRegularExpression(QRegularExpression::escape(value).replace("\\ ", " +")).match(text).hasMatch();
    };
    const QStringList whole = copies ? QStringList{"0912-345-678", "A123456789", "1000006912",
                                                   "someone.long@example.com", "1990/05/06", "2026/03/09 14:35",
                                                   "NT$8,612", "G012"}
                                     : QStringList{"2026/03/09 14:35", "客戶1號", "客戶9號", "台北市中"};
    for (const QString& v : whole)
        QVERIFY2(found(v), qPrintable(v));
    QCOMPARE(QRegularExpression("分\\d+段列印").match(squeezed(text)).hasMatch(), bands);
}

void TestGridPrint::csvRoundTrips()
{
    TestShop shop;
    Fixture f(shop);
    const QByteArray csv = gridCsv(snapshotGrid(*f.w.dxDBGrid1));
    QVERIFY(csv.startsWith("\xEF\xBB\xBF"));
    const QList<QStringList> rows = parseCsv(QString::fromUtf8(csv.mid(3)));

    QCOMPARE(rows.size(), 1 + 70);
    QCOMPARE(rows[0], QStringList({"客戶編號", "姓名", "地址", "生日", "餘額"}));
    QCOMPARE(rows[1].first(), QString("G070"));
    const QStringList g001 = rows.last(), g002 = rows[rows.size() - 2], g003 = rows[rows.size() - 3];
    QCOMPARE(g001, QStringList({"G001", "王小明", "台北市\n中山路 1 號", "1990-05-06", "1500"}));
    QCOMPARE(g002, QStringList({"G002", "張,大同", "高雄市, 前鎮區", "", "-200"}));
    QCOMPARE(g003[1], QString("李\"美\"玲"));
    QCOMPARE(rows[rows.size() - 4][4], QString("1234567")); // no thousands separators, no currency
}

void TestGridPrint::csvField_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("written");
    QTest::newRow("plain") << "王小明"
                           << "王小明";
    QTest::newRow("comma") << "a,b"
                           << "\"a,b\"";
    QTest::newRow("quote") << "say \"hi\""
                           << "\"say \"\"hi\"\"\"";
    QTest::newRow("line break") << "a\nb"
                                << "\"a\nb\"";
    QTest::newRow("empty") << ""
                           << "";
}

void TestGridPrint::csvField()
{
    QFETCH(QString, value);
    QFETCH(QString, written);
    QCOMPARE(::csvField(value), written);
}

void TestGridPrint::unwritableFileIsRefused()
{
    TestShop shop;
    Fixture f(shop);
    const QString path = "/nonexistent-folder/x.csv";
    QString error;
    QVERIFY(!writeGridCsv(*f.w.dxDBGrid1, path, &error));
    QVERIFY(error.contains(path));
    QVERIFY(!printGridToPdf(*f.w.dxDBGrid1, f.w.printHeading(), "/nonexistent-folder/x.pdf", &error));
    QVERIFY(error.contains("無法寫入"));
}

void TestGridPrint::everyGridWindowHasBothActions()
{
    TestShop shop;
    Fixture f(shop);
    QCOMPARE(f.w.ActionPrint->text(), QString("列印(&P)…"));
    QCOMPARE(f.w.ActionPrint->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
    QCOMPARE(f.w.ActionExportCsv->text(), QString("匯出 CSV…"));
    auto* xlsx = f.w.findChild<QAction*>("ActionExportXlsx");
    QVERIFY(xlsx);
    QCOMPARE(xlsx->text(), QString("匯出 Excel…"));
    const QList<QAction*> bar = f.w.barOrder();
    QCOMPARE(bar.mid(bar.size() - 4), QList<QAction*>({f.w.ActionPrint, f.w.ActionExportCsv, xlsx, f.w.Action12_Close}));
}

QTEST_MAIN(TestGridPrint)
#include "test_grid_print.moc"
