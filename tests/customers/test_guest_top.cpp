// The customer spending ranking: the five measures over the default 30 days (today
// included), the two search rules, closed accounts, and re-running on every change.
#include "app/RegisterWindows.h"
#include "customers/UF36_GuestTop.h"
#include "framework/DBGrid.h"
#include "framework/WindowRegistry.h"
#include "support/TestShop.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QTest>

namespace {

void journal(TestShop& shop, const QString& guest, const QString& mode, int cost, int piece, const QDateTime& at)
{
    shop.db().exec("INSERT INTO GuestCost (Guest_CODE, Mode, Cost, piece, worker, CostDate) "
                   "VALUES (:g, :m, :c, :p, '6475', :t)",
                   {{"g", guest}, {"m", mode}, {"c", cost}, {"p", piece}, {"t", at}});
}

QDateTime on(int month, int day, int hour)
{
    return QDateTime(QDate(2026, month, day), QTime(hour, 0));
}

// "code=SUM1" of every ranked customer, in the ranking's order.
QStringList ranked(const Dataset& d)
{
    QStringList out;
    for (int r = 1; r <= d.recordCount(); ++r)
        out << d.valueAt(r, d.fieldIndex("GuestCode")).toString() + "=" + d.valueAt(r, d.fieldIndex("SUM1")).toString();
    return out;
}

} // namespace

class TestGuestTop : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void ranking_data();
    void ranking();
    void changesRunAtOnce();

private:
    TF36_GuestTop* open() { return qobject_cast<TF36_GuestTop*>(openWindow("TF36_GuestTop", nullptr)); }
    std::unique_ptr<TestShop> shop;
};

void TestGuestTop::init()
{
    shop = std::make_unique<TestShop>(); // today is 2026-03-10
    registerWindows();
    shop->addGuest("G001", "王小明");
    shop->addGuest("G002", "李美玲");
    shop->addGuest("G003", "王大同");
    shop->addGuest("G004", "陳志強");
    shop->db().exec("UPDATE Guest SET TEL = '0912345678' WHERE GuestCode = 'G001'");
    shop->db().exec("UPDATE Guest SET TEL = '0223456789', TEL2 = '0988111222' WHERE GuestCode = 'G002'");
    shop->db().exec("UPDATE Guest SET IsClose = 1 WHERE GuestCode = 'G003'");
    journal(*shop, "G001", "I", 1000, 1100, on(3, 1, 10));
    journal(*shop, "G001", "DR", 0, -300, on(3, 5, 10));
    journal(*shop, "G002", "OV", 0, -20, on(3, 2, 10));
    journal(*shop, "G002", "OV", 0, -30, on(3, 3, 10));
    journal(*shop, "G002", "DR", 0, -100, on(3, 10, 23)); // late today: the whole last day counts
    journal(*shop, "G003", "I", 500, 500, on(3, 4, 10));
    journal(*shop, "G004", "I", 200, 200, on(2, 8, 0));   // the first day of the period
    journal(*shop, "G004", "I", 999, 999, on(2, 7, 23));  // the day before it
    journal(*shop, "A001", "IN", 0, -5000, on(3, 6, 10)); // the shop's own account never ranks
    shop->addBook("B1", "海賊王", 1);
    shop->addBook("B2", "火影忍者", 1);
    shop->addLoan("G001", "B1", 3, 2);
    shop->addLoan("G001", "B2", 3, 2);
    const qint64 back = shop->addLoan("G002", "B1", 3, 2);
    shop->db().exec("UPDATE Rent_Back SET flgRet = 1 WHERE idno = :id", {{"id", back}});
}

void TestGuestTop::cleanup()
{
    delete F36_GuestTop;
    shop.reset();
}

void TestGuestTop::ranking_data()
{
    QTest::addColumn<int>("measure");
    QTest::addColumn<int>("field"); // 姓名, 代碼, 身分証字號, 電話
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("points: credit less charges")
        << 0 << 0 << "" << false << "花費金額" << QStringList({"G001=800", "G004=200", "G002=-150"});
    QTest::newRow("points, closed accounts too")
        << 0 << 0 << "" << true << "花費金額" << QStringList({"G001=800", "G003=500", "G004=200", "G002=-150"});
    QTest::newRow("rentals, today counted") << 1 << 0 << "" << false << "租書本數" << QStringList({"G001=1", "G002=1"});
    QTest::newRow("fines 20 and 30") << 2 << 0 << "" << false << "逾期金額" << QStringList({"G002=50"});
    QTest::newRow("books out") << 3 << 0 << "" << false << "未還本數" << QStringList({"G001=2"});
    QTest::newRow("cash paid, not credit")
        << 4 << 0 << "" << false << "繳款金額" << QStringList({"G001=1000", "G004=200"});
    QTest::newRow("name contains") << 0 << 0 << "小明" << false << "花費金額" << QStringList({"G001=800"});
    QTest::newRow("name contains, closed too")
        << 0 << 0 << "王" << true << "花費金額" << QStringList({"G001=800", "G003=500"});
    QTest::newRow("phone or mobile starts with")
        << 0 << 3 << "09" << false << "花費金額" << QStringList({"G001=800", "G002=-150"});
    QTest::newRow("phone digits inside do not count") << 0 << 3 << "12" << false << "花費金額" << QStringList();
    QTest::newRow("code contains") << 4 << 1 << "04" << false << "繳款金額" << QStringList({"G004=200"});
    QTest::newRow("a percent sign is itself") << 0 << 0 << "%" << false << "花費金額" << QStringList();
}

void TestGuestTop::ranking()
{
    QFETCH(int, measure);
    QFETCH(int, field);
    QFETCH(QString, value);
    QFETCH(bool, closed);
    QFETCH(QString, caption);
    QFETCH(QStringList, found);
    TF36_GuestTop* w = open();
    QVERIFY(w);
    QCOMPARE(w->dxDateEdit1->date(), QDate(2026, 2, 8));
    QCOMPARE(w->dxDateEdit2->date(), QDate(2026, 3, 10));
    w->dxImageEdit1->setCurrentIndex(measure);
    w->dxImageEdit2->setCurrentIndex(field);
    w->chkClose->setChecked(closed);
    w->dxEdit1->setText(value);
    w->RunRanking();
    QVERIFY2(shop->prompts.shown().isEmpty(), qPrintable(shop->prompts.texts().join('|')));
    QCOMPARE(ranked(*w->qryTop), found);
    QCOMPARE(w->dxDBGrid1->column("SUM1")->caption(), caption);
    QCOMPARE(w->dxEdit1->selectedText(), value);
}

void TestGuestTop::changesRunAtOnce()
{
    shop->db().exec("UPDATE Guest SET SEX = '男' WHERE GuestCode = 'G001'");
    shop->db().exec("UPDATE Guest SET SEX = 'n' WHERE GuestCode = 'G004'");
    TF36_GuestTop* w = open();
    QCOMPARE(w->windowTitle(), QString("客戶花費統計"));
    QCOMPARE(w->dxImageEdit1->currentText(), QString("花費排名"));
    QCOMPARE(ranked(*w->qryTop), QStringList({"G001=800", "G004=200", "G002=-150"}));
    // The sex is shown as the customer search shows it, never as stored.
    DatasetModel* m = w->dxDBGrid1->datasetModel();
    QCOMPARE(m->displayText(0, m->columnOf("SEX")), QString("男"));
    QCOMPARE(m->displayText(1, m->columnOf("SEX")), QString("Unknown (未知)"));

    w->dxDateEdit1->setDate(QDate(2026, 2, 7));
    QCOMPARE(ranked(*w->qryTop), QStringList({"G004=1199", "G001=800", "G002=-150"}));
    w->dxDateEdit2->setDate(QDate(2026, 3, 2));
    QCOMPARE(ranked(*w->qryTop), QStringList({"G004=1199", "G001=1100", "G002=-20"}));
    w->dxImageEdit1->setCurrentIndex(2);
    QCOMPARE(ranked(*w->qryTop), QStringList({"G002=20"}));
    QCOMPARE(w->dxDBGrid1->column("SUM1")->caption(), QString("逾期金額"));

    // Enter runs the search when it is released in the value box.
    w->dxImageEdit1->setCurrentIndex(0);
    w->dxEdit1->setText("陳");
    QTest::keyPress(w->dxEdit1, Qt::Key_Return);
    QCOMPARE(w->qryTop->recordCount(), 3);
    QTest::keyRelease(w->dxEdit1, Qt::Key_Return);
    QCOMPARE(ranked(*w->qryTop), QStringList({"G004=1199"}));
}

QTEST_MAIN(TestGuestTop)
#include "test_guest_top.moc"
