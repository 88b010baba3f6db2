// The hand-over summary on paper: its figures, read back from the PDF, without its buttons.
#include "framework/FormPrint.h"
#include "staff/UF61_ChgShifts2.h"
#include "support/TestShop.h"

#include <QProcess>
#include <QPushButton>
#include <QTest>

class TestShiftPrint : public QObject {
    Q_OBJECT
private slots:
    void summaryOnOneSheet();
};

void TestShiftPrint::summaryOnOneSheet()
{
    TestShop shop;
    shop.db().exec("INSERT INTO WorkClass (WorkOver, WorkTake, ClassTime, RetMoney, TwoThousand, FiveHundred, Hundred, "
                   "FiveTen, Ten) VALUES ('6475', 'A1', '2026-03-10 09:00:00', 70, 1, 1, 3, 1, 2)");
    TF61_ChgShifts2 w(nullptr, 0);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.btnPrint->text(), QString("列印(&P)"));

    const QString pdf = QDir(QDir::tempPath()).filePath("shift_print_test.pdf");
    QString error;
    QVERIFY2(printFormToPdf(w.surface(), {"交班表", {}, Clock::now()}, pdf, &error), qPrintable(error));
    QProcess p;
    p.start("pdftotext", {"-raw", pdf, "-"});
    QVERIFY(p.waitForFinished(30000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
    QFile::remove(pdf);
    for (const char* s : {"交班表", "2026/03/10 10:00", "櫃檯台金額", "總計 2870", "租金 NT$70", "來客 0"})
        QVERIFY2(text.contains(QString::fromUtf8(s).normalized(QString::NormalizationForm_KC)), qPrintable(text));
    QVERIFY(!text.contains("確定"));
}

QTEST_MAIN(TestShiftPrint)
#include "test_shift_print.moc"
