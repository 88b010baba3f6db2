// The receipt of a customer's last settled visit: gathered from what the settlement wrote, only
// that visit's lines, each with its state, price, fine and due date, and the balance after it.
#include "DeskFixture.h"
#include "desk/DeskReceipt.h"
#include "desk/UReceiptPrint.h"

#include <QProcess>

class TestReceipt : public QObject {
    Q_OBJECT
private slots:
    void lastVisitOnly();
    void textFitsTheRoll_data();
    void textFitsTheRoll();
    void pdfOnTheRoll();
    void noVisitNoReceipt();

private:
    // A visit at 09:00 (a rental of 水滸), then one at 10:00: 海賊 back two days late, 火影 back in
    // time, 三國 rented.
    static Receipt twoVisits(DeskFixture& f);
};

Receipt TestReceipt::twoVisits(DeskFixture& f)
{
    f.shop.addGuest("G1", QStringLiteral("王小明"), 100);
    f.shop.addBook("B1", QStringLiteral("海賊"), 101, 10, 5);
    f.shop.addBook("B2", QStringLiteral("火影"), 102, 10, 5);
    f.shop.addBook("N1", QStringLiteral("三國"), 201, 10, 5);
    f.shop.addBook("N2", QStringLiteral("水滸"), 202, 15, 5);
    f.shop.addLoan("G1", "B1", 7, -2);
    f.shop.addLoan("G1", "B2", 3, 3);
    Clock::set(QDate(2026, 3, 10), QTime(9, 0));
    f.start();
    f.desk->SubmitInput("G1");
    f.desk->SubmitInput("N2");
    f.settleChecked();
    Clock::set(QDate(2026, 3, 10), QTime(10, 0));
    for (const char* entry : {"G1", "B1", "B2", "N1"})
        f.desk->SubmitInput(entry);
    f.settleChecked();
    return DeskReceipt::lastVisit(f.shop.db(), "G1");
}

void TestReceipt::lastVisitOnly()
{
    DeskFixture f;
    const Receipt r = twoVisits(f);
    QCOMPARE(r.settledAt, QDateTime(QDate(2026, 3, 10), QTime(10, 0)));
    QCOMPARE(r.customerName, QStringLiteral("王小明"));
    QVERIFY(!r.worker.isEmpty());
    QCOMPARE(r.lines.size(), 3);
    struct Want {
        QString code, state;
        qint32 price, fine;
        QDate due;
    };
    const QList<Want> want = {{"B1", "還書", 0, 10, QDate(2026, 3, 8)},
                              {"B2", "還書", 0, 0, QDate(2026, 3, 13)},
                              {"N1", "租書", 10, 0, QDate(2026, 3, 15)}};
    for (int i = 0; i < want.size(); ++i) {
        const ReceiptLine& l = r.lines[i];
        QCOMPARE(l.bookCode, want[i].code);
        QCOMPARE(l.state, want[i].state);
        QCOMPARE(l.price, want[i].price);
        QCOMPARE(l.fine, want[i].fine);
        QCOMPARE(l.due, want[i].due);
    }
    QCOMPARE(r.rentTotal, 10);
    QCOMPARE(r.fineTotal, 10);
    QCOMPARE(r.balance, qint64(f.balance("G1")));
    QCOMPARE(r.balance, 100 - 15 - 20);
    QCOMPARE(DeskReceipt::lastSettledCustomer(f.shop.db()), QString("G1"));
}

void TestReceipt::textFitsTheRoll_data()
{
    QTest::addColumn<int>("roll");
    QTest::addColumn<int>("width");
    QTest::newRow("58 mm") << 58 << 32;
    QTest::newRow("80 mm") << 80 << 48;
}

void TestReceipt::textFitsTheRoll()
{
    QFETCH(int, roll);
    QFETCH(int, width);
    DeskFixture f;
    const Receipt r = twoVisits(f);
    QCOMPARE(ReceiptPrint::widthFor(roll), width);
    const QStringList lines = DeskReceipt::text(r, "租書系統", width);
    for (const QString& l : lines)
        QVERIFY2(DeskReceipt::columns(l) <= width, qPrintable(l));
    const QString all = lines.join('\n');
    for (const char* s :
         {"2026/03/10 10:00", "G1 王小明", "還書 海賊", "原到期 03/08", "租書 三國", "到期 03/15", "$65"})
        QVERIFY2(all.contains(QString::fromUtf8(s)), s);
    QVERIFY(!all.contains("水滸")); // the earlier visit
    QVERIFY(lines.filter("B1 原到期").first().endsWith(" 罰$10"));
    QVERIFY(lines.filter("N1 到期").first().endsWith(" $10"));
    QVERIFY(lines.filter("餘額").first().endsWith(" $65"));
}

void TestReceipt::pdfOnTheRoll()
{
    DeskFixture f;
    const Receipt r = twoVisits(f);
    const QString pdf = QDir(QDir::tempPath()).filePath("receipt_test.pdf");
    QString error;
    QVERIFY2(ReceiptPrint::toPdf(r, 58, pdf, &error), qPrintable(error));
    QProcess p;
    p.start("pdfinfo", {pdf});
    QVERIFY(p.waitForFinished(30000));
    const QString info = QString::fromUtf8(p.readAllStandardOutput());
    QVERIFY2(info.contains(QRegularExpression("Page size:\\s+164(\\.\\d+)? x")), qPrintable(info)); // 58 mm wide
    QProcess t;
    t.start("pdftotext", {pdf, "-"});
    QVERIFY(t.waitForFinished(30000));
    const QString text = QString::fromUtf8(t.readAllStandardOutput());
    QVERIFY(text.contains("到期 03/15"));
    QVERIFY(text.contains("$65"));
    QFile::remove(pdf);
}

void TestReceipt::noVisitNoReceipt()
{
    DeskFixture f;
    f.shop.addGuest("G1", QStringLiteral("王小明"), 100);
    QVERIFY(DeskReceipt::lastVisit(f.shop.db(), "G1").isEmpty());
    QVERIFY(DeskReceipt::lastVisit(f.shop.db(), "nobody").isEmpty());
    QCOMPARE(DeskReceipt::lastSettledCustomer(f.shop.db()), QString());
}

QTEST_MAIN(TestReceipt)
#include "test_receipt.moc"
