// The hand-over summary and a day of the daily income on paper: their figures, read back from the PDF.
#include "framework/FormPrint.h"
#include "staff/UF31_DayCost.h"
#include "staff/UF61_ChgShifts2.h"
#include "support/TestShop.h"

#include <QProcess>
#include <QPushButton>
#include <QTest>

class TestShiftPrint : public QObject {
    Q_OBJECT
private slots:
    void summaryOnOneSheet();
    void dayOfIncomeOnOneSheet();
};

namespace {

QString pdfText(const QString& pdf)
{
    QProcess p;
    p.start("pdftotext", {"-raw", pdf, "-"});
    p.waitForFinished(30000);
    QFile::remove(pdf);
    return QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
}

} // namespace

void TestShiftPrint::summaryOnOneSheet()
{
    TestShop shop;
    // A night shift with a payment, a refund and a desk amount; 30 short at the hand-over.
    shop.db().exec("INSERT INTO Worker (CODE, PSWD, Name) VALUES ('A1', '', '林小美')");
    shop.db().exec("INSERT INTO WorkClass (WorkOver, WorkTake, ClassTime, RetMoney, TwoThousand, FiveHundred, Hundred, "
                   "FiveTen, Ten, ShiftStart, ExpectMoney, DiffMoney) VALUES ('6475', 'A1', '2026-03-10 09:00:00', 70, "
                   "1, 1, 3, 1, 2, '2026-03-10 01:00:00', 2900, -30)");
    shop.dm->appendGuestCost("G1", "I", "0", "6475", 3300, 3300, QDateTime(QDate(2026, 3, 10), QTime(4, 0)));
    shop.dm->appendGuestCost("G1", "RT", "", "6475", -430, -430, QDateTime(QDate(2026, 3, 10), QTime(5, 0)));
    shop.db().exec("INSERT INTO Rent_Back (Book_Code, Vol, RDate, New, piece, BDate, flgRet, InStudy) "
                   "VALUES ('金額', '0', '2026-03-10 06:00:00', '否', 30, '2026-03-10 06:00:00', 1, 1)");
    TF61_ChgShifts2 w(nullptr, 0);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.btnPrint->text(), QString("列印(&P)"));

    const QString pdf = QDir(QDir::tempPath()).filePath("shift_print_test.pdf");
    QString error;
    QVERIFY2(printFormToPdf(w.sheet(), {"交班表", {}, Clock::now()}, pdf, &error), qPrintable(error));
    // A caption and a long value may come back on two lines.
    const QString text = pdfText(pdf).replace('\n', ' ');
    // Every amount written one way.
    for (const char* s : {"交班表", "2026/03/10 10:00", "交班員工 程 小九（6475）", "接班員工 林小美（A1）",
                          "上班時間 2026/03/10 01:00", "交班時間 2026/03/10 09:00", "上班現金 NT$0",
                          "預繳金 NT$3,300", "退款 -NT$430", "櫃檯金額 NT$30", "應有現金 NT$2,900",
                          "點收現金 NT$2,870", "差額 短少 NT$30", "櫃檯台金額", "二千元 1", "總計 NT$2,870",
                          "租金 NT$70", "來客 0", "簽名", "接班員工 ＿＿＿＿＿＿＿＿＿＿＿＿"})
        QVERIFY2(text.contains(QString::fromUtf8(s).normalized(QString::NormalizationForm_KC)), qPrintable(text));
    QVERIFY(!text.contains("確定"));
}

void TestShiftPrint::dayOfIncomeOnOneSheet()
{
    TestShop shop;
    shop.db().exec("INSERT INTO DayCost (DayDate, money, CostIn, CostOut, money2, OverMoney, realMoney, RetBook, "
                   "BackBook, InBook, GuestNum, ComMon, FicMon, MegMon, OthMon) VALUES "
                   "('2026-03-09 00:00:00', 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1), "
                   "('2026-03-10 00:00:00', 1000, 15, 250, 40, 50, 1355, 12, 9, 3, 7, 180, 60, 25, 0)");
    TF31_DayCost w;
    w.qryMain->last();
    QCOMPARE(w.ActionPrintDay->text(), QString("列印此日(&Y)"));

    const QString pdf = QDir(QDir::tempPath()).filePath("day_print_test.pdf");
    QString error;
    QVERIFY2(printFormToPdf(w.daySections(), w.dayHeading(), pdf, &error), qPrintable(error));
    const QString text = pdfText(pdf);
    for (const char* s : {"租書系統", "2026/03/10", "繳款 1000", "內閱 15", "外借 250", "逾期金 50", "借書 12",
                          "還書 9", "店閱 3", "來客 7", "漫畫 180", "小說 60", "其它 0", "現金收 1355"})
        QVERIFY2(text.contains(QString::fromUtf8(s).normalized(QString::NormalizationForm_KC)), qPrintable(text));
    QVERIFY(!text.contains("2026/03/09"));
}

QTEST_MAIN(TestShiftPrint)
#include "test_shift_print.moc"
