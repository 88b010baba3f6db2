// Books and customers brought in from files: encodings, quoting, workbooks, the rows refused
// and why, all or none, the command line, and an export of the lists brought in again.
#include "app/ImportCommand.h"
#include "catalogue/BookImport.h"
#include "catalogue/UF11_FindBook.h"
#include "core/DataImport.h"
#include "customers/GuestImport.h"
#include "customers/UF11_FindGuest.h"
#include "framework/DBGrid.h"
#include "framework/GridExport.h"
#include "support/TestShop.h"

#include <QApplication>
#include <QFile>
#include <QStringEncoder>
#include <QTest>

#include <xlsxwriter.h>

namespace {

QByteArray utf8(const char* text) { return QByteArray(text); }
QByteArray bom(const char* text) { return QByteArray("\xEF\xBB\xBF") + text; }
QByteArray big5(const char* text)
{
    QStringEncoder e("Big5");
    return e(QString::fromUtf8(text));
}

QString save(const QString& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir + QLatin1Char('/') + name;
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

// What one import of a file found, in short: "line:reason fragment" per refused row.
struct Result {
    DataImport::Checked checked;
    QString problem;
    QStringList refused() const
    {
        QStringList out;
        for (const DataImport::Refused& r : checked.refused)
            out << QString::number(r.line) + QLatin1Char(':') + r.reason;
        return out;
    }
};

Result checkFile(Database& db, const DataImport::Kind& kind, const QString& path)
{
    Result r;
    Sheet sheet;
    QString error;
    if (!SheetFile::read(path, &sheet, &error)) {
        r.problem = error;
        return r;
    }
    const DataImport::Mapping m = DataImport::matchCaptions(kind, sheet.header);
    r.problem = DataImport::mappingProblem(kind, m);
    if (r.problem.isEmpty())
        r.checked = DataImport::check(db, kind, sheet, m);
    return r;
}

QString dump(Database& db, const QString& sql)
{
    QStringList rows;
    Statement st(db, sql);
    while (st.step()) {
        QStringList cells;
        for (int i = 0; i < st.columnCount(); ++i)
            cells << st.value(i).toString();
        rows << cells.join(QLatin1Char('|'));
    }
    return rows.join(QLatin1Char('\n'));
}

int runImport(const QStringList& args)
{
    QList<QByteArray> bytes{"bookrental", "--import"};
    for (const QString& a : args)
        bytes << a.toLocal8Bit();
    std::vector<char*> argv;
    for (QByteArray& b : bytes)
        argv.push_back(b.data());
    int status = -1;
    runImportCommand(int(argv.size()), argv.data(), &status);
    return status;
}

} // namespace

class TestDataImport : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init() { shop = std::make_unique<TestShop>(); }
    void cleanup() { shop.reset(); }

    void books_data();
    void books();
    void bookValuesAsStored();
    void customers_data();
    void customers();
    void workbook();
    void refusedRowsNothingWrittenByTheCommand();
    void reimportChangesNothing();
    void exportedListsComeBackUnchanged();
    void tenThousandRows();
    void rememberedColumns();

private:
    std::unique_ptr<TestShop> shop;
    QTemporaryDir dir;
};

void TestDataImport::initTestCase()
{
    // The remembered column choices go to a folder of the test's own.
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
}

void TestDataImport::books_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("accepted");
    QTest::addColumn<QStringList>("refused"); // "line:fragment of the reason"
    QTest::addColumn<QString>("problem");     // the file cannot be used at all

    const char* plain = "條碼號,書名,分類號,訂價\r\nB001,海賊王,1,85\r\nB002,火影忍者,2,120\r\n";
    QTest::newRow("UTF-8 with a byte-order mark") << bom(plain) << 2 << QStringList() << QString();
    QTest::newRow("UTF-8 without one") << utf8(plain) << 2 << QStringList() << QString();
    QTest::newRow("Big5") << big5(plain) << 2 << QStringList() << QString();
    QTest::newRow("quoted commas, quotes and line breaks")
        << utf8("條碼號,書名,備註\nB001,\"灌籃高手, 新裝版\",\"第一行\n第二行\"\n\"B002\",\"他說\"\"好\"\"\",\nB003,,\n")
        << 2 << QStringList{"5:請輸入書名"} << QString();
    QTest::newRow("empty file") << QByteArray() << 0 << QStringList() << QString("檔案裡沒有「條碼號」欄");
    QTest::newRow("captions only") << bom("條碼號,書名\r\n") << 0 << QStringList() << QString();
    QTest::newRow("a code twice, in another case")
        << utf8("條碼號,書名\nab1,一\nAB1,二\n") << 1 << QStringList{"3:「AB1」在檔案第 2 行已經出現過"} << QString();
    QTest::newRow("bad date") << utf8("條碼號,書名,進書日\nB1,一,2026-02-30\nB2,二,2026/2/3\n") << 1
                              << QStringList{"2:「進書日」不是正確的日期"} << QString();
    QTest::newRow("unknown class") << utf8("條碼號,書名,分類號\nB1,一,77\nB2,二,abc\n") << 0
                                   << QStringList{"2:分類號「77」不存在", "3:「分類號」必須是"} << QString();
    QTest::newRow("values the columns cannot hold")
        << utf8("條碼號,書名,訂價,集數\nB1,一,40000,1\nB2,二,10,123456\nA001,店,1,1\n") << 0
        << QStringList{"2:「訂價」必須是 -32768 至 32767 的整數", "3:「集數」最多 5 個字", "4:系統保留"} << QString();
    QTest::newRow("prices and copies below zero")
        << utf8("條碼號,書名,新租,店閱,套數\nB1,一,-20,1,1\nB2,二,5,-5,1\nB3,三,5,1,-3\nB4,四,0,0,0\n") << 1
        << QStringList{"2:「新租」必須是 0 至 32767 的整數", "3:「店閱」必須是 0 至 32767 的整數", "4:「套數」不能是負數"}
        << QString();
}

void TestDataImport::books()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, accepted);
    QFETCH(QStringList, refused);
    QFETCH(QString, problem);
    const Result r = checkFile(shop->db(), BookImport::kind(), save(dir.path(), "books.csv", bytes));
    QVERIFY2(problem.isEmpty() ? r.problem.isEmpty() : r.problem.contains(problem), qPrintable(r.problem));
    QCOMPARE(int(r.checked.rows.size()), accepted);
    const QStringList got = r.refused();
    QCOMPARE(got.size(), refused.size());
    for (int i = 0; i < got.size(); ++i)
        QVERIFY2(got[i].startsWith(refused[i].section(':', 0, 0) + ':') && got[i].contains(refused[i].section(':', 1)),
                 qPrintable(got[i]));
}

void TestDataImport::bookValuesAsStored()
{
    // Big5 text, the exporter's formula guard, prices following the list price unless given.
    const QString path = save(dir.path(), "b.csv",
                              big5("條碼號,書名,訂價,新租,作者,最後一集,本數\r\n"
                                   "B1,海賊王,85,,'=尾田,是,3\r\n"
                                   "B2,航海王,120,20,'x,否,\r\n"));
    const Result r = checkFile(shop->db(), BookImport::kind(), path);
    QVERIFY(r.refused().isEmpty());
    const DataImport::Outcome out = DataImport::write(shop->db(), BookImport::kind(), r.checked, DataImport::Existing::Update);
    QCOMPARE(out.added, 2);
    QCOMPARE(dump(shop->db(), "SELECT Code, Name, Money, Cost_New, Cost_Old, Cost_In, Over_Old, Author, END, Number, "
                              "Class_Num, Vol, InBookData, RetNum FROM BookDetail WHERE Code LIKE 'B%' ORDER BY Code"),
             QString("B1|海賊王|85|8|8|5|2|=尾田|1|3|1|0|2026-03-10 00:00:00|0\n"
                     "B2|航海王|120|20|12|5|2|'x|0|1|1|0|2026-03-10 00:00:00|0"));
}

void TestDataImport::customers_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("stored"); // GuestCode|Name|SEX|Birthday|Leave_Mon|Lim_Comic
    QTest::addColumn<QStringList>("refused");

    QTest::newRow("the registration's captions")
        << bom("客戶編號,姓名,姓別,生日,現存\r\nC1,王小明,男,1990/5/6,\"1,200\"\r\n")
        << QString("C1|王小明|男|1990-05-06 00:00:00|1200|5") << QStringList();
    QTest::newRow("the list's captions, the Republic's years")
        << big5("代碼,姓名,性別,生日,現存\r\nC2,李美,Unknown (未知),75/3/15,NT$50\r\n")
        << QString("C2|李美|n|1986-03-15 00:00:00|50|5") << QStringList();
    QTest::newRow("refused")
        << utf8("客戶編號,姓名,姓別,漫畫限本\nC12345678901,長,男,5\nA001,店,男,5\nC3,某,M,5\nC4,某,女,99999\n,無,女,1\n")
        << QString() << QStringList{"2:不可超過 10 個字", "3:店閱專用", "4:「姓別」必須是", "5:「漫畫限本」必須是", "6:請輸入客戶編號"};
}

void TestDataImport::customers()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, stored);
    QFETCH(QStringList, refused);
    const Result r = checkFile(shop->db(), GuestImport::kind(), save(dir.path(), "g.csv", bytes));
    QVERIFY(r.problem.isEmpty());
    const QStringList got = r.refused();
    QCOMPARE(got.size(), refused.size());
    for (int i = 0; i < got.size(); ++i)
        QVERIFY2(got[i].startsWith(refused[i].section(':', 0, 0) + ':') && got[i].contains(refused[i].section(':', 1)),
                 qPrintable(got[i]));
    DataImport::write(shop->db(), GuestImport::kind(), r.checked, DataImport::Existing::Update);
    QCOMPARE(dump(shop->db(), "SELECT GuestCode, Name, SEX, Birthday, Leave_Mon, Lim_Comic FROM Guest "
                              "WHERE GuestCode <> 'A001' ORDER BY GuestCode"),
             stored);
}

void TestDataImport::workbook()
{
    const QString path = dir.filePath("books.xlsx");
    lxw_workbook* wb = workbook_new(path.toUtf8().constData());
    lxw_worksheet* ws = workbook_add_worksheet(wb, "書");
    workbook_add_worksheet(wb, "說明"); // a second sheet is left alone
    lxw_format* dateFormat = workbook_add_format(wb);
    format_set_num_format(dateFormat, "yyyy-mm-dd");
    worksheet_write_blank(ws, 0, 0, dateFormat); // a formatted row with nothing in it comes before the captions
    const char* captions[] = {"條碼號", "書名", "訂價", "進書日", "最後一集"};
    for (int c = 0; c < 5; ++c)
        worksheet_write_string(ws, 1, lxw_col_t(c), captions[c], nullptr);
    worksheet_write_number(ws, 2, 0, 9789571, nullptr); // a numeric code, as spreadsheets keep them
    worksheet_write_string(ws, 2, 1, "鬼滅之刃", nullptr);
    worksheet_write_number(ws, 2, 2, 100, nullptr);
    lxw_datetime day = {2025, 12, 24, 0, 0, 0};
    worksheet_write_datetime(ws, 2, 3, &day, dateFormat);
    worksheet_write_boolean(ws, 2, 4, 1, nullptr);
    worksheet_write_string(ws, 4, 0, "X2", nullptr); // the row between is left empty
    worksheet_write_string(ws, 4, 1, "咒術迴戰", nullptr);
    QCOMPARE(int(workbook_close(wb)), int(LXW_NO_ERROR));

    const Result r = checkFile(shop->db(), BookImport::kind(), path);
    QVERIFY2(r.problem.isEmpty(), qPrintable(r.problem));
    QVERIFY(r.refused().isEmpty());
    QCOMPARE(int(r.checked.rows.size()), 2);
    QCOMPARE(r.checked.rows[1].line, 5);
    DataImport::write(shop->db(), BookImport::kind(), r.checked, DataImport::Existing::Update);
    QCOMPARE(dump(shop->db(), "SELECT Code, Name, Money, Cost_Old, InBookData, END FROM BookDetail "
                              "WHERE Code IN ('9789571', 'X2') ORDER BY Code"),
             QString("9789571|鬼滅之刃|100|10|2025-12-24 00:00:00|1\nX2|咒術迴戰|0|0|2026-03-10 00:00:00|0"));
}

void TestDataImport::refusedRowsNothingWrittenByTheCommand()
{
    const qint64 before = shop->count("BookDetail");
    const QString bad = save(dir.path(), "bad.csv", bom("條碼號,書名,分類號\r\nN1,好,1\r\nN2,壞,88\r\n"));
    QCOMPARE(runImport({"books", bad, shop->path()}), 1);
    QCOMPARE(shop->count("BookDetail"), before);

    const QString good = save(dir.path(), "good.csv", bom("條碼號,書名,分類號\r\nN1,好,1\r\nN2,也好,2\r\n"));
    QCOMPARE(runImport({"books", good, shop->path()}), 0);
    QCOMPARE(shop->count("BookDetail"), before + 2);

    QCOMPARE(runImport({"records", good, shop->path()}), 2);
    QCOMPARE(runImport({"books", dir.filePath("missing.csv"), shop->path()}), 2);
    const QString noCode = save(dir.path(), "nocode.csv", bom("書名\r\n好\r\n"));
    QCOMPARE(runImport({"books", noCode, shop->path()}), 2);
}

void TestDataImport::reimportChangesNothing()
{
    const QString path = save(dir.path(), "g.csv",
                              bom("客戶編號,姓名,生日,現存,關閉此帳號\r\nC1,王,1990-01-02,10,否\r\nC2,李,,0,是\r\n"));
    QCOMPARE(runImport({"customers", path, shop->path()}), 0);
    const QString sql = QStringLiteral("SELECT * FROM Guest ORDER BY GuestCode");
    const QString first = dump(shop->db(), sql);
    const Result again = checkFile(shop->db(), GuestImport::kind(), path);
    QCOMPARE(again.checked.newRows(), 0);
    QCOMPARE(again.checked.existing(), 2);
    QCOMPARE(again.checked.differing(), 0);
    QCOMPARE(runImport({"customers", path, shop->path()}), 0);
    QCOMPARE(dump(shop->db(), sql), first);

    // A changed row is updated in the file's columns only, or skipped when asked.
    const QString changed = save(dir.path(), "g2.csv", bom("客戶編號,姓名\r\nc1,王大明\r\n"));
    const Result r = checkFile(shop->db(), GuestImport::kind(), changed);
    QCOMPARE(r.checked.differing(), 1);
    QCOMPARE(DataImport::write(shop->db(), GuestImport::kind(), r.checked, DataImport::Existing::Skip).unchanged, 1);
    QCOMPARE(dump(shop->db(), sql), first);
    QCOMPARE(DataImport::write(shop->db(), GuestImport::kind(), r.checked, DataImport::Existing::Update).updated, 1);
    QCOMPARE(dump(shop->db(), "SELECT GuestCode, Name, Leave_Mon FROM Guest WHERE GuestCode = 'C1'"), QString("C1|王大明|10"));

    // A stored customer's money moves only through the journal: a file's balance or deposit is not taken.
    const QString money = save(dir.path(), "g3.csv", bom("客戶編號,姓名,現存,押金,繳款累計\r\nC1,王大明,5000,300,9999\r\n"));
    const Result m = checkFile(shop->db(), GuestImport::kind(), money);
    QCOMPARE(m.checked.differing(), 0);
    QCOMPARE(runImport({"customers", money, shop->path()}), 0);
    QCOMPARE(dump(shop->db(), "SELECT Leave_Mon, Pledge_Mon, Total_Mon FROM Guest WHERE GuestCode = 'C1'"), QString("10|0|0"));

    // A row deleted between the check and the writing: nothing of the file is written.
    const QString two = save(dir.path(), "g4.csv", bom("客戶編號,姓名\r\nC1,王一\r\nC2,李二\r\n"));
    const Result stale = checkFile(shop->db(), GuestImport::kind(), two);
    shop->db().exec("DELETE FROM Guest WHERE GuestCode = 'C2'");
    QVERIFY_THROWS_EXCEPTION(DbError, DataImport::write(shop->db(), GuestImport::kind(), stale.checked,
                                                        DataImport::Existing::Update));
    QCOMPARE(dump(shop->db(), "SELECT Name FROM Guest WHERE GuestCode = 'C1'"), QString("王大明"));
}

void TestDataImport::exportedListsComeBackUnchanged()
{
    shop->addBook("E1", "進擊的巨人", 1, 12);
    shop->addBook("E2", "名偵探, \"柯南\"", 2, 8, 5, 3);
    shop->db().exec("UPDATE BookDetail SET Author = '=諫山', Money = 130, END = 1 WHERE Code = 'E1'");
    shop->addGuest("G1", "陳小華", 250);
    shop->db().exec("UPDATE Guest SET Birthday = '1988-08-08 00:00:00', SEX = '女', TEL = '+886 2 1234', "
                    "ADDR = '台北市, 大安區' WHERE GuestCode = 'G1'");
    const QString books = dir.filePath("books-export.csv"), guests = dir.filePath("guests-export.csv");
    QString error;
    {
        TF11_FindBook w;
        w.show();
        QVERIFY(writeGridCsv(*w.dxDBGrid1, books, &error));
        TF11_FindGuest g;
        g.show();
        QVERIFY(writeGridCsv(*g.dxDBGrid1, guests, &error));
    }
    const QString before = dump(shop->db(), "SELECT * FROM BookDetail ORDER BY Code") + dump(shop->db(), "SELECT * FROM Guest");
    for (const auto& [kind, path] : {std::pair{&BookImport::kind(), books}, std::pair{&GuestImport::kind(), guests}}) {
        const Result r = checkFile(shop->db(), *kind, path);
        QVERIFY2(r.problem.isEmpty(), qPrintable(r.problem));
        QVERIFY2(r.refused().isEmpty(), qPrintable(r.refused().join('\n')));
        QVERIFY(!r.checked.rows.empty());
        QCOMPARE(r.checked.newRows(), 0);
        QCOMPARE(r.checked.differing(), 0);
        DataImport::write(shop->db(), *kind, r.checked, DataImport::Existing::Update);
    }
    QCOMPARE(dump(shop->db(), "SELECT * FROM BookDetail ORDER BY Code") + dump(shop->db(), "SELECT * FROM Guest"), before);
}

void TestDataImport::tenThousandRows()
{
    QByteArray csv = bom("條碼號,書名,集數,分類號,訂價\r\n");
    for (int i = 0; i < 10000; ++i)
        csv += QStringLiteral("T%1,書名 %2,%3,%4,%5\r\n").arg(i, 6, 10, QChar('0')).arg(i).arg(i % 50).arg(1 + i % 5).arg(i % 300).toUtf8();
    const QString path = save(dir.path(), "many.csv", csv);
    int calls = 0;
    Sheet sheet;
    QString error;
    QVERIFY(SheetFile::read(path, &sheet, &error));
    const DataImport::Mapping m = DataImport::matchCaptions(BookImport::kind(), sheet.header);
    const DataImport::Checked checked =
        DataImport::check(shop->db(), BookImport::kind(), sheet, m, [&](int, int) { ++calls; });
    QCOMPARE(int(checked.rows.size()), 10000);
    const DataImport::Outcome out =
        DataImport::write(shop->db(), BookImport::kind(), checked, DataImport::Existing::Update, [&](int, int) { ++calls; });
    QCOMPARE(out.added, 10000);
    QVERIFY(calls > 20);
    QCOMPARE(shop->scalar("SELECT Cost_Old FROM BookDetail WHERE Code = 'T009999'").toInt(), 9999 % 300 / 10);
}

void TestDataImport::rememberedColumns()
{
    const QStringList header{"貨號", "品名", "其他"};
    DataImport::Mapping m = DataImport::rememberedOrMatched(BookImport::kind(), header);
    QCOMPARE(m, (DataImport::Mapping{-1, -1, -1}));
    QVERIFY(!DataImport::mappingProblem(BookImport::kind(), m).isEmpty());
    DataImport::remember(BookImport::kind(), header, {0, 1, -1});
    m = DataImport::rememberedOrMatched(BookImport::kind(), {"貨號 ", "品名", "其他"});
    QCOMPARE(m, (DataImport::Mapping{0, 1, -1}));
    QVERIFY(DataImport::mappingProblem(BookImport::kind(), {0, 0, -1}).contains("兩個欄位"));
}

QTEST_MAIN(TestDataImport)
#include "test_data_import.moc"
