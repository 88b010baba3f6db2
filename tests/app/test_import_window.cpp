// The import window: the kind taken from the captions, a column chosen by hand and remembered,
// the preview and the refused rows, saving those to mend, and the clerk's answers before writing.
#include "app/UF90_Import.h"
#include "core/SheetFile.h"
#include "support/TestShop.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QTableWidget>
#include <QTest>

namespace {

QString save(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

} // namespace

class TestImportWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init() { shop = std::make_unique<TestShop>(); }
    void cleanup()
    {
        delete F90_Import;
        shop.reset();
    }

    void chosenColumnPreviewRefusedAndImport();
    void rowsThatExistAreUpdatedOnlyWhenTheClerkSaysSo();

private:
    TF90_Import* open()
    {
        auto* w = new TF90_Import;
        F90_Import = w;
        w->show();
        return w;
    }
    std::unique_ptr<TestShop> shop;
    QTemporaryDir dir;
};

void TestImportWindow::initTestCase()
{
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
}

void TestImportWindow::chosenColumnPreviewRefusedAndImport()
{
    // Captions of another program: the customer code is under "會員號", which nothing matches.
    const QString path = save(dir.filePath("members.csv"),
                              QByteArray("\xEF\xBB\xBF") + "會員號,姓名,性別,生日\r\nM1,王小明,男,1990-01-02\r\n"
                                                           "M2,=李美,女,1990-02-30\r\nM3,陳,,\r\n");
    TF90_Import* w = open();
    QVERIFY(w->OpenFile(path));
    QCOMPARE(w->cboKind->currentText(), QString("書本")); // nothing tells the kind yet
    w->cboKind->setCurrentIndex(1);
    QCOMPARE(w->grdMapping->rowCount(), 4);
    QCOMPARE(w->mapping(), (DataImport::Mapping{-1, 1, 2, 9}));
    QVERIFY(!w->CheckRows());
    QVERIFY(shop->prompts.last().text.contains("檔案裡沒有「客戶編號」欄"));

    auto* first = qobject_cast<QComboBox*>(w->grdMapping->cellWidget(0, 1));
    first->setCurrentIndex(first->findText("客戶編號"));
    QVERIFY(w->CheckRows());
    QCOMPARE(w->labSummary->text(), QString("共 3 筆：新增 2 筆，已經有的 0 筆（其中 0 筆內容不同），不能匯入的 1 筆。"));
    QCOMPARE(w->grdPreview->rowCount(), 2);
    const QStringList captions = [&] {
        QStringList c;
        for (int i = 0; i < w->grdPreview->columnCount(); ++i)
            c << w->grdPreview->horizontalHeaderItem(i)->text();
        return c;
    }();
    // As they will be stored: the defaults of registration where the file has nothing.
    const int sex = int(captions.indexOf("姓別")), limit = int(captions.indexOf("漫畫限本"));
    QCOMPARE(w->grdPreview->item(1, sex)->text(), QString("n"));
    QCOMPARE(w->grdPreview->item(1, limit)->text(), QString("5"));
    QCOMPARE(w->grdRefused->rowCount(), 1);
    QCOMPARE(w->grdRefused->item(0, 0)->text(), QString("3"));
    QVERIFY(w->grdRefused->item(0, 1)->text().contains("「生日」不是正確的日期"));

    // The refused rows saved to mend: they come back with the same choice of columns.
    const QString mend = dir.filePath("mend.csv");
    QVERIFY(w->SaveRefused(mend));
    Sheet sheet;
    QString error;
    QVERIFY(SheetFile::read(mend, &sheet, &error));
    QCOMPARE(sheet.header, (QStringList{"會員號", "姓名", "性別", "生日", "原檔行號", "不匯入原因"}));
    QCOMPARE(sheet.rows.size(), 1);
    // A text a spreadsheet would run as a formula is guarded, as in an export.
    QCOMPARE(sheet.rows[0].cells.mid(0, 5), (QStringList{"M2", "'=李美", "女", "1990-02-30", "3"}));

    shop->prompts.setNextAnswer(Answer::No); // import only the good rows? No
    QVERIFY(!w->ImportRows());
    QCOMPARE(shop->count("Guest", "GuestCode LIKE 'M%'"), 0);
    shop->prompts.setNextAnswer(Answer::Yes);
    QVERIFY(w->ImportRows());
    QCOMPARE(shop->count("Guest", "GuestCode LIKE 'M%'"), 2);
    QCOMPARE(w->lastOutcome().added, 2);
    QVERIFY(shop->prompts.drained());

    // A file of the same shape opens with the column chosen before.
    save(mend, QByteArray("會員號,姓名,性別,生日\r\nM2,李美,女,1990-02-28\r\n"));
    QVERIFY(w->OpenFile(mend));
    w->cboKind->setCurrentIndex(1);
    QCOMPARE(w->mapping().value(0), 0);
    QVERIFY(w->ImportRows());
    QCOMPARE(shop->count("Guest", "GuestCode LIKE 'M%'"), 3);
}

void TestImportWindow::rowsThatExistAreUpdatedOnlyWhenTheClerkSaysSo()
{
    shop->addBook("B1", "舊書名", 1);
    const QString path = save(dir.filePath("books.csv"), QByteArray("條碼號,書名\nB1,新書名\nB2,另一本\n"));
    TF90_Import* w = open();
    QVERIFY(w->OpenFile(path));
    QCOMPARE(w->cboKind->currentText(), QString("書本"));
    QVERIFY(w->CheckRows());
    QCOMPARE(w->grdPreview->item(0, 1)->text(), QString("已經有了，內容不同"));
    shop->prompts.setNextAnswer(Answer::No); // keep the stored rows
    QVERIFY(w->ImportRows());
    QCOMPARE(shop->scalar("SELECT Name FROM BookDetail WHERE Code = 'B1'").toString(), QString("舊書名"));
    QCOMPARE(shop->count("BookDetail", "Code = 'B2'"), 1);
    QVERIFY(w->CheckRows());
    shop->prompts.setNextAnswer(Answer::Yes);
    QVERIFY(w->ImportRows());
    QCOMPARE(shop->scalar("SELECT Name FROM BookDetail WHERE Code = 'B1'").toString(), QString("新書名"));
    QCOMPARE(w->lastOutcome().updated, 1);
    QCOMPARE(w->lastOutcome().unchanged, 1);
}

QTEST_MAIN(TestImportWindow)
#include "test_import_window.moc"
