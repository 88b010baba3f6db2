// The date boxes of every window: each is the shop's date box; an impossible date is
// refused naming the box and leaves the date (and the stored field) as it was; a year
// beginning with 1 and a date with short parts can be typed.
#include "app/RegisterWindows.h"
#include "staff/UF35_1WorkChart.h"
#include "framework/DBGrid.h"
#include "framework/DateBox.h"
#include "framework/Ufm_Base.h"
#include "framework/WindowRegistry.h"
#include "support/TestShop.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>

namespace {

void runDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Answers "no" to every question a window asks while it opens.
class SayNo : public PromptHandler {
public:
    Answer show(const QString&, const QString&, const QString&, Buttons b) override
    {
        return b == Buttons::YesNo ? Answer::No : b == Buttons::OkCancel ? Answer::Cancel : Answer::Ok;
    }
    QString askPassword(const QString&) override { return Prompts::kCancel; }
    PasswordChange askPasswordChange(const QString&, const QString&, const QString&, const QString&) override
    {
        return {};
    }
};

// The box of a window: a control named so, or "cell:FIELD" for the grid's in-place editor on
// that column of the current row.
DateBox* boxOf(QWidget* window, const QString& name)
{
    if (!name.startsWith(QLatin1String("cell:")))
        return window->findChild<DateBox*>(name);
    auto* grid = window->findChild<DBGrid*>(QStringLiteral("dxDBGrid1"));
    if (!grid)
        return nullptr;
    grid->setFocus();
    grid->setCurrentField(name.mid(5));
    grid->edit(grid->currentIndex());
    return grid->findChild<DateBox*>();
}

void retype(DateBox* box, const QString& keys)
{
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, keys);
}

} // namespace

class TestDateBoxes : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void everyDateBoxIsTheShops();
    void impossibleDateRefused_data();
    void impossibleDateRefused();

private:
    std::unique_ptr<TestShop> shop;
};

void TestDateBoxes::init()
{
    shop = std::make_unique<TestShop>();
    registerWindows();
    shop->addGuest("G001", "王小明");
    shop->addBook("B1", "海賊王", 101);
    shop->db().exec("INSERT INTO SubBook (BookCode, GuestCode, SubDate, SubDate2, SubEnd) "
                    "VALUES ('B1', 'G001', '2026-03-01 00:00:00', '2026-03-12 00:00:00', 0)");
}

void TestDateBoxes::cleanup()
{
    Tfm_Base::setModalDriver({});
    for (QWidget* w : QApplication::topLevelWidgets())
        delete w;
    runDeferredDeletes();
    shop.reset();
}

void TestDateBoxes::everyDateBoxIsTheShops()
{
    SayNo answers;
    Prompts::setHandler(&answers);
    Tfm_Base::setModalDriver([](Tfm_Base* w) { w->close(); });
    QStringList plain;
    int boxes = 0;
    for (const QString& name : registeredWindows()) {
        QPointer<QWidget> w = openWindow(name, nullptr);
        if (!w)
            continue;
        for (QDateEdit* e : w->findChildren<QDateEdit*>()) {
            ++boxes;
            if (!qobject_cast<DateBox*>(e))
                plain << name + QLatin1Char('.') + e->objectName();
        }
    }
    Prompts::setHandler(&shop->prompts);
    QVERIFY(boxes >= 10);
    QCOMPARE(plain, QStringList());
}

void TestDateBoxes::impossibleDateRefused_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("message");
    const QString tail = QStringLiteral("不是正確的日期，請重新輸入！");
    QTest::newRow("book registration") << "TF02_AddBook" << "InBookData" << "進書日" + tail;
    QTest::newRow("customer registration") << "TF01_NewGuest" << "Birthday" << "生日" + tail;
    QTest::newRow("employees") << "TF00_Work" << "LDate" << "離職日" + tail;
    QTest::newRow("spending ranking from") << "TF36_GuestTop" << "dxDateEdit1" << "開始日期" + tail;
    QTest::newRow("spending ranking to") << "TF36_GuestTop" << "dxDateEdit2" << "結束日期" + tail;
    QTest::newRow("employee period chart") << "TF35_1WorkChart" << "edtDate1" << "開始日期" + tail;
    QTest::newRow("employee performance") << "TF35_WorkFeat" << "edtDate2" << "結束日期" + tail;
    QTest::newRow("period ranking") << "TTimeRank" << "edtDate1" << "開始日期" + tail;
    QTest::newRow("reservation list, wanted") << "TSubbook_ListSB" << "cell:SubDate2" << "欲借日期" + tail;
    QTest::newRow("reservation list, made") << "TSubbook_ListSB" << "cell:SubDate" << "預約日期" + tail;
}

void TestDateBoxes::impossibleDateRefused()
{
    QFETCH(QString, window);
    QFETCH(QString, box);
    QFETCH(QString, message);
    // The period chart is opened from the performance window, with no entry of its own.
    QWidget* w = window == "TF35_1WorkChart" ? new TF35_1WorkChart : openWindow(window, nullptr);
    QVERIFY(w);
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    const QString stored = shop->db().scalar("SELECT SubDate || '/' || SubDate2 FROM SubBook").toString();
    DateBox* b = boxOf(w, box);
    QVERIFY(b);
    const QDate before = b->date();
    const QString shownBefore = b->text();

    retype(b, "20260230");
    QTRY_COMPARE(shop->prompts.texts(), QStringList({message}));
    QCOMPARE(shop->prompts.last().caption, QString("日期的錯誤！"));
    QCOMPARE(b->date(), before); // never turned into another date
    QCOMPARE(b->text(), shownBefore);
    QTRY_VERIFY(b->hasFocus());

    // Typed whole, and then left by Enter (the grid's cell) or kept (the others).
    shop->prompts.clear();
    retype(b, "2026/13/01");
    QTRY_COMPARE(shop->prompts.texts(), QStringList({message}));
    QCOMPARE(b->date(), before);

    // A year beginning with 1, and a date typed with short parts.
    shop->prompts.clear();
    retype(b, "19990101");
    QCOMPARE(b->date(), QDate(1999, 1, 1));
    retype(b, "2024/2/29");
    QCOMPARE(b->date(), QDate(2024, 2, 29));
    QVERIFY(shop->prompts.shown().isEmpty());
    if (box.startsWith("cell:")) {
        // The refused date was never stored; the good one is stored when the cell is left.
        QCOMPARE(shop->db().scalar("SELECT SubDate || '/' || SubDate2 FROM SubBook").toString(), stored);
        QTest::keyClick(b, Qt::Key_Return);
        auto* grid = w->findChild<DBGrid*>("dxDBGrid1");
        QTRY_VERIFY(!grid->isEditingCell()); // the cell is taken once Enter is over
        w->close(); // the list saves a changed row as it closes
        QVERIFY(shop->db().scalar("SELECT SubDate || '/' || SubDate2 FROM SubBook").toString().contains("2024-02-29"));
    }
}

QTEST_MAIN(TestDateBoxes)
#include "test_date_boxes.moc"
