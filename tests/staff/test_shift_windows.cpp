// The shift close, its summary and the shift record listing, driven as the clerk
// does from the desk: the cash boxes, the codes and their checks, the three ways to
// hand over, what a refused or failed hand-over leaves, and the desk's next rows.
#include "app/RegisterWindows.h"
#include "desk/UF00_Main.h"
#include "framework/DBControls.h"
#include "framework/DBGrid.h"
#include "framework/WindowRegistry.h"
#include "staff/UF00_Worker.h"
#include "staff/UF61_ChgShifts1.h"
#include "staff/UF61_ChgShifts2.h"
#include "staff/UF73_ChgShiftRec.h"
#include "support/TestShop.h"

#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

void runDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Replaces the text by typing into the box, then leaves it with Tab (or the key given).
void typeAndLeave(QLineEdit* box, const QString& text, Qt::Key leave = Qt::Key_Tab)
{
    box->setFocus();
    QTRY_VERIFY(box->hasFocus());
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, text);
    QTest::keyClick(box, leave);
}

} // namespace

class TestShiftWindows : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { registerWindows(); }
    void init();
    void cleanup();

    void cashBoxes();
    void handingOverCode();
    void wrongTakerChangesNothing();
    void handOver_data();
    void handOver();
    void failedHandOverKeepsTheDesk();
    void listing();
    void menusOpenTheWindows();

private:
    TF61_ChgShifts1* openClose()
    {
        auto* w = qobject_cast<TF61_ChgShifts1*>(openWindow("TF61_ChgShifts1", desk.get()));
        if (!w || !QTest::qWaitForWindowActive(w))
            qWarning("shift close not active");
        return w;
    }
    void fillTaker(TF61_ChgShifts1* w, const QString& code, const QString& password)
    {
        typeAndLeave(w->edtWorkTake, code);
        typeAndLeave(w->edtPassword, password);
    }
    qint64 records() { return shop->count("WorkClass"); }

    std::unique_ptr<TestShop> shop;
    std::unique_ptr<TF00_Main> desk;
};

void TestShiftWindows::init()
{
    shop = std::make_unique<TestShop>();
    shop->db().exec("INSERT INTO Worker (CODE, PSWD, Name) VALUES ('A1', 'pw', '林小美'), ('B2', 'x', '陳大文')");
    shop->addBook("B1", QStringLiteral("海賊王"), 101, 20);
    desk = std::make_unique<TF00_Main>();
    desk->show();
}

void TestShiftWindows::cleanup()
{
    delete F61_ChgShifts1;
    delete F61_ChgShifts2;
    delete F73_ChgShiftRec;
    desk.reset();
    runDeferredDeletes();
    QVERIFY(!F61_ChgShifts1 && !F61_ChgShifts2 && !F73_ChgShiftRec);
    shop.reset();
}

void TestShiftWindows::cashBoxes()
{
    TF61_ChgShifts1* w = openClose();
    QCOMPARE(w->windowTitle(), QString("結帳交班"));
    QVERIFY(w->windowFlags() & Qt::WindowStaysOnTopHint);
    // No title bar a window manager could put its buttons on, and a fixed size.
    QVERIFY(w->windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(w->minimumSize(), w->maximumSize());
    for (QLineEdit* box : w->edtCash)
        QCOMPARE(box->text(), QString("0"));
    QCOMPARE(w->labTotal->text(), QString("NT$0"));
    QCOMPARE(w->labExpected->text(), QString("NT$0"));
    QCOMPARE(w->labDiff->text(), QString("NT$0"));
    QCOMPARE(w->edtWorkOver->text(), Schema::kDefaultWorkerCode);
    QCOMPARE(w->edtWorkTake->text(), QString("0"));
    QCOMPARE(w->edtPassword->echoMode(), QLineEdit::Password);

    typeAndLeave(w->edtCash[0], "1a-");
    QCOMPARE(w->edtCash[0]->text(), QString("1"));
    typeAndLeave(w->edtCash[1], "");
    QCOMPARE(w->edtCash[1]->text(), QString("0"));
    typeAndLeave(w->edtCash[2], "1");
    typeAndLeave(w->edtCash[3], "1");
    typeAndLeave(w->edtCash[4], "1");
    typeAndLeave(w->edtCash[5], "1");
    QCOMPARE(w->labTotal->text(), QString("NT$2,660"));
    QCOMPARE(w->labDiff->text(), QString("溢收 NT$2,660"));
    QVERIFY(w->labDiff->styleSheet().contains("red"));
    QVERIFY(shop->prompts.shown().isEmpty());

    // A count the record cannot hold is named and selected.
    typeAndLeave(w->edtCash[6], "40000");
    QCOMPARE(shop->prompts.texts(), QStringList{QStringLiteral("「壹元」的數量不可超過 32767！")});
    QTRY_COMPARE(QApplication::focusWidget(), w->edtCash[6]);
    QTRY_COMPARE(w->edtCash[6]->selectedText(), QString("40000"));
    QCOMPARE(shop->prompts.shown().size(), 1); // the box left for a moment said nothing
    QTest::keyClick(w, Qt::Key_F2);
    QCOMPARE(records(), 0);
}

void TestShiftWindows::handingOverCode()
{
    // Back up to the cash boxes: Tab would go on to the taking-over code, which wants an employee.
    const Qt::Key up = Qt::Key_Backtab;
    TF61_ChgShifts1* w = openClose();
    shop->prompts.setNextAnswer(Answer::Cancel);
    typeAndLeave(w->edtWorkOver, "B2", up);
    QCOMPARE(shop->prompts.last().caption, QString("變更代號!"));
    QCOMPARE(shop->prompts.last().text, QString("與原本員工代號不符\n\r你確定要變更嗎？"));
    QCOMPARE(w->edtWorkOver->text(), Schema::kDefaultWorkerCode);
    // Back in the box the question was about, its text selected for the next code.
    QTRY_COMPARE(QApplication::focusWidget(), w->edtWorkOver);
    QTRY_COMPARE(w->edtWorkOver->selectedText(), Schema::kDefaultWorkerCode);

    shop->prompts.setNextAnswer(Answer::Ok);
    typeAndLeave(w->edtWorkOver, "B2", up);
    QCOMPARE(w->edtWorkOver->text(), QString("B2"));
    const int asked = int(shop->prompts.shown().size());
    typeAndLeave(w->edtWorkOver, "B2", up); // confirmed once is enough
    QCOMPARE(int(shop->prompts.shown().size()), asked);

    typeAndLeave(w->edtWorkOver, "ZZ", up);
    QCOMPARE(shop->prompts.last().text, QString("查無此員工代號"));
    QCOMPARE(shop->prompts.last().caption, QString("查無資料"));
    QCOMPARE(w->edtWorkOver->text(), QString("ZZ"));
    QTRY_COMPARE(QApplication::focusWidget(), w->edtWorkOver);
    QTRY_COMPARE(w->edtWorkOver->selectedText(), QString("ZZ"));

    typeAndLeave(w->edtWorkOver, "B2"); // confirmed before
    fillTaker(w, "A1", "pw");
    QTest::keyClick(w, Qt::Key_F2);
    QCOMPARE(shop->scalar("SELECT WorkOver FROM WorkClass").toString(), QString("B2"));
    QVERIFY(shop->prompts.drained());
}

void TestShiftWindows::wrongTakerChangesNothing()
{
    TF61_ChgShifts1* w = openClose();
    typeAndLeave(w->edtWorkTake, "ZZ");
    QCOMPARE(shop->prompts.last().text, QString("查無此員工代號"));
    QTRY_COMPARE(QApplication::focusWidget(), w->edtWorkTake);
    QTRY_COMPARE(w->edtWorkTake->selectedText(), QString("ZZ"));
    QCOMPARE(shop->prompts.shown().size(), 1); // the password box had the focus only for a moment

    typeAndLeave(w->edtWorkTake, "A1");
    typeAndLeave(w->edtPassword, "wrong");
    QCOMPARE(shop->prompts.last().text, QString("密碼錯誤！"));
    QCOMPARE(shop->prompts.last().caption, QString("錯誤！"));
    QTRY_COMPARE(QApplication::focusWidget(), w->edtPassword);
    QCOMPARE(w->edtPassword->text(), QString());

    shop->prompts.clear();
    QTest::keyClick(w, Qt::Key_F2);
    QCOMPARE(shop->prompts.texts(), QStringList{"接班員工帳號或密碼錯誤！"});
    QCOMPARE(records(), 0);
    QCOMPARE(desk->session().dutyCode(), Schema::kDefaultWorkerCode);
    QVERIFY(F61_ChgShifts1 && F61_ChgShifts1->isVisible());
}

void TestShiftWindows::handOver_data()
{
    QTest::addColumn<int>("how");
    QTest::newRow("F2") << 0;
    QTest::newRow("button click") << 1;
    QTest::newRow("Enter on the button") << 2;
}

void TestShiftWindows::handOver()
{
    QFETCH(int, how);
    // The default employee's shift began at 10:00; a walk-in reading in it.
    shop->dm->appendGuestCost("A001", "IN", "", Schema::kDefaultWorkerCode, 0, -20, Clock::now());
    Clock::set(QDateTime(QDate(2026, 3, 10), QTime(18, 0)));
    TF61_ChgShifts1* w = openClose();
    typeAndLeave(w->edtCash[0], "1");
    typeAndLeave(w->edtCash[2], "1");
    fillTaker(w, "a1", "PW");
    QVERIFY(shop->prompts.shown().isEmpty());
    if (how == 0) {
        QTest::keyClick(w, Qt::Key_F2);
    } else if (how == 1) {
        QTest::mouseClick(w->btnChange, Qt::LeftButton);
    } else {
        QCOMPARE(QApplication::focusWidget(), w->btnChange); // Tab left the password box for it
        QTest::keyClick(w->btnChange, Qt::Key_Return);
    }
    QVERIFY2(shop->prompts.shown().isEmpty(), qPrintable(shop->prompts.texts().join('\n')));
    QCOMPARE(records(), 1);
    QCOMPARE(shop->scalar("SELECT RetInMoney FROM WorkClass").toInt(), 20);
    QCOMPARE(desk->session().dutyCode(), QString("A1"));
    QCOMPARE(desk->session().dutyStart(), Clock::now());
    QCOMPARE(desk->panelText(1), QStringLiteral("值班：林小美"));
    runDeferredDeletes();
    QVERIFY(!F61_ChgShifts1);

    TF61_ChgShifts2* sum = F61_ChgShifts2;
    QVERIFY(sum && sum->isVisible());
    QCOMPARE(sum->windowTitle(), QString("交班表"));
    QTRY_COMPARE(QApplication::focusWidget(), sum->btnOK);
    QCOMPARE(sum->labTotal->text(), QString("NT$2,500"));
    // The drawer: nothing handed over before, the walk-in's 20 taken in, 2,500 counted.
    QCOMPARE(sum->labWorkOver->text(), Schema::kDefaultWorkerName + QStringLiteral("（6475）"));
    QCOMPARE(sum->labWorkTake->text(), QStringLiteral("林小美（A1）"));
    QCOMPARE(sum->labStart->text(), QString("2026/03/10 10:00"));
    QCOMPARE(sum->labEnd->text(), QString("2026/03/10 18:00"));
    QCOMPARE(sum->labCash[3]->text(), QString("NT$20"));
    QCOMPARE(sum->labCash.back()->text(), QString("NT$20"));
    QCOMPARE(sum->labDiff->text(), QString("溢收 NT$2,480"));
    QCOMPARE(shop->scalar("SELECT DiffMoney FROM WorkClass").toInt(), 2480);
    QCOMPARE(sum->findChild<QLineEdit*>("TwoThousand")->text(), QString("1"));
    QCOMPARE(sum->findChild<QLineEdit*>("RetInMoney")->text(), QString("NT$20"));
    QCOMPARE(sum->findChild<QLineEdit*>("indemnify")->text(), QString("NT$0"));
    QTest::keyClick(sum->btnOK, Qt::Key_Return);
    runDeferredDeletes();
    QVERIFY(!F61_ChgShifts2);

    // From now on the desk stamps the new employee on its rows.
    desk->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(desk.get()));
    desk->session().Action4(); // walk-in reading
    desk->session().SubmitInput("B1");
    QCOMPARE(shop->scalar("SELECT worker FROM GuestCost ORDER BY NO DESC LIMIT 1").toString(), QString("A1"));
    QCOMPARE(shop->scalar("SELECT WorkManCode FROM Rent_Back ORDER BY idno DESC LIMIT 1").toString(), QString("A1"));
}

void TestShiftWindows::failedHandOverKeepsTheDesk()
{
    const QDateTime start = desk->session().dutyStart();
    TF61_ChgShifts1* w = openClose();
    fillTaker(w, "A1", "pw");
    shop->db().failNextStatementContaining("INSERT INTO WorkClass");
    QTest::keyClick(w, Qt::Key_F2);
    QCOMPARE(shop->prompts.last().caption, QString("錯誤！"));
    QVERIFY(shop->prompts.last().text.startsWith(QStringLiteral("交班失敗")));
    QCOMPARE(records(), 0);
    QCOMPARE(desk->session().dutyCode(), Schema::kDefaultWorkerCode);
    QCOMPARE(desk->session().dutyStart(), start);
    QVERIFY(F61_ChgShifts1 && !F61_ChgShifts2);

    // Nothing stands in the way of the next try.
    QTest::keyClick(w, Qt::Key_F2);
    QCOMPARE(records(), 1);
    QCOMPARE(desk->session().dutyCode(), QString("A1"));
}

void TestShiftWindows::listing()
{
    const QString insert = "INSERT INTO WorkClass (WorkOver, WorkTake, ClassTime, RetMoney, TwoThousand, FiveHundred, "
                           "Hundred, FiveTen, Ten) VALUES (:o, :t, :c, :r, 1, 1, 1, 1, 1)";
    shop->db().exec(insert, {{"o", "6475"}, {"t", "A1"}, {"c", QDateTime(QDate(2026, 3, 9), QTime(18, 0))}, {"r", 0}});
    shop->db().exec(insert, {{"o", "A1"}, {"t", "GONE"}, {"c", QDateTime(QDate(2026, 3, 10), QTime(9, 0))}, {"r", 70}});
    auto* w = qobject_cast<TF73_ChgShiftRec*>(openWindow("TF73_ChgShiftRec", desk.get()));
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), QString("員工交班記錄"));
    Dataset& d = *w->qryMain;
    QCOMPARE(d.recNo(), 2);
    QCOMPARE(w->panelText(1), QString("總筆數：2　　"));
    for (QAction* a : {w->Action2, w->Action3, w->Action4, w->Action5})
        QVERIFY(!w->isButtonVisible(a));

    DBGrid* g = w->dxDBGrid1;
    QCOMPARE(g->bands(), (QStringList{"時間", "一般", "金額", "數量", "櫃台現金", "對帳"}));
    QVERIFY(g->hasFixedFirstBand());
    for (const char* hidden :
         {"NO", "WorkOver", "WorkTake", "GrossMoney", "chaMoney", "GetDeposit", "BakDeposit", "ChaBook"})
        QVERIFY2(!g->column(hidden)->isVisible(), hidden);
    DatasetModel* m = g->datasetModel();
    auto cell = [&](int recNo, const char* field) { return m->displayText(m->rowOfRecNo(recNo), m->columnOf(field)); };
    QCOMPARE(cell(1, "OverName"), Schema::kDefaultWorkerName);
    QCOMPARE(cell(1, "TakeName"), QStringLiteral("林小美"));
    QCOMPARE(cell(2, "TakeName"), QString()); // no such employee
    QCOMPARE(cell(1, "allRealMoney"), QString("$2,660"));
    QCOMPARE(cell(2, "ClassTime"), QString("2026/03/10 09:00:00"));
    QCOMPARE(g->column("allRealMoney")->caption(), QString("總金額"));

    // Zeros are faint; other cells keep the default colour.
    QCOMPARE(m->cellText(1, "RetMoney"), TF73_ChgShiftRec::faintColour());
    QVERIFY(!m->cellText(2, "RetMoney").isValid());
    QVERIFY(!m->cellText(1, "TwoThousand").isValid());
    QCOMPARE(g->column("TakeName")->tintColor(), TF73_ChgShiftRec::nameBackground());
    QCOMPARE(g->column("PeopNum")->tintColor(), TF73_ChgShiftRec::countBackground());
    QVERIFY(!g->isEditable());
    QVERIFY(w->width() <= 1024);

    // The drawer of each shift; F6 keeps the shifts that did not add up.
    shop->db().exec("UPDATE WorkClass SET ExpectMoney = 2700, DiffMoney = -40 WHERE NO = 2");
    shop->db().exec(insert, {{"o", "A1"}, {"t", "A1"}, {"c", QDateTime(QDate(2026, 3, 10), QTime(18, 0))}, {"r", 0}});
    shop->db().exec("UPDATE WorkClass SET ExpectMoney = 2660, DiffMoney = 0 WHERE NO = 3");
    w->showMismatchOnly(false);
    QCOMPARE(d.recordCount(), 3);
    QCOMPARE(cell(2, "DiffMoney"), QString("-$40"));
    QCOMPARE(m->cellText(2, "DiffMoney"), QColor(Qt::red));
    QCOMPARE(cell(1, "ExpectMoney"), QString()); // a record from before the drawer was kept
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    QTest::keyClick(w, Qt::Key_F6);
    QVERIFY(w->ActionMismatch->isChecked());
    QCOMPARE(d.recordCount(), 1);
    QCOMPARE(d.dateTime("ClassTime"), QDateTime(QDate(2026, 3, 10), QTime(9, 0)));
    QTest::keyClick(w, Qt::Key_F6);
    QCOMPARE(d.recordCount(), 3);
}

void TestShiftWindows::menusOpenTheWindows()
{
    const QList<std::pair<const char*, const char*>> entries = {{"mnu_TF00_Work", "F00_Work"},
                                                                {"mnu_TF61_ChgShifts1", "F61_ChgShifts1"},
                                                                {"mnu_TF73_ChgShiftRec", "F73_ChgShiftRec"}};
    for (const auto& [action, window] : entries) {
        auto* a = desk->findChild<QAction*>(action);
        QVERIFY2(a, action);
        a->trigger();
        auto* w = desk->findChild<QWidget*>(window);
        QVERIFY2(w && w->isVisible(), window);
    }
    delete F00_Work;
}

QTEST_MAIN(TestShiftWindows)
#include "test_shift_windows.moc"
