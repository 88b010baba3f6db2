// The unreturned-book search: the list at opening, the search by each field with the two
// boxes, red due dates, the grouping by customer and a refused statement.
#include "app/RegisterWindows.h"
#include "customers/UF22_FindRBook.h"
#include "framework/DBGrid.h"
#include "framework/UF00_FindChose.h"
#include "framework/WindowRegistry.h"
#include "support/TestShop.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace {

// "guest/book" of every listed rental, in the list's order.
QStringList listed(const Dataset& d)
{
    QStringList out;
    for (int r = 1; r <= d.recordCount(); ++r)
        out << d.valueAt(r, d.fieldIndex("GuestCode")).toString() + "/" +
                   d.valueAt(r, d.fieldIndex("Book_Code")).toString();
    return out;
}

} // namespace

class TestFindRBook : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void openingListsOpenAccountsGroupedByCustomer();
    void search_data();
    void search();
    void dueTodayIsRedTomorrowIsNot();
    void refusedStatementLeavesTheListEmptyAndUsable();
    void launcherOpensOneWindow();

private:
    TF22_FindRBook* open()
    {
        auto* w = qobject_cast<TF22_FindRBook*>(openWindow("TF22_FindRBook", nullptr));
        if (w && !QTest::qWaitForWindowActive(w))
            qWarning("search not active");
        return w;
    }
    std::unique_ptr<TestShop> shop;
};

void TestFindRBook::init()
{
    shop = std::make_unique<TestShop>();
    registerWindows();
    shop->addGuest("G001", "王小明");
    shop->addGuest("G002", "王大同");
    shop->addGuest("G003", "李美玲");
    shop->db().exec("UPDATE Guest SET TEL = '0912345678', TEL2 = '0987654321' WHERE GuestCode = 'G001'");
    shop->db().exec("UPDATE Guest SET IsClose = 1, ID_number = 'A123' WHERE GuestCode = 'G002'");
    shop->addBook("B1", "海賊王", 1);
    shop->addBook("B2", "海底兩萬里", 2);
    shop->addBook("B3", "火影忍者", 1);
    shop->addBook("B4", "O'Neil%書", 5);
    shop->addLoan("G001", "B2", 3, 0);
    shop->addLoan("G001", "B1", 5, -2);
    shop->addLoan("G002", "B3", 4, -1);
    shop->addLoan("G003", "B4", 1, 1);
    const qint64 back = shop->addLoan("G003", "B1", 9, -5);
    shop->db().exec("UPDATE Rent_Back SET flgRet = 1, Bstate = 'BCK' WHERE idno = :id", {{"id", back}});
}

void TestFindRBook::cleanup()
{
    delete F22_FindRBook;
    delete F00_FindChose;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    shop.reset();
}

void TestFindRBook::openingListsOpenAccountsGroupedByCustomer()
{
    TF22_FindRBook* w = open();
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), QString("未還書查詢"));
    QCOMPARE(listed(*w->qryRBook), QStringList({"G001/B1", "G001/B2", "G003/B4"}));
    QCOMPARE(w->panelText(1), QString("1/總筆數：3　　"));
    QCOMPARE(w->dxImageEdit1->currentText(), QString("姓名"));

    DBGrid* g = w->dxDBGrid1;
    QCOMPARE(g->bands(), QStringList({"書本", "書本 ", "租還", "客戶資訊", "Other"}));
    QVERIFY(g->isGroupPanelVisible());
    QCOMPARE(g->groupField(), QString("GuestCode"));
    DatasetModel* m = g->datasetModel();
    QCOMPARE(m->groupRows(), QList<int>({0, 3}));
    QCOMPARE(m->displayText(0, m->groupTextColumn()), QString("客戶代碼：G001（2 筆）"));
    QCOMPARE(m->displayText(1, m->columnOf("B.Name")), QString("海賊王"));
    QCOMPARE(m->displayText(1, m->columnOf("G.Name")), QString("王小明"));
    for (QAction* a : {w->Action2, w->Action3, w->Action4, w->Action5})
        QVERIFY(!w->isButtonVisible(a));
}

void TestFindRBook::search_data()
{
    QTest::addColumn<int>("field"); // 姓名, 代碼, 身分証字號, 電話, 書編, 書名
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("overdue");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<QStringList>("found");
    const QStringList g001 = {"G001/B1", "G001/B2"};
    QTest::newRow("empty value: closed accounts too")
        << 0 << "" << false << false << QStringList({"G001/B1", "G001/B2", "G002/B3", "G003/B4"});
    QTest::newRow("overdue only: due today or earlier")
        << 0 << "" << true << false << QStringList({"G001/B1", "G001/B2", "G002/B3"});
    QTest::newRow("name prefix, open accounts") << 0 << "王" << false << false << g001;
    QTest::newRow("name prefix, closed too")
        << 0 << "王" << false << true << QStringList({"G001/B1", "G001/B2", "G002/B3"});
    QTest::newRow("a value ignores overdue only") << 0 << "李" << true << false << QStringList({"G003/B4"});
    QTest::newRow("name does not match inside") << 0 << "小明" << false << true << QStringList();
    QTest::newRow("code, other case") << 1 << "g003" << false << false << QStringList({"G003/B4"});
    QTest::newRow("id number of a closed account") << 2 << "a1" << false << true << QStringList({"G002/B3"});
    QTest::newRow("the whole mobile number") << 3 << "0987654321" << false << false << g001;
    QTest::newRow("the first digits find nothing") << 3 << "0987" << false << false << QStringList();
    QTest::newRow("book code") << 4 << "b4" << false << false << QStringList({"G003/B4"});
    QTest::newRow("title prefix") << 5 << "海" << false << false << g001;
    QTest::newRow("a quote and a percent sign are themselves")
        << 5 << "O'Neil%" << false << false << QStringList({"G003/B4"});
    QTest::newRow("an underscore is itself") << 5 << "O_Neil" << false << false << QStringList();
}

void TestFindRBook::search()
{
    QFETCH(int, field);
    QFETCH(QString, value);
    QFETCH(bool, overdue);
    QFETCH(bool, closed);
    QFETCH(QStringList, found);
    TF22_FindRBook* w = open();
    w->dxImageEdit1->setCurrentIndex(field);
    w->chkClose->setChecked(closed);
    w->dxEdit1->setText(value);
    if (overdue) {
        QTest::mouseClick(w->chkRBook, Qt::LeftButton, {}, QPoint(4, w->chkRBook->height() / 2)); // runs at once
    } else {
        w->dxEdit1->setFocus();
        QTest::keyClick(w->dxEdit1, Qt::Key_Return);
    }
    QVERIFY2(shop->prompts.shown().isEmpty(), qPrintable(shop->prompts.texts().join('|')));
    QCOMPARE(listed(*w->qryRBook), found);
    QCOMPARE(w->dxEdit1->selectedText(), value);
    QSet<QString> guests; // one group a customer
    for (const QString& f : found)
        guests << f.section('/', 0, 0);
    QCOMPARE(w->dxDBGrid1->datasetModel()->groupCount(), int(guests.size()));
}

void TestFindRBook::dueTodayIsRedTomorrowIsNot()
{
    TF22_FindRBook* w = open();
    DatasetModel* m = w->dxDBGrid1->datasetModel();
    const int due = m->columnOf("IDate");
    auto colourOf = [&](int recNo) { return m->data(m->index(m->rowOfRecNo(recNo), due), Qt::ForegroundRole); };
    QCOMPARE(colourOf(1).value<QColor>(), QColor(0xE0, 0, 0)); // two days late
    QCOMPARE(colourOf(2).value<QColor>(), QColor(0xE0, 0, 0)); // due today
    QVERIFY(!colourOf(3).isValid());                           // due tomorrow
}

void TestFindRBook::refusedStatementLeavesTheListEmptyAndUsable()
{
    TF22_FindRBook* w = open();
    shop->db().failNextStatementContaining("FROM Guest AS G");
    w->btnEntScan->click();
    QCOMPARE(shop->prompts.shown().size(), 1);
    QCOMPARE(w->qryRBook->recordCount(), 0);
    QCOMPARE(w->panelText(1), QString("新增.../總筆數：0　　"));
    w->btnEntScan->click();
    QCOMPARE(w->qryRBook->recordCount(), 4);
}

void TestFindRBook::launcherOpensOneWindow()
{
    auto* launcher = qobject_cast<TF00_FindChose*>(openWindow("TF00_FindChose", nullptr));
    QVERIFY(launcher);
    for (int twice = 0; twice < 2; ++twice) {
        launcher->lstBox->setCurrentRow(2);
        QCOMPARE(launcher->lstBox->currentItem()->text(), QString("3.未還書查詢(N)"));
        launcher->OpenChosen();
    }
    QVERIFY(F22_FindRBook && F22_FindRBook->isVisible());
    QCOMPARE(F22_FindRBook->parent(), launcher);
    QCOMPARE(launcher->findChildren<TF22_FindRBook*>().size(), 1);
}

QTEST_MAIN(TestFindRBook)
#include "test_find_rbook.moc"
