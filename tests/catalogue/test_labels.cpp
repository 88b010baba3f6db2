// Book labels and member cards printed to PDF and read back as a scanner would: every barcode
// on the page decoded by zbarimg must give exactly the codes printed.
#include "app/LabelCommand.h"
#include "catalogue/BookLabels.h"
#include "customers/UMemberCard.h"
#include "framework/LabelPrint.h"
#include "support/TestShop.h"

#include <QDir>
#include <QProcess>
#include <QTest>

namespace {

QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000))
        return QStringLiteral("(%1 did not finish)").arg(program);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// What a PDF reads back as, as a reader's search or copy finds it.
QString pdfText(const QString& pdf)
{
    return run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
}

// Every barcode on every page of the PDF, as zbarimg reads them from a 300 dpi picture.
QStringList decoded(const QString& pdf)
{
    const QString prefix = pdf + QStringLiteral("-page");
    run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-gray"),
                                     QStringLiteral("-png"), pdf, prefix});
    QStringList codes;
    const QFileInfo info(pdf);
    for (const QFileInfo& page : QDir(info.absolutePath()).entryInfoList({info.fileName() + QStringLiteral("-page*.png")},
                                                                          QDir::Files, QDir::Name))
        codes += run(QStringLiteral("zbarimg"), {QStringLiteral("-q"), QStringLiteral("--raw"), page.filePath()})
                     .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    codes.sort();
    return codes;
}

int pages(const QString& pdf)
{
    const QString info = run(QStringLiteral("pdfinfo"), {pdf});
    for (const QString& line : info.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("Pages:")))
            return line.mid(6).trimmed().toInt();
    return -1;
}

} // namespace

class TestLabels : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void sheetOfBookLabels();
    void firstFreeLabelAndRoll();
    void commandLine();
    void memberCard();

private:
    std::unique_ptr<TestShop> shop;
    QTemporaryDir dir;
    QStringList codes;
};

void TestLabels::initTestCase()
{
    shop = std::make_unique<TestShop>();
    codes = {"9789571234567", "B-0001", "abc12", "1", "X/9 z", "ONE-PIECE-VOL-0100", "20260310001", "c7", "Zz", "0042"};
    for (int i = 0; i < codes.size(); ++i)
        shop->addBook(codes[i], QStringLiteral("海賊王"), i % 2 ? 101 : 1);
    shop->db().exec("INSERT INTO ClassBook (ClassNum, ClassName) VALUES (101, '少年漫畫')");
    shop->db().exec("UPDATE BookDetail SET Vol = '3' WHERE Code = 'B-0001'");
    shop->db().exec("UPDATE BookDetail SET InBookData = '2026-03-10 00:00:00' WHERE Code IN ('c7', 'Zz')");
    shop->db().exec("UPDATE BookDetail SET InBookData = '2026-03-11 00:00:00' WHERE Code = '1'");
}

void TestLabels::sheetOfBookLabels()
{
    QStringList unknown;
    const QList<Label> labels = BookLabels::labels(shop->db(), codes + QStringList{"NOPE"}, &unknown);
    QCOMPARE(unknown, QStringList{"NOPE"});
    QCOMPARE(labels.size(), codes.size());
    QCOMPARE(labels[1].heading, QString("海賊王 第3集"));
    QCOMPARE(labels[1].lines, QStringList{"少年漫畫"});
    // The books a clerk asks labels for at registration: stocked today, or a range of codes.
    QCOMPARE(BookLabels::stockedOn(shop->db(), QDate(2026, 3, 10)), (QStringList{"c7", "Zz"}));
    QCOMPARE(BookLabels::between(shop->db(), "b", "C9"), (QStringList{"B-0001", "c7"}));
    const QString pdf = dir.filePath("sheet.pdf");
    QString error;
    QVERIFY2(LabelPrint::toPdf(labels, LabelLayout::bookDefault(), pdf, &error), qPrintable(error));
    QCOMPARE(pages(pdf), 1);
    QStringList expected = codes;
    expected.sort();
    QCOMPARE(decoded(pdf), expected);
    // The title, class and code read back as text too.
    const QString text = pdfText(pdf);
    QVERIFY2(text.contains("海賊王 第3集") && text.contains("少年漫畫") && text.contains("ONE-PIECE-VOL-0100"),
             qPrintable(text));
}

void TestLabels::firstFreeLabelAndRoll()
{
    const QList<Label> labels = BookLabels::labels(shop->db(), codes.mid(0, 3));
    LabelLayout sheet = LabelLayout::bookDefault();
    sheet.firstFree = 23; // two labels left on a used sheet: the third goes on a new one
    const QString used = dir.filePath("used.pdf");
    QVERIFY(LabelPrint::toPdf(labels, sheet, used, nullptr));
    QCOMPARE(pages(used), 2);

    LabelLayout roll = LabelLayout::bookDefault();
    roll.sheet = false;
    roll.pageWidthMm = 50;
    roll.pageHeightMm = 30;
    const QString rollPdf = dir.filePath("roll.pdf");
    QVERIFY(LabelPrint::toPdf(labels, roll, rollPdf, nullptr));
    QCOMPARE(pages(rollPdf), 3);
    QVERIFY2(run("pdfinfo", {rollPdf}).contains("142 x 85 pts"), qPrintable(run("pdfinfo", {rollPdf})));
    QStringList expected = codes.mid(0, 3);
    expected.sort();
    QCOMPARE(decoded(rollPdf), expected);
}

void TestLabels::commandLine()
{
    const QString pdf = dir.filePath("cli.pdf");
    auto labelsCommand = [&](const QStringList& args) {
        QList<QByteArray> bytes{"bookrental", "--labels"};
        for (const QString& a : args)
            bytes << a.toLocal8Bit();
        std::vector<char*> argv;
        for (QByteArray& b : bytes)
            argv.push_back(b.data());
        int status = -1;
        runLabelCommand(int(argv.size()), argv.data(), &status);
        return status;
    };
    QCOMPARE(labelsCommand({shop->path(), pdf, "c7", "Zz"}), 0);
    const QString text = pdfText(pdf); // the sheet's barcodes are read above; here its codes
    QVERIFY2(text.contains("c7") && text.contains("Zz"), qPrintable(text));
    QCOMPARE(labelsCommand({shop->path(), dir.filePath("some.pdf"), "c7", "NOPE"}), 1);
    QCOMPARE(labelsCommand({shop->path(), dir.filePath("none.pdf"), "NOPE"}), 2);
    QCOMPARE(labelsCommand({shop->path(), dir.filePath("none.pdf")}), 2);
}

void TestLabels::memberCard()
{
    const QString pdf = dir.filePath("card.pdf");
    // 風 shares its glyph with the radical ⾵: the text must still read 風.
    const Label card = MemberCard::card("M0012", "陳曉風");
    QVERIFY(LabelPrint::toPdf({card}, LabelLayout::cardDefault(), pdf, nullptr));
    QVERIFY2(run("pdfinfo", {pdf}).contains("243 x 153 pts"), qPrintable(run("pdfinfo", {pdf})));
    QCOMPARE(decoded(pdf), QStringList{"M0012"});
    const QString text = pdfText(pdf);
    QVERIFY2(text.contains("陳曉風") && text.contains("會員卡") && text.contains("M0012"), qPrintable(text));
}

QTEST_MAIN(TestLabels)
#include "test_labels.moc"
