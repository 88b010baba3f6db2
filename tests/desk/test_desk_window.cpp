// The desk window's wiring: what the clerk types and presses reaches the desk,
// and what the desk knows shows in the labels, status panels, grid colours,
// actions, menus and the desk's dialogs; keys meant for another window do nothing.
#include "app/RegisterWindows.h"
#include "core/Counter.h"
#include "customers/Payments.h"
#include "customers/UF03_PayRtMoney.h"
#include "desk/DeskRules.h"
#include "desk/UF00_EditPS.h"
#include "desk/UF00_Main.h"
#include "desk/UF00_SelGuest.h"
#include "desk/UF00_SetMoney.h"
#include "framework/AltLetters.h"
#include "framework/DBControls.h"
#include "framework/DBGrid.h"
#include "framework/QtPrompts.h"
#include "framework/WindowRegistry.h"
#include "support/Ledger.h"
#include "support/TestShop.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <memory>
#include <optional>

namespace {

// Shows the window, asks for activation, then polls until Qt's focus window is this window's
// handle. The desk ignores its shortcuts unless it is in front, so tests call this before sending
// keys to the desk again after another window had the focus.
void showActive(QWidget* w)
{
    w->show();
    w->activateWindow();
    // A window with an owner counts as active while its owner is: wait for the focus itself.
    QTRY_COMPARE(QGuiApplication::focusWindow(), w->windowHandle());
}

// Delivers pending deleteLater events for every receiver at once. Without this, a dialog or desk
// that closed itself would still exist, and QPointer checks and the dialog globals would not yet
// read null.
void runDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// G1 has two books out: B1 due tomorrow, B2 two days overdue; B3 is on the shelf.
struct DeskWindow {
    // The test database the desk reads and writes. Its prompt recorder answers and records every
    // message box the desk asks for.
    TestShop shop;
    // Owned here so the destructor can delete the desk before checking the ledger.
    // closingTheDeskEndsIt releases it when the desk deletes itself.
    std::unique_ptr<TF00_Main> desk;

    // Rows are added before the desk is built, because the desk reads the database as it starts.
    // The ledger is taken only after the desk is up, so whatever the desk writes while starting is
    // part of the ledger's starting point.
    DeskWindow()
    {
        shop.addGuest("G1", QStringLiteral("王小明"), 100);
        shop.addGuest("G2", QStringLiteral("李大同"), 50);
        shop.addBook("B1", QStringLiteral("海賊王"), 101);
        shop.addBook("B2", QStringLiteral("火影忍者"), 102);
        shop.addBook("B3", QStringLiteral("灌籃高手"), 103);
        shop.addLoan("G1", "B1", 3, 1);
        shop.addLoan("G1", "B2", 5, -2);
        desk = std::make_unique<TF00_Main>();
        showActive(desk.get());
        ledger.emplace(shop.db());
    }
    // The order matters: the desk is destroyed and its deferred deletes run first, so any writes
    // made while closing are in the database before the ledger compares it.
    ~DeskWindow()
    {
        desk.reset();
        runDeferredDeletes();
        ledger->holds(__FILE__, __LINE__); // every visit of the test kept the books
    }
    // Optional so it can be built after the desk. Tests that write the database directly emplace
    // it again to take a new starting point.
    std::optional<Ledger> ledger;

    // Types the text one key at a time, the way a scanner does, then presses Return. An empty text
    // presses Return alone, which settles the open customer.
    void type(const QString& text)
    {
        QTest::keyClicks(desk->edtName, text);
        QTest::keyClick(desk->edtName, Qt::Key_Return);
    }
    // The session's loan lines, the dataset the grid shows.
    Dataset& lines() { return desk->session().qryBook(); }
    // Returns the 1-based record number of the line whose Book_Code equals the code, by a linear
    // scan, or 0 when no line has it.
    int row(const QString& code)
    {
        for (int r = 1; r <= lines().recordCount(); ++r)
            if (lines().valueAt(r, lines().fieldIndex("Book_Code")).toString() == code)
                return r;
        return 0;
    }
    void goTo(const QString& code) { lines().moveTo(row(code)); }
    // Turns the record number into the grid's model row with rowOfRecNo and the field name into
    // its column. Role data such as colours can then be read as the view sees them.
    QModelIndex cell(const QString& code, const QString& field)
    {
        DatasetModel* m = desk->dxDBGrid1->datasetModel();
        return m->index(m->rowOfRecNo(row(code)), m->columnOf(field));
    }
    // Gives the text the grid displays, not the stored value, so the State and remark checks
    // compare what the clerk would read.
    QString shown(const QString& code, const QString& field)
    {
        const QModelIndex i = cell(code, field);
        return desk->dxDBGrid1->datasetModel()->displayText(i.row(), i.column());
    }
};

// A window opener that only records who asked for which window.
struct OpenedLog {
    // The class names asked for, in call order; owners holds the owner passed with each call at
    // the same index.
    QStringList classes;
    QList<QWidget*> owners;
    // Registers a factory that only appends to the two lists and returns nullptr, so no window is
    // ever built. The lambda captures this, so each test unregisters the names before the log goes
    // out of scope.
    void record(const QString& className)
    {
        registerWindow(className, [this, className](QWidget* owner) -> QWidget* {
            classes << className;
            owners << owner;
            return nullptr;
        });
    }
};

// Lists a menu's entries by text, with "-" for each separator, so a whole menu's layout can be
// compared as one QStringList.
QStringList entries(QMenu* menu)
{
    QStringList out;
    for (QAction* a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

} // namespace

// Each private slot is a QtTest test function. A slot ending in _data supplies the rows that the
// slot of the same name runs once per row.
class TestDeskWindow : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls this after every test function and every data row. Modal-driver lambdas capture
    // the test's locals by reference, so the driver is cleared here before those locals go away.
    void cleanup()
    {
        Tfm_Base::setModalDriver({});
        runDeferredDeletes();
    }

    void startState();
    void actionBar();
    void menuBar();
    void openAndRentThroughTheInputBox();
    void lineKeys_data();
    void lineKeys();
    void modeCycleAndReset();
    void shortcutsOnlyWithTheDeskInFront();
    void otherWindowsHandOverAndRefresh();
    void actionsOpenTheirWindows_data();
    void actionsOpenTheirWindows();
    void chooseCustomer_data();
    void chooseCustomer();
    void priceAdjustment();
    void priceAdjustmentFollowsItsLine();
    void noteEditor();
    void clock_data();
    void clock();
    void dateTimeSettingsOnDoubleClick();
    void closingTheDeskEndsIt_data();
    void closingTheDeskEndsIt();
    void nothingShownBeforeThePassword_data();
    void nothingShownBeforeThePassword();
    void handOverCustomer_data();
    void handOverCustomer();
    void handOverBook_data();
    void handOverBook();
    void dialogKeysStayWithTheDialog_data();
    void dialogKeysStayWithTheDialog();
    void altKeysOnTheDesk_data();
    void altKeysOnTheDesk();
    void eachShownLetterDoesOneThing();
    void closedAndShopAccounts();
    void amountsBelowOneAreRefused_data();
    void amountsBelowOneAreRefused();
    void payWindowFollowsTheDesk_data();
    void payWindowFollowsTheDesk();
    void aScanIntoAMessageBoxIsNeverTaken();
    void focusReturnsToTheInputBox_data();
    void focusReturnsToTheInputBox();
    void priceDialogKeys();
    void wrongPasswordsLeaveTheEntrySelected();
};

// Checks the desk as it first appears: caption, labels, input box, status panels, clock timer and
// visible grid columns, with no customer open.
void TestDeskWindow::startState()
{
    DeskWindow f;
    TF00_Main& d = *f.desk;
    // The global desk pointer is the window just built; other windows reach the desk through it.
    QCOMPARE(F00_Main, &d);
    // The counter is named in the caption and the status line.
    QCOMPARE(d.windowTitle(), QStringLiteral("租書系統:") + Tfm_Base::GetVersionText() + QStringLiteral("　櫃台：") +
                                  Counter::name());
    QCOMPARE(d.findChild<QLabel*>(QStringLiteral("lblCounter"))->text(), QStringLiteral("櫃台：") + Counter::name());
    QCOMPARE(d.labH1->text(), QStringLiteral("客戶名稱：\n條 碼 號："));
    QCOMPARE(d.LMDLabelFill1->text(), QStringLiteral("等待輸入..."));
    QCOMPARE(d.btnOK->text(), QStringLiteral("確定(&K)"));
    QCOMPARE(d.btnReset->text(), QStringLiteral("重設")); // its S is the menu "查詢(&S)"'s
    // The input box takes Latin text only, so an input method cannot compose the scanner's
    // characters into something else.
    QVERIFY(!d.edtName->testAttribute(Qt::WA_InputMethodEnabled));
    QVERIFY(d.edtName->inputMethodHints() & Qt::ImhLatinOnly);
    QVERIFY(d.edtName->hasFocus());
    QCOMPARE(d.lab1RentBook->text(), QStringLiteral("0"));
    QCOMPARE(d.lab3NotRent->text(), QStringLiteral("0"));
    QCOMPARE(d.lab5RentMoney->text(), QString());
    QCOMPARE(d.lab9BalMon->text(), QString());
    QCOMPARE(d.labHistGuest->text(), QString());

    // Four status panels at fixed minimum widths; panel 3 carries the clock text for the current
    // second.
    QCOMPARE(d.panelCount(), 4);
    const int widths[] = {300, 100, 100, 50};
    for (int i = 0; i < 4; ++i)
        QCOMPARE(d.panel(i)->minimumWidth(), widths[i]);
    QCOMPARE(d.panelText(0), QStringLiteral("請輸入客戶代碼或姓名、電話...."));
    QCOMPARE(d.panelText(1), QStringLiteral("值班：程 小九"));
    QCOMPARE(d.panelText(2), QStringLiteral("『一般』"));
    QCOMPARE(d.panelText(3), TF00_Main::clockText(Clock::now()));
    QVERIFY(d.tmrClock->isActive());
    // A one-second timer, matching the seconds shown in the clock text.
    QCOMPARE(d.tmrClock->interval(), 1000);

    // Collects captions of the visible columns only. Guest_CODE and RDate are in the model but
    // hidden, as the next checks confirm.
    QStringList captions;
    for (int c = 0; c < d.dxDBGrid1->datasetModel()->columnCount(); ++c)
        if (d.dxDBGrid1->datasetModel()->column(c)->isVisible())
            captions << d.dxDBGrid1->datasetModel()->column(c)->caption();
    QCOMPARE(captions, (QStringList{"狀態", "條碼號", "書名", "集數", "價格", "租書日期", "應還日", "PS"}));
    QVERIFY(!d.dxDBGrid1->datasetModel()->column("Guest_CODE")->isVisible());
    QVERIFY(!d.dxDBGrid1->datasetModel()->column("RDate")->isVisible());
    QCOMPARE(f.shop.count("DayCost"), 1); // today's row exists once the desk is up
}

// Checks every visible bar button in bar order: its action name, caption, shortcut and whether it
// starts enabled. It then checks that the customer-only actions follow the open customer.
void TestDeskWindow::actionBar()
{
    DeskWindow f;
    TF00_Main& d = *f.desk;
    struct Expected {
        const char* name;
        const char* caption;
        QKeySequence key;
        bool enabledAtStart;
    };
    const Expected expected[] = {
        {"Action2", "新增客戶(&C)", Qt::Key_F2, true},
        {"Action3", "新增書本(&B)", Qt::Key_F3, true},
        {"Action4", "內閱(&R)", Qt::Key_F4, true},
        {"Action5", "調價(&M)", Qt::Key_F5, false},
        {"Action6", "續租(&P)", Qt::Key_F6, false},
        {"Action7", "繳退款(&M)", Qt::Key_F7, false},
        {"Action8", "預約(&L)", Qt::Key_F8, true},
        {"Action9", "賠償(&N)", Qt::Key_F9, false},
        {"Action10", "書本查詢(&E)", Qt::Key_F10, true},
        {"Action11", "查詢客戶(&S)", Qt::Key_F11, true},
        {"Action15_EditPS", "改提示(&P)", QKeySequence(Qt::CTRL | Qt::Key_F1), false},
        {"ActionMenu", "H&ome", Qt::Key_Insert, true},
        {"Action12_Close", "關閉(F12)", Qt::Key_F12, true},
    };
    // barOrder can hold null entries and actions whose button is hidden; both are skipped so only
    // the buttons shown are compared.
    QList<QAction*> bar;
    for (QAction* a : d.barOrder())
        if (a && d.isButtonVisible(a))
            bar << a;
    // Thirteen buttons; the Help action exists but its button is hidden.
    QCOMPARE(bar.size(), int(std::size(expected)));
    for (int i = 0; i < bar.size(); ++i) {
        const Expected& e = expected[i];
        QCOMPARE(bar[i]->objectName(), QString::fromLatin1(e.name));
        QCOMPARE(bar[i]->text(), QString::fromUtf8(e.caption));
        QCOMPARE(bar[i]->shortcut(), e.key);
        QCOMPARE(bar[i]->isEnabled(), e.enabledAtStart);
    }
    // The button shows the icon text, which differs from the action's menu text.
    QCOMPARE(d.Action11->iconText(), QStringLiteral("查詢功能(&S)"));
    QVERIFY(!d.isButtonVisible(d.Action1_HELP));

    // The five actions of an open customer follow it.
    f.type("G1");
    // Opening G1 enables the five; Insert with nothing entered closes the customer without a
    // question and disables them again.
    for (QAction* a : {d.Action5, d.Action6, d.Action7, d.Action9, d.Action15_EditPS})
        QVERIFY2(a->isEnabled(), qPrintable(a->objectName()));
    QTest::keyClick(d.edtName, Qt::Key_Insert);
    for (QAction* a : {d.Action5, d.Action6, d.Action7, d.Action9, d.Action15_EditPS})
        QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));
}

// Checks the six menus' titles and entries, then that each window entry opens its class with the
// desk as owner.
void TestDeskWindow::menuBar()
{
    DeskWindow f;
    QList<QMenu*> menus;
    // Each top-level menu-bar action carries its menu.
    for (QAction* a : f.desk->menuBar()->actions())
        menus << a->menu();
    QCOMPARE(menus.size(), 6);
    const QStringList titles = {"新增(&I)", "查詢(&S)", "報表(&R)", "統計圖(&D)", "設定(&E)", "書店作業(&P)"};
    const QList<QStringList> expected = {
        {"新增客戶(&C)", "新增書本(&B)", "新增員工(&W)"},
        {"書本查詢(&B)", "客戶查詢(&G)", "未還書查詢(&N)", "-", "期間排行榜(&T)", "客戶花費排行榜(&O)"},
        {"每日收入明細(&D)", "員工交班記錄(&R)", "客戶交易明細(&E)"},
        {"員工業績統計(&W)", "營業額統計(&D)", "客戶資料分析(&C)"},
        {"書本分類設定(&C)", "書本租金設定(&O)", "可借天數設定(&D)", "預繳金額設定(&M)"},
        {"結帳交班(&G)", "列印收據", "備份資料(&B)…", "還原備份(&R)…", "檢查資料(&K)…", "匯入資料(&I)…"},
    };
    for (int i = 0; i < 6; ++i) {
        QCOMPARE(menus[i]->title(), titles[i]);
        QCOMPARE(entries(menus[i]), expected[i]);
    }
    // The Insert menu's first two entries are the same QAction objects as the F2 and F3 buttons,
    // so they share shortcut and enabled state.
    QCOMPARE(menus[0]->actions().at(0), f.desk->Action2);
    QCOMPARE(menus[0]->actions().at(1), f.desk->Action3);

    // Every entry opens its window by class name, owned by the desk; none registered: nothing happens.
    const QStringList classes = {"TF00_Work",         "TF11_FindBook",    "TF11_FindGuest",    "TF22_FindRBook",
                                 "TTimeRank",         "TF36_GuestTop",    "TF31_DayCost",      "TF73_ChgShiftRec",
                                 "TF61_GuestCostRec", "TF35_WorkFeat",    "TF42_DayCostGraph", "TF41_GuestGraph",
                                 "TF51_ClassBook",    "TF81_SetBookCost", "TF82_BookRetDay",   "TF83_advancePay",
                                 "TF61_ChgShifts1",   "TF90_Backup",      "TF90_Restore",      "TF90_Check",
                                 "TF90_Import"};
    // Window entries are those with a windowClass property; there are 21 of them, one for each
    // class listed, in menu order.
    QList<QAction*> windowEntries;
    for (QMenu* m : menus)
        for (QAction* a : m->actions())
            if (a->property("windowClass").isValid())
                windowEntries << a;
    QCOMPARE(windowEntries.size(), classes.size());
    // With nothing registered for these classes, triggering opens nothing and shows no message
    // box.
    for (QAction* a : windowEntries)
        a->trigger();
    QVERIFY(f.shop.prompts.shown().isEmpty());

    OpenedLog log;
    for (const QString& c : classes)
        log.record(c);
    for (QAction* a : windowEntries)
        a->trigger();
    // The log records the classes in the same order as the menu entries, and each call got the
    // desk as owner.
    QCOMPARE(log.classes, classes);
    QVERIFY(std::all_of(log.owners.begin(), log.owners.end(), [&](QWidget* o) { return o == f.desk.get(); }));

    // The classification window is shown modally.
    bool modal = false;
    // Parented to the desk, so the desk deletes it.
    Tfm_Base* classBook = new Tfm_Base(f.desk.get());
    // Replaces the log's factory for this one class with one that returns a real window.
    registerWindow("TF51_ClassBook", [&](QWidget*) -> QWidget* { return classBook; });
    // The driver is handed each window shown modally; here it only notes whether the
    // classification window arrived and reported itself modal.
    Tfm_Base::setModalDriver([&](Tfm_Base* w) { modal = w == classBook && w->isShownModally(); });
    windowEntries.at(classes.indexOf("TF51_ClassBook"))->trigger();
    QVERIFY(modal);
    // Removes every factory registered above, including the one that captures classBook and the
    // log.
    for (const QString& c : classes)
        unregisterWindow(c);
}

// Opens a customer by code, rents and returns through the input box and OK, then settles with an
// empty entry.
void TestDeskWindow::openAndRentThroughTheInputBox()
{
    DeskWindow f;
    TF00_Main& d = *f.desk;
    // Lower-case g1 opens G1: the code is matched without regard to case.
    f.type("g1");
    QCOMPARE(d.labH1->text(), QStringLiteral("書本條碼號："));
    QCOMPARE(d.LMDLabelFill1->text(), QStringLiteral("G1　王小明"));
    QCOMPARE(d.panelText(0), QStringLiteral("請輸入書本條碼號"));
    QCOMPARE(d.panelText(2), QStringLiteral("『租還書』"));
    // G1 has two books out; the balance of 100 comes from the guest row the fixture added.
    QCOMPARE(d.lab3NotRent->text(), QStringLiteral("2"));
    QCOMPARE(d.lab9BalMon->text(), QStringLiteral("100"));
    QCOMPARE(d.Leave_Mon->text(), QStringLiteral("100"));
    QCOMPARE(d.labHistGuest->text(), QStringLiteral("1:王小明  "));
    QCOMPARE(d.edtName->text(), QString());
    QVERIFY(d.edtName->hasFocus());
    // Only the customer's two loans show before anything is entered.
    QCOMPARE(d.dxDBGrid1->datasetModel()->rowCount(), 2);
    QCOMPARE(f.shown("B1", "State"), QStringLiteral("應還"));
    QVERIFY(d.PS->isReadOnly());

    // A rental by btnOK and a return of the overdue book by Enter: fee 10, fine 2 days × 5.
    d.edtName->setText("B3");
    // Clicking OK enters the typed code just as Return would, and the input box keeps the focus
    // for the next scan.
    QTest::mouseClick(d.btnOK, Qt::LeftButton);
    QVERIFY(d.edtName->hasFocus());
    f.type("B2");
    // Worked numbers: one rented (B3), one returned (B2), one still out (B1), rent 10, fine 10 for
    // two days at 5. The balance is 100 − 10 − 10 = 80, and the grid has three lines, B1, B2 and
    // B3.
    QCOMPARE(d.lab1RentBook->text(), QStringLiteral("1"));
    QCOMPARE(d.lab2BackBook->text(), QStringLiteral("1"));
    QCOMPARE(d.lab3NotRent->text(), QStringLiteral("1"));
    QCOMPARE(d.lab5RentMoney->text(), QStringLiteral("10"));
    QCOMPARE(d.lab6Over->text(), QStringLiteral("10"));
    QCOMPARE(d.lab9BalMon->text(), QStringLiteral("80"));
    QCOMPARE(d.dxDBGrid1->datasetModel()->rowCount(), 3);

    // An unknown barcode is told in a box and changes nothing; the scan stays, selected, so the
    // next scan replaces it.
    const QString unknown = QStringLiteral("NOSUCH'; DROP TABLE Guest; --");
    f.type(unknown);
    QCOMPARE(d.panelText(0), QStringLiteral("查無此書！"));
    QCOMPARE(f.shop.prompts.texts(), QStringList{QStringLiteral("查無此書！")});
    QCOMPARE(f.shop.prompts.last().caption, QStringLiteral("查詢錯誤！"));
    QCOMPARE(d.edtName->text(), unknown);
    QCOMPARE(d.edtName->selectedText(), unknown);
    QCOMPARE(d.lab5RentMoney->text(), QStringLiteral("10"));
    // Cleared so the next Return carries an empty entry.
    d.edtName->clear();

    // The empty entry settles and the desk is ready for the next customer.
    f.type(QString());
    // Settling writes the balance of 80 shown before to the guest row and clears the grid and
    // totals.
    QCOMPARE(d.labH1->text(), QStringLiteral("客戶名稱：\n條 碼 號："));
    QCOMPARE(d.lab5RentMoney->text(), QString());
    QCOMPARE(d.dxDBGrid1->datasetModel()->rowCount(), 0);
    QCOMPARE(f.shop.scalar("SELECT Leave_Mon FROM Guest WHERE GuestCode = 'G1'").toDouble(), 80.0);
}

// Each row runs steps after opening G1, then checks one line's shown state, remark, background
// colour and whether its remark is red.
void TestDeskWindow::lineKeys_data()
{
    // steps: "type:X" enters X in the input box, "row:X" makes X's row current, "key:F6" or
    // "key:Space" presses the key in the grid. Colour: 0xRRGGBB, -1 default, -2 button shadow.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("remark");
    QTest::addColumn<int>("colour");
    QTest::addColumn<bool>("redRemark");
    // Nothing done: B2's remark counts its two overdue days in red, and the line keeps the default
    // background.
    QTest::newRow("untouched, overdue") << QStringList{} << "B2"
                                        << "應還"
                                        << "逾期 2天" << -1 << true;
    QTest::newRow("scanned back") << QStringList{"type:B1"} << "B1"
                                  << "還書"
                                  << "" << 0xC0DCC0 << false;
    QTest::newRow("F6 renews") << QStringList{"row:B1", "key:F6"} << "B1"
                               << "續租"
                               << "" << 0x0080FF << false;
    QTest::newRow("F9 compensates") << QStringList{"row:B1", "key:F9"} << "B1"
                                    << "賠書"
                                    << "" << 0x0080FF << false;
    QTest::newRow("new rental") << QStringList{"type:B3"} << "B3"
                                << ""
                                << "" << 0xA6CAF0 << false;
    // Space on a rental entered in this visit withdraws it: the remark shows the withdrawal and
    // the line takes the palette's Dark colour.
    QTest::newRow("Space withdraws it") << QStringList{"type:B3", "row:B3", "key:Space"} << "B3"
                                        << ""
                                        << "<<放棄>>" << -2 << false;
    // Space on a line scanned back restores its untouched state, with no remark and the default
    // background.
    QTest::newRow("Space undoes a return") << QStringList{"type:B1", "row:B1", "key:Space"} << "B1"
                                           << "應還"
                                           << "" << -1 << false;
}

// Runs one row of lineKeys_data and then checks that Enter in the grid returns focus to the input
// box.
void TestDeskWindow::lineKeys()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, code);
    QFETCH(QString, state);
    QFETCH(QString, remark);
    QFETCH(int, colour);
    QFETCH(bool, redRemark);

    DeskWindow f;
    TF00_Main& d = *f.desk;
    f.type("G1");
    for (const QString& step : steps) {
        // Takes the text after the first colon, the code or key name.
        const QString arg = step.section(':', 1);
        if (step.startsWith("type:")) {
            f.type(arg);
        } else if (step.startsWith("row:")) {
            // Down in the input box moves focus to the grid, where F6, F9 and Space are handled;
            // the check guards that hand-over.
            QTest::keyClick(d.edtName, Qt::Key_Down);
            QVERIFY(d.dxDBGrid1->hasFocus());
            f.goTo(arg);
        } else {
            // Any key name other than Space or F6 is sent as F9.
            QTest::keyClick(d.dxDBGrid1, arg == "Space" ? Qt::Key_Space : arg == "F6" ? Qt::Key_F6 : Qt::Key_F9);
        }
    }
    QCOMPARE(f.shown(code, "State"), state);
    QCOMPARE(f.shown(code, "PS"), remark);
    // An invalid QColor means the model gives no background for the cell.
    const QColor background = f.cell(code, "Book_Code").data(Qt::BackgroundRole).value<QColor>();
    if (colour == -1)
        QVERIFY(!background.isValid());
    else if (colour == -2)
        QCOMPARE(background, d.dxDBGrid1->palette().color(QPalette::Dark));
    else
        QCOMPARE(background.rgb() & 0xFFFFFF, QRgb(colour));
    QCOMPARE(f.cell(code, "PS").data(Qt::ForegroundRole).value<QColor>() == QColor(Qt::red), redRemark);

    // Enter in the grid hands the keys back to the input box.
    d.dxDBGrid1->setFocus();
    QTest::keyClick(d.dxDBGrid1, Qt::Key_Return);
    QVERIFY(d.edtName->hasFocus());
}

// F4 steps through three modes, from reading to amount to general, and each step puts focus back
// in the input box. Then Insert and btnReset are each checked with a pending rental.
void TestDeskWindow::modeCycleAndReset()
{
    DeskWindow f;
    TF00_Main& d = *f.desk;
    const std::pair<const char*, const char*> cycle[] = {
        {"內閱：", "『內閱』"}, {"金額：", "『金額』"}, {"客戶名稱：\n條 碼 號：", "『一般』"},
        {"內閱：", "『內閱』"}, {"金額：", "『金額』"},
    };
    for (const auto& [prompt, name] : cycle) {
        d.dxDBGrid1->setFocus();
        QTest::keyClick(d.dxDBGrid1, Qt::Key_F4);
        QCOMPARE(d.labH1->text(), QString::fromUtf8(prompt));
        QCOMPARE(d.panelText(2), QString::fromUtf8(name));
        QVERIFY(d.edtName->hasFocus());
    }
    // After the fifth press the desk is in amount mode; one more F4 returns it to general.
    QTest::keyClick(d.edtName, Qt::Key_F4); // back to 0

    // Insert and btnReset ask before they drop unsettled lines: "否" keeps the visit, "是" drops it
    // (the entered rental's row goes) and the desk waits again.
    for (QObject* how : {static_cast<QObject*>(d.ActionMenu), static_cast<QObject*>(d.btnReset)}) {
        // Opens G1 and rents B3. The loan row is written as soon as B3 is entered, before
        // settling.
        f.type("G1");
        f.type("B3");
        QCOMPARE(f.shop.count("Rent_Back", "Book_Code = 'B3'"), 1);
        // No comes first so the visit is still there for Yes to drop. The question names the
        // customer code.
        for (const Answer answer : {Answer::No, Answer::Yes}) {
            f.shop.prompts.clear();
            f.shop.prompts.setNextAnswer(answer);
            if (how == d.btnReset)
                QTest::mouseClick(d.btnReset, Qt::LeftButton);
            else
                QTest::keyClick(d.edtName, Qt::Key_Insert);
            QCOMPARE(f.shop.prompts.last().caption, QStringLiteral("重設"));
            QVERIFY(f.shop.prompts.last().text.contains(QStringLiteral("G1")));
            QCOMPARE(f.shop.count("Rent_Back", "Book_Code = 'B3'"), answer == Answer::No ? 1 : 0);
            QCOMPARE(d.session().customerOpen(), answer == Answer::No);
        }
        // After Yes the desk is back to its waiting state with nothing shown.
        QCOMPARE(d.panelText(2), QStringLiteral("『一般』"));
        QCOMPARE(d.LMDLabelFill1->text(), QStringLiteral("等待輸入..."));
        QCOMPARE(d.lab1RentBook->text(), QStringLiteral("0"));
        QCOMPARE(d.Leave_Mon->text(), QString());
        QCOMPARE(d.dxDBGrid1->datasetModel()->rowCount(), 0);
    }
    // Nothing unsettled: nothing to ask.
    f.shop.prompts.clear();
    // G1 opened with no entries: Insert closes it without asking.
    f.type("G1");
    QTest::keyClick(d.edtName, Qt::Key_Insert);
    QVERIFY(!d.session().customerOpen());
    QVERIFY(f.shop.prompts.shown().isEmpty());
}

// With another window active, keys sent straight to the desk's widgets and direct triggers of its
// actions all do nothing; once the desk is in front again F4 works.
void TestDeskWindow::shortcutsOnlyWithTheDeskInFront()
{
    DeskWindow f;
    TF00_Main& d = *f.desk;
    f.type("G1");
    f.goTo("B1");
    QWidget other;
    other.resize(200, 100);
    showActive(&other);
    // The guard that the desk's keys and actions check.
    QVERIFY(!d.IsDeskInFront());

    QTest::keyClick(d.edtName, Qt::Key_F4);
    QTest::keyClick(d.dxDBGrid1, Qt::Key_F6);
    QTest::keyClick(&other, Qt::Key_Insert);
    d.Action9->trigger(); // a trigger that does not come from the desk's own keys is guarded too
    d.ActionMenu->trigger();
    d.Action5->trigger();
    // Still in customer mode: F4 did not step. B1 was not renewed by F6, and no price window
    // opened.
    QCOMPARE(d.session().mode(), int(DeskSession::ModeCustomer));
    QCOMPARE(f.shown("B1", "State"), QStringLiteral("應還"));
    QVERIFY(!F00_SetMoney);

    showActive(&d);
    QTest::keyClick(d.edtName, Qt::Key_F4);
    QCOMPARE(d.session().mode(), int(DeskSession::ModeMemberReading));
}

// Drives the entry points other windows use: writing a code and pressing OK, RefreshCustomer after
// the guest row changed, and SetOnDuty.
void TestDeskWindow::otherWindowsHandOverAndRefresh()
{
    DeskWindow f;
    // The searches write a code into the input box and press OK.
    F00_Main->edtName->setText("G1");
    F00_Main->btnOK->click();
    QCOMPARE(F00_Main->LMDLabelFill1->text(), QStringLiteral("G1　王小明"));

    // The registration saved the customer: the desk shows the new row at once.
    f.shop.db().exec("UPDATE Guest SET Leave_Mon = 300, Name = '王大明' WHERE GuestCode = 'G1'");
    f.ledger.emplace(f.shop.db()); // a balance written behind the journal's back, on purpose
    // Re-reads the open customer from the database, so the new balance and name show without
    // reopening.
    F00_Main->RefreshCustomer();
    QCOMPARE(F00_Main->Leave_Mon->text(), QStringLiteral("300"));
    QCOMPARE(F00_Main->lab9BalMon->text(), QStringLiteral("300"));
    QCOMPARE(F00_Main->LMDLabelFill1->text(), QStringLiteral("G1　王大明"));

    // The duty code and name given here show in panel 1 and are kept by the session.
    F00_Main->SetOnDuty("7001", QStringLiteral("陳阿明"), Clock::now());
    QCOMPARE(F00_Main->panelText(1), QStringLiteral("值班：陳阿明"));
    QCOMPARE(F00_Main->session().dutyCode(), QStringLiteral("7001"));
}

// Each key's window class, and whether that key needs an open customer first.
void TestDeskWindow::actionsOpenTheirWindows_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("className");
    QTest::addColumn<bool>("needsCustomer");
    QTest::newRow("F2") << int(Qt::Key_F2) << "TF01_NewGuest" << false;
    QTest::newRow("F3") << int(Qt::Key_F3) << "TF02_AddBook" << false;
    QTest::newRow("F7") << int(Qt::Key_F7) << "TF03_PayRtMoney" << true;
    QTest::newRow("F8") << int(Qt::Key_F8) << "TSubbook_ListSB" << false;
    QTest::newRow("F10") << int(Qt::Key_F10) << "TF11_FindBook" << false;
    QTest::newRow("F11") << int(Qt::Key_F11) << "TF00_FindChose" << false;
}

// Presses the key with no customer open. Where one is needed nothing opens until G2 is open, and
// the desk then sets G2 as the pay customer.
void TestDeskWindow::actionsOpenTheirWindows()
{
    QFETCH(int, key);
    QFETCH(QString, className);
    QFETCH(bool, needsCustomer);
    DeskWindow f;
    OpenedLog log;
    log.record(className);
    QTest::keyClick(f.desk->edtName, Qt::Key(key));
    // A customer-only key opens nothing while the desk waits.
    QCOMPARE(log.classes.size(), needsCustomer ? 0 : 1);
    if (needsCustomer) {
        f.type("G2");
        QTest::keyClick(f.desk->edtName, Qt::Key(key));
        QCOMPARE(Payments::GetPayCustomer(), QStringLiteral("G2"));
    }
    QCOMPARE(log.classes, QStringList{className});
    QCOMPARE(log.owners.value(0), f.desk.get());
    unregisterWindow(className);
}

// The way the chooser is left, and which customer the desk should then have open.
void TestDeskWindow::chooseCustomer_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("opened");
    QTest::newRow("Enter on the second") << "enter"
                                         << "G2";
    QTest::newRow("double click on the first") << "double click"
                                               << "G1";
    QTest::newRow("closed") << "close"
                            << "";
    QTest::newRow("Esc") << "esc"
                         << "";
}

// Scanning a book two customers have out opens a chooser. The modal driver works it while it is
// up, and the test checks which customer the desk opened.
void TestDeskWindow::chooseCustomer()
{
    QFETCH(QString, how);
    QFETCH(QString, opened);
    DeskWindow f;
    // B1 is now out to both G1 and G2, so scanning it while waiting has two candidates.
    f.shop.addLoan("G2", "B1", 1, 5);
    QString caption;
    QStringList bands, buttons;
    int rows = 0;
    bool rounded = false;
    // Runs while the chooser is shown modally: records its caption, bands, row count and shape,
    // then picks or dismisses as the row asks.
    Tfm_Base::setModalDriver([&](Tfm_Base* w) {
        auto* list = qobject_cast<TF00_SelGuest*>(w);
        QVERIFY(list);
        caption = list->windowTitle();
        bands = list->dxDBGrid1->bands();
        rows = list->dxDBGrid1->datasetModel()->rowCount();
        // Rounded means a mask is set and it leaves out a point two pixels in from the bottom-left
        // corner.
        rounded = !list->mask().isEmpty() && !list->mask().contains(QPoint(2, list->height() - 2));
        QVERIFY(list->dxDBGrid1->rowSelect());
        DBGrid* grid = list->dxDBGrid1;
        if (how == "enter") {
            grid->setFocus();
            // Record 2 is the second customer listed, G2; the double click below hits model row 0,
            // G1.
            grid->dataset()->moveTo(2);
            QTest::keyClick(grid, Qt::Key_Return);
        } else if (how == "double click") {
            const QModelIndex cell = grid->datasetModel()->index(0, 3);
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
        } else if (how == "esc") {
            grid->setFocus();
            QTest::keyClick(grid, Qt::Key_Escape);
        } else {
            list->close();
        }
        // Collects the visible buttons' texts after the choice; none may show a default name
        // containing "Action".
        for (QAction* a : list->barOrder())
            if (a && list->isButtonVisible(a))
                buttons << a->iconText();
    });
    // Scanning B1 while no customer is open brings up the chooser.
    f.type("B1");
    QCOMPARE(caption, QStringLiteral("選擇客戶"));
    QCOMPARE(bands, (QStringList{"客戶", "基本資料", "Other"}));
    QCOMPARE(rows, 2);
    QVERIFY(rounded);
    QVERIFY2(!buttons.join(' ').contains("Action"), qPrintable(buttons.join(' ')));
    QCOMPARE(f.desk->session().guest().GuestCode, opened);
    // Closing or Esc opens nobody and leaves the desk waiting.
    if (!opened.isEmpty()) // the scanned book is marked returned for the chosen customer
        QCOMPARE(f.shown("B1", "State"), QStringLiteral("還書"));
    else
        QCOMPARE(f.desk->session().mode(), int(DeskSession::ModeWaiting));
}

// Walks the price window: its look, OK and Cancel, a refused out-of-range price, a due date picked
// in the calendar, and an empty price turned into 0.
void TestDeskWindow::priceAdjustment()
{
    DeskWindow f;
    TF00_Main& d = *f.desk;
    f.type("G1");
    f.type("B3"); // fee 10, now the current row
    // F5 in the grid opens the window for the current line; the global points to it while it is
    // open.
    QTest::keyClick(d.dxDBGrid1, Qt::Key_F5);
    QVERIFY(F00_SetMoney);
    TF00_SetMoney* w = F00_SetMoney;
    QCOMPARE(w->windowTitle(), QStringLiteral("    調價"));
    QVERIFY(w->windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(w->windowType(), Qt::Dialog); // a tool window would let the desk's Alt letters act on it
    // The mask cuts the corners but keeps the middle of the window.
    QVERIFY(!w->mask().isEmpty() && !w->mask().contains(QPoint(2, w->height() - 2)));
    QVERIFY(w->mask().contains(w->rect().center()));
    // The fields start from the current line: code, title and its fee of 10.
    QCOMPARE(w->labCode->text(), QStringLiteral("B3"));
    QCOMPARE(w->labName->text(), QStringLiteral("灌籃高手"));
    QCOMPARE(w->edtPiece->text(), QStringLiteral("10"));

    // 10 → 8: the rent total drops by 2 and the loan row carries the price.
    w->edtPiece->setText("8");
    // OK closes the window, clears the global and writes 8 to the loan row, so the rent total
    // drops from 10 to 8.
    QTest::mouseClick(w->btnOK, Qt::LeftButton);
    QVERIFY(!F00_SetMoney);
    QCOMPARE(d.lab5RentMoney->text(), QStringLiteral("8"));
    QCOMPARE(f.shop.scalar("SELECT piece FROM Rent_Back WHERE Book_Code = 'B3'").toInt(), 8);
    QCOMPARE(f.shown("B3", "piece"), QStringLiteral("8"));

    // Cancel changes nothing.
    showActive(&d);
    f.goTo("B3");
    QTest::keyClick(d.dxDBGrid1, Qt::Key_F5);
    F00_SetMoney->edtPiece->setText("5");
    QTest::mouseClick(F00_SetMoney->btnCancel, Qt::LeftButton);
    QVERIFY(!F00_SetMoney);
    QCOMPARE(d.lab5RentMoney->text(), QStringLiteral("8"));
    QCOMPARE(f.shop.scalar("SELECT piece FROM Rent_Back WHERE Book_Code = 'B3'").toInt(), 8);

    // A barcode scanned into the price box arrives whole and is refused, not cut to a price.
    showActive(&d);
    f.goTo("B3");
    QTest::keyClick(d.dxDBGrid1, Qt::Key_F5);
    w = F00_SetMoney;
    w->edtPiece->selectAll();
    // Typing replaces the selected 10 with all eight digits; the field does not cut them short.
    QTest::keyClicks(w->edtPiece, "10000232");
    QCOMPARE(w->edtPiece->text(), QStringLiteral("10000232"));
    QTest::keyClick(w->edtPiece, Qt::Key_Return);
    // Above 32767, so refused with a box. The window stays open and the stored price stays 8.
    QCOMPARE(f.shop.prompts.last().text, QStringLiteral("價格必須是 0 至 32767 的整數！"));
    QCOMPARE(F00_SetMoney, w);
    QCOMPARE(f.shop.scalar("SELECT piece FROM Rent_Back WHERE Book_Code = 'B3'").toInt(), 8);
    QCOMPARE(d.lab5RentMoney->text(), QStringLiteral("8"));
    QTest::mouseClick(w->btnCancel, Qt::LeftButton);

    // A day three days back picked in the calendar, confirmed by Enter in the date: 3 days overdue.
    showActive(&d);
    f.goTo("B1");
    QTest::keyClick(d.dxDBGrid1, Qt::Key_F5);
    w = F00_SetMoney;
    // Clicking a day in the calendar sets the date field, and Enter there confirms. B1's due date
    // becomes three days back, so it shows three overdue days in red.
    const QDate back = Clock::today().addDays(-3);
    emit w->MonthCalendar1->clicked(back);
    QCOMPARE(w->edtIDate->date(), back);
    QTest::keyClick(w->edtIDate, Qt::Key_Return);
    QVERIFY(!F00_SetMoney);
    QCOMPARE(f.shown("B1", "PS"), QStringLiteral("逾期 3天"));
    QCOMPARE(f.cell("B1", "PS").data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));

    // Leaving the price empty puts 0 into it.
    showActive(&d);
    f.goTo("B3");
    QTest::keyClick(d.dxDBGrid1, Qt::Key_F5);
    w = F00_SetMoney;
    w->edtPiece->clear();
    // A focus-out sent directly makes the field fill the empty price with 0. Ok() is then called
    // directly, and the only rental, B3, now costs 0.
    QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(w->edtPiece, &leave);
    QCOMPARE(w->edtPiece->text(), QStringLiteral("0"));
    w->Ok();
    QCOMPARE(d.lab5RentMoney->text(), QStringLiteral("0"));
}

// A price window opened for G1's B1 must not outlive G1: moving to G2 deletes it and leaves B1's
// stored price at 10.
void TestDeskWindow::priceAdjustmentFollowsItsLine()
{
    DeskWindow f;
    TF00_Main& d = *f.desk;
    f.type("G1");
    f.goTo("B1");
    QTest::keyClick(d.dxDBGrid1, Qt::Key_F5);
    // QPointer reads null once the window is deleted.
    QPointer<TF00_SetMoney> w = F00_SetMoney;
    QVERIFY(w);
    w->edtPiece->setText("1");
    // The desk moves on to another customer while the window is open: it closes, and its OK can
    // never land on a line of the next customer.
    showActive(&d);
    // G1 has nothing entered, so Insert closes it without a question before G2 is opened.
    QTest::keyClick(d.edtName, Qt::Key_Insert);
    f.type("G2");
    runDeferredDeletes();
    QVERIFY(!w);
    QVERIFY(!F00_SetMoney);
    QCOMPARE(f.shop.scalar("SELECT piece FROM Rent_Back WHERE Book_Code = 'B1'").toInt(), 10);
}

// Ctrl+F1 opens the note editor. OK stores the text on the desk and in the guest row; Cancel
// changes neither.
void TestDeskWindow::noteEditor()
{
    DeskWindow f;
    TF00_Main& d = *f.desk;
    f.type("G1");
    QTest::keyClick(d.edtName, Qt::Key_F1, Qt::ControlModifier);
    QVERIFY(F00_EditPS);
    QCOMPARE(F00_EditPS->windowTitle(), QStringLiteral("   修改提示"));
    QVERIFY(F00_EditPS->windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(!F00_EditPS->mask().isEmpty() && !F00_EditPS->mask().contains(QPoint(2, F00_EditPS->height() - 2)));
    F00_EditPS->memPS->setPlainText(QStringLiteral("常遲還"));
    QTest::mouseClick(F00_EditPS->btnOK, Qt::LeftButton);
    QVERIFY(!F00_EditPS);
    QCOMPARE(d.PS->toPlainText(), QStringLiteral("常遲還")); // without reopening the customer
    QCOMPARE(f.shop.scalar("SELECT PS FROM Guest WHERE GuestCode = 'G1'").toString(), QStringLiteral("常遲還"));

    showActive(&d);
    QTest::keyClick(d.edtName, Qt::Key_F1, Qt::ControlModifier);
    // Reopening starts from the stored text.
    QCOMPARE(F00_EditPS->memPS->toPlainText(), QStringLiteral("常遲還"));
    F00_EditPS->memPS->setPlainText(QStringLiteral("不要存"));
    QTest::mouseClick(F00_EditPS->btnCancel, Qt::LeftButton);
    QCOMPARE(d.PS->toPlainText(), QStringLiteral("常遲還"));
    QCOMPARE(f.shop.scalar("SELECT PS FROM Guest WHERE GuestCode = 'G1'").toString(), QStringLiteral("常遲還"));
}

// Expected counts of "=" signs at the ends of an odd and an even minute. They climb from 1 to 15
// across an odd minute and fall from 16 to 2 across an even one.
void TestDeskWindow::clock_data()
{
    QTest::addColumn<QTime>("time");
    QTest::addColumn<int>("signs");
    QTest::newRow("odd minute, second 0") << QTime(10, 1, 0) << 1;
    QTest::newRow("odd minute, second 59") << QTime(10, 1, 59) << 15;
    QTest::newRow("even minute, second 0") << QTime(10, 2, 0) << 16;
    QTest::newRow("even minute, second 59") << QTime(10, 2, 59) << 2;
}

// A fixed date makes the expected text independent of today. The expected text is the date and
// time, a full-width space, δ and the number of "=" signs.
void TestDeskWindow::clock()
{
    QFETCH(QTime, time);
    QFETCH(int, signs);
    const QDateTime at(QDate(2026, 3, 10), time);
    QCOMPARE(TF00_Main::clockText(at),
             at.toString("yyyy/MM/dd HH:mm:ss") + QStringLiteral("　δ") + QString(signs, QLatin1Char('=')));
}

// Replaces PATH with an empty temporary directory, so no settings command is found and a double
// click does nothing. It then adds an executable script by that name that writes its arguments to
// a file, and checks that a double click runs it with "datetime".
void TestDeskWindow::dateTimeSettingsOnDoubleClick()
{
    DeskWindow f;
    QTemporaryDir bin;
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", bin.path().toLocal8Bit());
    QVERIFY(TF00_Main::dateTimeSettingsCommand().isEmpty());
    QTest::mouseDClick(f.desk->panel(0), Qt::LeftButton); // nothing installed: nothing happens

    QFile fake(bin.filePath("gnome-control-center"));
    QVERIFY(fake.open(QIODevice::WriteOnly));
    // The script writes its arguments to "args" in the same directory; QTRY_COMPARE below polls
    // that file until the child has run.
    fake.write("#!/bin/sh\necho \"$@\" > '" + bin.filePath("args").toLocal8Bit() + "'\n");
    fake.close();
    // Without the owner execute bit the script could not be run.
    fake.setPermissions(fake.permissions() | QFile::ExeOwner);
    QTest::mouseDClick(f.desk->panel(2), Qt::LeftButton);
    // Put back right after the click: the command is found and started during the double click.
    qputenv("PATH", path);
    const auto argsGiven = [&] {
        QFile args(bin.filePath("args"));
        return args.open(QIODevice::ReadOnly) ? args.readAll().trimmed() : QByteArray();
    };
    QTRY_COMPARE(argsGiven(), QByteArray("datetime"));
}

// After opening G1, what was entered, the answer given to the close question, and whether the desk
// is gone.
void TestDeskWindow::closingTheDeskEndsIt_data()
{
    QTest::addColumn<QString>("entry"); // entered after opening G1
    QTest::addColumn<int>("answer");    // -1: not asked
    QTest::addColumn<bool>("closed");
    QTest::newRow("nothing entered") << "" << -1 << true;
    QTest::newRow("a rental, closed anyway") << "B3" << int(Answer::Yes) << true;
    QTest::newRow("a rental, kept open") << "B3" << int(Answer::No) << false;
    QTest::newRow("a return, kept open") << "B1" << int(Answer::No) << false;
}

// Presses F12 and checks whether the desk deleted itself, asked exactly once when something was
// pending, and kept or dropped the pending rental.
void TestDeskWindow::closingTheDeskEndsIt()
{
    QFETCH(QString, entry);
    QFETCH(int, answer);
    QFETCH(bool, closed);
    DeskWindow f;
    f.type("G1");
    if (!entry.isEmpty())
        f.type(entry);
    if (answer >= 0)
        f.shop.prompts.setNextAnswer(Answer(answer));
    // The fixture gives up ownership so a desk that deletes itself is not deleted twice; the
    // QPointer shows whether it is gone.
    QPointer<TF00_Main> desk = f.desk.release();
    QTest::keyClick(desk->edtName, Qt::Key_F12);
    runDeferredDeletes();
    QCOMPARE(f.shop.prompts.shown().size(), answer >= 0 ? 1 : 0);
    // Every answer queued for a prompt was used.
    QVERIFY(f.shop.prompts.drained());
    QCOMPARE(!desk, closed);
    QCOMPARE(!F00_Main, closed);
    // The B3 row stays only for a kept rental; closing with Yes drops it.
    QCOMPARE(f.shop.count("Rent_Back", "Book_Code = 'B3'"), entry == "B3" && !closed ? 1 : 0);
    if (desk) {
        QCOMPARE(desk->session().lab1RentBook(), QString(entry == "B3" ? "1" : "0"));
        // A desk still open goes back to the fixture, so its destructor deletes it and runs the
        // ledger check.
        f.desk.reset(desk.data());
    }
}

namespace {
// Notes what the desk shows at the moment the password is asked.
struct PasswordSpy : PromptRecorder {
    // Set by the test before any password is asked.
    TF00_Main* desk = nullptr;
    // One entry per password asked, in order.
    QStringList seen;
    // Joins the texts of the balance, note, total and customer labels at the moment the password
    // is asked. The waiting placeholder is removed, so a desk showing nothing yields an empty
    // string.
    QString askPassword(const QString& initial) override
    {
        seen << desk->Leave_Mon->text() + desk->PS->toPlainText() + desk->lab9BalMon->text() + desk->Tot_Cost->text() +
                    desk->LMDLabelFill1->text().remove(QStringLiteral("等待輸入..."));
        return PromptRecorder::askPassword(initial);
    }
};
} // namespace

// The passwords given in turn, and whether G1 is admitted after them.
void TestDeskWindow::nothingShownBeforeThePassword_data()
{
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<bool>("admitted");
    QTest::newRow("right") << QStringList{"1234"} << true;
    QTest::newRow("wrong three times") << QStringList{"1", "2", "3"} << false;
    QTest::newRow("cancelled") << QStringList{Prompts::kCancel} << false;
}

// Turns on a password for G1, then checks that nothing of G1 shows while any password is asked,
// and that the balance and note appear only once it is admitted.
void TestDeskWindow::nothingShownBeforeThePassword()
{
    QFETCH(QStringList, typed);
    QFETCH(bool, admitted);
    DeskWindow f;
    f.shop.db().exec("UPDATE Guest SET pwdUse = 1, Password = '1234', PS = '常遲還', Tot_Cost = 77 "
                     "WHERE GuestCode = 'G1'");
    PasswordSpy spy;
    spy.desk = f.desk.get();
    for (const QString& t : typed)
        spy.setNextPassword(t);
    f.type("G1");
    // One empty snapshot for each password given: three wrong answers mean three asks, all before
    // anything is shown.
    QCOMPARE(spy.seen, QStringList(typed.size(), QString()));
    QCOMPARE(f.desk->Leave_Mon->text(), QString(admitted ? "100" : ""));
    QCOMPARE(f.desk->PS->toPlainText(), QString(admitted ? "常遲還" : ""));
    QCOMPARE(f.desk->session().customerOpen(), admitted);
}

// A search hands a customer code to the desk: it opens that customer whatever the desk was doing.
void TestDeskWindow::handOverCustomer_data()
{
    QTest::addColumn<QStringList>("before"); // entries typed, "F4" steps the mode
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("answer"); // -1: not asked
    QTest::addColumn<QString>("open");
    QTest::addColumn<int>("pending"); // G1's rental of B3 still pending
    QTest::newRow("waiting, a code that is also a history number")
        << QStringList{"G3", "G2", "G1", ""} << "3" << -1 << "3" << 0;
    QTest::newRow("cash amount mode") << QStringList{"F4", "F4"} << "G2" << -1 << "G2" << 0;
    QTest::newRow("walk-in reading mode") << QStringList{"F4"} << "g2" << -1 << "G2" << 0;
    QTest::newRow("another customer, nothing entered") << QStringList{"G1"} << "G2" << -1 << "G2" << 0;
    QTest::newRow("another customer's rental, dropped")
        << QStringList{"G1", "B3"} << "G2" << int(Answer::Yes) << "G2" << 0;
    QTest::newRow("another customer's rental, kept") << QStringList{"G1", "B3"} << "G2" << int(Answer::No) << "G1" << 1;
    QTest::newRow("another customer's return, kept, in reading mode")
        << QStringList{"G1", "B1", "F4"} << "G2" << int(Answer::No) << "G1" << 0;
    QTest::newRow("the same customer keeps the visit") << QStringList{"G1", "B3", "F4"} << "G1" << -1 << "G1" << 1;
    QTest::newRow("no such customer") << QStringList{"F4"} << "NOSUCH" << -1 << "" << 0;
}

// Sets the desk in a state by typing and F4, then hands over a code and checks the return value,
// the question, the open customer, and what happened to the pending lines.
void TestDeskWindow::handOverCustomer()
{
    QFETCH(QStringList, before);
    QFETCH(QString, code);
    QFETCH(int, answer);
    QFETCH(QString, open);
    QFETCH(int, pending);
    DeskWindow f;
    TF00_Main& d = *f.desk;
    // "3" is a customer code as well as a history number after three customers, so the hand-over
    // must open customer "3".
    f.shop.addGuest("3", QStringLiteral("三號"));
    f.shop.addGuest("G3", QStringLiteral("張三"));
    for (const QString& step : before) {
        if (step == "F4")
            QTest::keyClick(d.edtName, Qt::Key_F4);
        else
            f.type(step);
    }
    // Rented and returned counts before the hand-over, kept when the visit is kept.
    const QString beforeLines = d.lab1RentBook->text() + d.lab2BackBook->text();
    const int modeBefore = d.session().mode();
    f.shop.prompts.clear(); // what the steps before were told ("查無此書！")
    if (answer >= 0)
        f.shop.prompts.setNextAnswer(Answer(answer));
    // True only when a customer is opened and the clerk did not answer No to dropping the pending
    // lines.
    QCOMPARE(d.HandOverCustomer(code), !open.isEmpty() && (answer != int(Answer::No)));
    QCOMPARE(f.shop.prompts.shown().size(), answer >= 0 ? 1 : 0);
    QVERIFY(f.shop.prompts.drained());
    QCOMPARE(d.session().guest().GuestCode, open);
    // B3 rows with Bstate 'Ret' are G1's pending rental; they survive only when kept.
    QCOMPARE(f.shop.count("Rent_Back", "Book_Code = 'B3' AND Bstate = 'Ret'"), pending);
    // Leaving amount mode by a hand-over writes no amount line.
    QCOMPARE(f.shop.count("Rent_Back", "Book_Code = '金額'"), 0);
    if (!open.isEmpty()) {
        QCOMPARE(d.session().mode(), answer == int(Answer::No) ? modeBefore : int(DeskSession::ModeCustomer));
        // The label shows the code before the full-width space.
        QCOMPARE(d.LMDLabelFill1->text().section(QStringLiteral("　"), 0, 0), open);
    }
    // A kept visit, or a hand-over of the customer already open, leaves the line counts as they
    // were.
    if (answer == int(Answer::No) || code == "G1")
        QCOMPARE(d.lab1RentBook->text() + d.lab2BackBook->text(), beforeLines);
}

// A search hands a barcode to the desk: a scan for the open customer, else the customer who has it out.
void TestDeskWindow::handOverBook_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("barcode");
    QTest::addColumn<QString>("open");
    QTest::addColumn<QString>("state");
    QTest::newRow("waiting, a book on loan") << QStringList{} << "B1"
                                             << "G1"
                                             << "還書";
    QTest::newRow("cash amount mode, a book on loan") << QStringList{"F4", "F4"} << "b1"
                                                      << "G1"
                                                      << "還書";
    QTest::newRow("customer open, a book on the shelf") << QStringList{"G2"} << "B3"
                                                        << "G2"
                                                        << "";
    QTest::newRow("customer open, the customer's own loan") << QStringList{"G1"} << "B2"
                                                            << "G1"
                                                            << "還書";
    QTest::newRow("reading mode, a book on the shelf") << QStringList{"G2", "F4"} << "B3"
                                                       << "G2"
                                                       << "";
    QTest::newRow("waiting, a book on the shelf") << QStringList{} << "B3"
                                                  << ""
                                                  << "";
}

// Hands a barcode to the desk after the given steps. A book on loan opens its borrower with the
// book marked returned; a shelf book is rented to the open customer and opens nobody while the
// desk waits.
void TestDeskWindow::handOverBook()
{
    QFETCH(QStringList, before);
    QFETCH(QString, barcode);
    QFETCH(QString, open);
    QFETCH(QString, state);
    DeskWindow f;
    TF00_Main& d = *f.desk;
    for (const QString& step : before) {
        if (step == "F4")
            QTest::keyClick(d.edtName, Qt::Key_F4);
        else
            f.type(step);
    }
    QCOMPARE(d.HandOverBook(barcode), !open.isEmpty());
    QCOMPARE(d.session().guest().GuestCode, open);
    QCOMPARE(d.session().mode(), int(open.isEmpty() ? DeskSession::ModeWaiting : DeskSession::ModeCustomer));
    // A hand-over made in reading mode still records no in-shop reading line.
    QCOMPARE(f.shop.count("Rent_Back", "InStudy = 1"), 0);
    if (!open.isEmpty()) {
        // Codes are stored in upper case, so b1 is looked up as B1.
        QVERIFY(f.row(barcode.toUpper()));
        QCOMPARE(f.shown(barcode.toUpper(), "State"), state);
        if (state.isEmpty()) // a new rental
            QCOMPARE(d.lab1RentBook->text(), QStringLiteral("1"));
    }
}

// Keys pressed in one of the desk's dialogs act on that dialog only; when it closes, the
// scanner's keys go to the input box again.
void TestDeskWindow::dialogKeysStayWithTheDialog_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QKeyCombination>("key");
    QTest::addColumn<QString>("outcome"); // "open", "saved" or "dropped"
    // Seven keys for each of the two dialogs: desk keys must leave the dialog open, Alt+O saves,
    // and Alt+C and Esc drop.
    for (const char* dialog : {"price", "note"}) {
        const auto row = [&](const char* name, QKeyCombination key, const char* outcome) {
            QTest::addRow("%s, %s", dialog, name) << dialog << key << outcome;
        };
        row("Alt+K", Qt::ALT | Qt::Key_K, "open");
        row("Alt+S", Qt::ALT | Qt::Key_S, "open");
        row("Insert", QKeyCombination(Qt::Key_Insert), "open");
        row("F4", QKeyCombination(Qt::Key_F4), "open");
        row("Alt+O", Qt::ALT | Qt::Key_O, "saved");
        row("Alt+C", Qt::ALT | Qt::Key_C, "dropped");
        row("Esc", QKeyCombination(Qt::Key_Escape), "dropped");
    }
}

// Opens the price or note dialog with a changed value, gives it the keys, presses one key, and
// checks the dialog's fate, the saved value and that the desk's visit is untouched.
void TestDeskWindow::dialogKeysStayWithTheDialog()
{
    QFETCH(QString, dialog);
    QFETCH(QKeyCombination, key);
    QFETCH(QString, outcome);
    DeskWindow f;
    TF00_Main& d = *f.desk;
    f.type("G1");
    f.type("B3"); // the current row, fee 10
    QPointer<Tfm_Base> w;
    if (dialog == "price") {
        QTest::keyClick(d.dxDBGrid1, Qt::Key_F5);
        w = F00_SetMoney;
        F00_SetMoney->edtPiece->setText("8");
    } else {
        QTest::keyClick(d.edtName, Qt::Key_F1, Qt::ControlModifier);
        w = F00_EditPS;
        F00_EditPS->memPS->setPlainText(QStringLiteral("新提示"));
    }
    QVERIFY(w);
    QApplication::setActiveWindow(w); // a window manager hands the keys to a dialog it shows
    QTRY_COMPARE(QApplication::activeWindow(), w.data());
    // Sent to whatever widget has the focus, as a real key press would reach.
    QTest::keyClick(QApplication::focusWidget(), key.key(), key.keyboardModifiers());
    QTest::qWait(200); // a button's Alt letter clicks it a moment later
    runDeferredDeletes();
    // Only the desk's own keys leave the dialog open.
    QCOMPARE(bool(w), outcome == "open");
    QVERIFY(!QApplication::activePopupWidget()); // no menu of the desk opened
    // Saved means the new price 8 or the new note reached the database.
    const bool saved = dialog == "price"
                           ? f.shop.scalar("SELECT piece FROM Rent_Back WHERE Book_Code = 'B3'").toInt() == 8
                           : f.shop.scalar("SELECT PS FROM Guest WHERE GuestCode = 'G1'").toString() == "新提示";
    QCOMPARE(saved, outcome == "saved");
    QCOMPARE(d.session().mode(), int(DeskSession::ModeCustomer));
    QCOMPARE(f.shop.count("Rent_Back", "Book_Code = 'B3' AND Bstate = 'Ret'"), 1); // not settled, not reset
    // A closed dialog hands the focus back to the input box; one still open is closed here.
    if (!w)
        QCOMPARE(d.focusWidget(), d.edtName);
    else
        w->close();
}

// The menu bar's Alt letters open its menus and a bar button's letter presses it; no Alt chord
// types into the input box.
void TestDeskWindow::altKeysOnTheDesk_data()
{
    QTest::addColumn<int>("letter");
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("opened"); // the window the letter's button opens
    // Six letters open menus, four press bar buttons, and Z and X do nothing. Alt+M presses the
    // price button, which opens F00_SetMoney directly rather than through a registered class.
    const std::tuple<char, const char*, const char*> keys[] = {
        {'I', "新增(&I)", ""},
        {'S', "查詢(&S)", ""},
        {'R', "報表(&R)", ""},
        {'D', "統計圖(&D)", ""},
        {'E', "設定(&E)", ""},
        {'P', "書店作業(&P)", ""},
        {'C', "", "TF01_NewGuest"},
        {'B', "", "TF02_AddBook"},
        {'L', "", "TSubbook_ListSB"},
        {'M', "", "F00_SetMoney"},
        {'Z', "", ""},
        {'X', "", ""},
    };
    for (const auto& [letter, menu, opened] : keys)
        QTest::addRow("Alt+%c", letter) << int(letter) << QString::fromUtf8(menu) << QString::fromLatin1(opened);
}

// With G1 open, B3 entered and "B" in the input box, presses Alt with the letter. It checks which
// menu or window opens and that the letter is not typed into the input box.
void TestDeskWindow::altKeysOnTheDesk()
{
    QFETCH(int, letter);
    QFETCH(QString, menu);
    QFETCH(QString, opened);
    DeskWindow f;
    TF00_Main& d = *f.desk;
    f.type("G1");
    f.type("B3");
    d.edtName->setText("B");
    OpenedLog log; // whatever window a letter opens is only recorded
    // Every window a letter could open is only logged, so no real window appears.
    for (const char* c : {"TF01_NewGuest", "TF02_AddBook", "TSubbook_ListSB", "TF00_FindChose", "TF11_FindBook"})
        log.record(c);
    QTest::keyClick(d.edtName, Qt::Key(letter), Qt::AltModifier);
    auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    // An empty title means no menu popped up.
    QCOMPARE(popup ? popup->title() : QString(), menu);
    if (popup)
        QTest::keyClick(popup, Qt::Key_Escape);
    if (opened == "F00_SetMoney")
        QTRY_VERIFY(F00_SetMoney);
    else if (!opened.isEmpty())
        QTRY_COMPARE(log.classes, QStringList{opened}); // a button's Alt key clicks it a moment later
    else
        QTest::qWait(150);
    if (opened != "F00_SetMoney")
        QVERIFY(!F00_SetMoney);
    QVERIFY(!F00_EditPS);
    if (opened.isEmpty())
        QVERIFY(log.classes.isEmpty());
    // The entry still holds only "B".
    QCOMPARE(d.edtName->text(), QStringLiteral("B")); // no letter typed
    QCOMPARE(d.session().mode(), int(DeskSession::ModeCustomer));
    // The pending B3 rental is neither settled nor dropped by any letter.
    QCOMPARE(f.shop.count("Rent_Back", "Book_Code = 'B3' AND Bstate = 'Ret'"), 1);
    if (F00_SetMoney)
        F00_SetMoney->close();
    for (const char* c : {"TF01_NewGuest", "TF02_AddBook", "TSubbook_ListSB", "TF00_FindChose", "TF11_FindBook"})
        unregisterWindow(c);
}

// Every letter the desk shows belongs to one control: the menus keep theirs, and a later button
// that the menus or an earlier button took the letter from shows none (and takes no Alt key).
void TestDeskWindow::eachShownLetterDoesOneThing()
{
    // Collects the Alt letter of each menu title and each visible button in the desk's own window,
    // checks that a button's shortcut is Alt with its letter, and that no letter has two owners.
    DeskWindow f;
    TF00_Main& d = *f.desk;
    f.type("G1"); // enables the actions of an open customer: their buttons are settled again
    QMap<QChar, QStringList> owners;
    for (QAction* a : d.menuBar()->actions())
        owners[AltLetters::letterOf(a->text())] << a->text();
    // Buttons inside other windows, and hidden ones, do not count.
    for (QAbstractButton* b : d.findChildren<QAbstractButton*>()) {
        if (b->window() != &d || !b->isVisible())
            continue;
        const QChar c = AltLetters::letterOf(b->text());
        // A button with no shown letter has no shortcut at all.
        QCOMPARE(b->shortcut(), c.isNull() ? QKeySequence() : QKeySequence(Qt::ALT | Qt::Key(c.unicode())));
        if (!c.isNull())
            owners[c] << b->text();
    }
    for (auto it = owners.cbegin(); it != owners.cend(); ++it)
        QVERIFY2(it.value().size() == 1, qPrintable(it.value().join(QStringLiteral(", "))));
    const auto button = [&](QAction* a) {
        return qobject_cast<QAbstractButton*>(d.findChild<QToolBar*>("ActionBar")->widgetForAction(a));
    };
    // Worked cases: the price button keeps M, so the pay button loses its M. Renewal loses P to
    // 書店作業(&P), book search loses E to 設定(&E), and the search button loses S to 查詢(&S).
    QCOMPARE(button(d.Action5)->text(), QStringLiteral("調價(&M)"));
    QCOMPARE(button(d.Action7)->text(), QStringLiteral("繳退款"));
    QCOMPARE(button(d.Action6)->text(), QStringLiteral("續租"));
    QCOMPARE(button(d.Action10)->text(), QStringLiteral("書本查詢"));
    QCOMPARE(button(d.Action11)->text(), QStringLiteral("查詢功能"));
    QCOMPARE(d.btnOK->text(), QStringLiteral("確定(&K)"));
}

// A closed account opens with a word and takes returns only; the shop's own account never opens.
void TestDeskWindow::closedAndShopAccounts()
{
    // A closed account opens with a notice, refuses a rental, a renewal and a reading charged to
    // its balance, yet takes a return with its balance unchanged. The shop's own account is
    // refused and the code stays selected.
    DeskWindow f;
    TF00_Main& d = *f.desk;
    f.shop.addGuest("G3", QStringLiteral("陳關閉"), 2);
    f.shop.addBook("B4", QStringLiteral("名偵探柯南"), 104);
    f.shop.addLoan("G3", "B4", 3, 1);
    f.shop.db().exec("UPDATE Guest SET IsClose = 1 WHERE GuestCode = 'G3'");
    // The guest row was changed directly, so the ledger starts again from here.
    f.ledger.emplace(f.shop.db());
    f.type("G3");
    QVERIFY(d.session().customerOpen());
    QVERIFY(f.shop.prompts.last().text.contains(QStringLiteral("帳號已關閉")));
    f.shop.prompts.clear();
    f.type("B3"); // a rental: refused
    QCOMPARE(f.shop.prompts.last().caption, QStringLiteral("帳號已關閉"));
    QCOMPARE(f.shop.count("Rent_Back", "Book_Code = 'B3'"), 0);
    f.goTo("B4");
    QTest::keyClick(d.dxDBGrid1, Qt::Key_F6); // a renewal: refused
    // The renewal was refused, so the line keeps its due state.
    QCOMPARE(d.session().lines()[1].State, int(DeskRules::Due));
    QTest::keyClick(d.edtName, Qt::Key_F4); // a reading charged to the balance: refused
    f.type("B3");
    QCOMPARE(f.shop.count("Rent_Back", "Book_Code = 'B3'"), 0);
    QTest::keyClick(d.edtName, Qt::Key_F4);
    f.type("B4"); // a return is taken
    f.type(QString());
    QCOMPARE(f.shop.count("Rent_Back", "Book_Code = 'B4' AND flgRet = 1"), 1);
    // The return settled with the balance of 2 unchanged.
    QCOMPARE(f.shop.scalar("SELECT Leave_Mon FROM Guest WHERE GuestCode = 'G3'").toDouble(), 2.0);

    f.shop.prompts.clear();
    // The shop's own account is refused at once, and its code stays selected for the next scan.
    f.type("a001");
    QVERIFY(!d.session().customerOpen());
    QCOMPARE(f.shop.prompts.last().caption, QStringLiteral("店閱帳號"));
    QCOMPARE(d.edtName->selectedText(), QStringLiteral("a001"));
}

// Entries made in amount mode, and whether each is taken.
void TestDeskWindow::amountsBelowOneAreRefused_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("taken");
    QTest::newRow("negative") << "-50" << false;
    QTest::newRow("zero") << "0" << false;
    QTest::newRow("one") << "1" << true;
}

// Two F4 presses reach amount mode; an amount below 1 is refused with a box and keeps the mode,
// while 1 writes an amount line and returns to waiting.
void TestDeskWindow::amountsBelowOneAreRefused()
{
    QFETCH(QString, entry);
    QFETCH(bool, taken);
    DeskWindow f;
    TF00_Main& d = *f.desk;
    QTest::keyClick(d.edtName, Qt::Key_F4);
    QTest::keyClick(d.edtName, Qt::Key_F4); // mode 5
    f.type(entry);
    QCOMPARE(f.shop.count("Rent_Back", "Book_Code = '金額'"), taken ? 1 : 0);
    QCOMPARE(d.session().mode(), int(taken ? DeskSession::ModeWaiting : DeskSession::ModeAmount));
    if (!taken)
        QCOMPARE(f.shop.prompts.last().caption, QStringLiteral("金額錯誤！"));
}

// The pay window pays the customer the desk shows: when the desk moves on, it goes.
void TestDeskWindow::payWindowFollowsTheDesk_data()
{
    // Ways the desk moves on while the pay window is open.
    QTest::addColumn<QString>("move");
    QTest::newRow("reset") << "reset";
    QTest::newRow("another customer") << "G2";
    QTest::newRow("settled") << "settle";
}

// Opens the real pay window for G1, moves the desk on and checks the window is gone or hidden and
// nothing was booked. After a hand-over it also checks that a window for the old customer refuses
// to book.
void TestDeskWindow::payWindowFollowsTheDesk()
{
    QFETCH(QString, move);
    DeskWindow f;
    TF00_Main& d = *f.desk;
    // Registers the real windows so F7 builds a real pay window.
    registerWindows();
    f.type("G1");
    QTest::keyClick(d.edtName, Qt::Key_F7);
    QPointer<TF03_PayRtMoney> pay = F03_PayRtMoney;
    QVERIFY(pay && pay->isVisible());
    QVERIFY(pay->labPayCustomer->text().contains(QStringLiteral("G1　王小明")));
    QVERIFY(pay->labPayCustomer->font().pointSizeF() > d.edtName->font().pointSizeF());
    if (move == "reset")
        QTest::keyClick(d.edtName, Qt::Key_Insert);
    else if (move == "settle")
        f.type(QString());
    else
        d.HandOverCustomer(move);
    runDeferredDeletes();
    QVERIFY(!pay || !pay->isVisible());
    QCOMPARE(f.shop.count("GuestCost", "Mode = 'I'"), 0);

    // A payment that reaches a pay window for a customer the desk no longer shows is not booked.
    if (move == "G2") {
        // The pay customer is set back to G1 while the desk shows G2, and a fresh pay window is
        // opened for it.
        Payments::SetPayCustomer("G1");
        auto* stale = qobject_cast<TF03_PayRtMoney*>(openWindow("TF03_PayRtMoney", &d));
        // Refused: no income row is written and a box with the pay window's caption is shown.
        QVERIFY(!stale->CommitPayment(500, 500));
        QCOMPARE(f.shop.count("GuestCost", "Mode = 'I'"), 0);
        QCOMPARE(f.shop.prompts.last().caption, QStringLiteral("繳退款"));
    }
    unregisterWindow("TF03_PayRtMoney");
}

// While a box is up the keys are its own: a scan typed into it neither answers a question with
// one of its letters nor reaches the input box, and its Enter takes the safe answer.
void TestDeskWindow::aScanIntoAMessageBoxIsNeverTaken()
{
    // Uses real message boxes and types a scan into whichever box is up. It checks that the scan
    // neither answers a question by a letter nor reaches the input box, and that Enter keeps the
    // desk open.
    DeskWindow f;
    TF00_Main& d = *f.desk;
    // The constructor swaps in real boxes; the destructor puts the former handler back when the
    // test ends.
    struct RealBoxes { // real message boxes for this test, the recorder again after it
        QtPrompts real;
        PromptHandler* before = Prompts::handler();
        RealBoxes() { Prompts::setHandler(&real); }
        ~RealBoxes() { Prompts::setHandler(before); }
    } realBoxes;
    QStringList boxes;
    // Arms a zero timer that fires inside the box's own modal loop. It records the box text, types
    // the code into the focused button or the box, and presses Return if the box is still up.
    const auto scanIntoTheBox = [&](const QString& code) {
        QTimer::singleShot(0, [&, code] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            boxes << box->text();
            const auto keys = [box]() -> QWidget* { // the box's focused button, or the box
                QWidget* w = QApplication::focusWidget();
                return w && w->window() == box ? w : box;
            };
            QTest::keyClicks(keys(), code);
            if (box->isVisible())
                QTest::keyClick(keys(), Qt::Key_Return);
        });
    };
    f.type("G1");
    scanIntoTheBox("B3");
    // X9 is not a book, so a box comes up and takes the B3 scan; B3 is not rented.
    f.type("X9"); // not a book
    QCOMPARE(boxes, QStringList{QStringLiteral("查無此書！")});
    QCOMPARE(f.shop.count("Rent_Back", "Book_Code = 'B3'"), 0);
    // The entry still holds X9, selected, with the focus on the input box.
    QCOMPARE(d.edtName->text(), QStringLiteral("X9"));
    QCOMPARE(d.edtName->selectedText(), QStringLiteral("X9"));
    QCOMPARE(d.focusWidget(), d.edtName);

    // F12 with a rental pending, then a scan: neither its "N"/"Y" nor its Enter closes the program.
    f.type("B3");
    // Reads null if the desk deleted itself.
    QPointer<TF00_Main> desk = &d;
    for (const char* scan : {"Y0001", "N0002"}) {
        showActive(&d); // the window system gives the desk the keys again
        scanIntoTheBox(QString::fromLatin1(scan)); // armed after: showActive runs the event loop
        QTest::keyClick(d.edtName, Qt::Key_F12);
        runDeferredDeletes();
        QVERIFY(desk && desk->isVisible());
    }
    // One not-found box and two close questions.
    QCOMPARE(boxes.size(), 3);
    // The pending rental survived both close questions.
    QCOMPARE(f.shop.count("Rent_Back", "Book_Code = 'B3' AND Bstate = 'Ret'"), 1);
    QCOMPARE(d.session().lab1RentBook(), QStringLiteral("1"));
}

void TestDeskWindow::focusReturnsToTheInputBox_data()
{
    // Each key opens one of the desk's dialogs from the grid.
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("F5 price") << int(Qt::Key_F5) << int(Qt::NoModifier);
    QTest::newRow("Ctrl+F1 note") << int(Qt::Key_F1) << int(Qt::ControlModifier);
    QTest::newRow("F7 pay") << int(Qt::Key_F7) << int(Qt::NoModifier);
}

// Whichever control opened a dialog of the desk, the next scan goes into the input box.
void TestDeskWindow::focusReturnsToTheInputBox()
{
    // Opens a dialog from the grid rather than the input box, closes it with Esc, and checks that
    // the desk's focus goes back to the input box, not the grid.
    QFETCH(int, key);
    QFETCH(int, modifiers);
    DeskWindow f;
    TF00_Main& d = *f.desk;
    registerWindows();
    f.type("G1");
    // Puts the focus in the grid so the dialog is opened from there.
    QTest::keyClick(d.edtName, Qt::Key_Down);
    QVERIFY(d.dxDBGrid1->hasFocus());
    f.goTo("B1");
    QTest::keyClick(d.dxDBGrid1, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // Picks the dialog's global by key: price for F5, note for F1, pay otherwise.
    QWidget* dialog = key == Qt::Key_F5   ? static_cast<QWidget*>(F00_SetMoney)
                      : key == Qt::Key_F1 ? static_cast<QWidget*>(F00_EditPS)
                                          : static_cast<QWidget*>(F03_PayRtMoney);
    QVERIFY(dialog && dialog->isVisible());
    showActive(dialog);
    QTest::keyClick(dialog, Qt::Key_Escape);
    // Closed explicitly if Esc left the note editor open.
    if (dialog == F00_EditPS)
        F00_EditPS->close();
    runDeferredDeletes();
    // All three globals are null once the dialogs are deleted.
    QVERIFY(!F00_SetMoney && !F00_EditPS && !F03_PayRtMoney);
    showActive(&d); // the window system gives the desk the keys again
    QTRY_COMPARE(QApplication::focusWidget(), d.edtName);
    unregisterWindow("TF03_PayRtMoney");
}

// Up and Down move between the price dialog's fields and never change a value; a refusal's Enter
// is not taken again by its release.
void TestDeskWindow::priceDialogKeys()
{
    // Checks that Down and Up move focus between the price fields without stepping the date, and
    // that the Enter release after a refusal does not bring a second box.
    DeskWindow f;
    TF00_Main& d = *f.desk;
    f.type("G1");
    f.type("B3");
    QTest::keyClick(d.dxDBGrid1, Qt::Key_F5);
    TF00_SetMoney* w = F00_SetMoney;
    QVERIFY(w);
    const QDate due = w->edtIDate->date();
    // The price field has the focus once the window is up.
    QTRY_COMPARE(QApplication::focusWidget(), w->edtPiece);
    QTest::keyClick(w->edtPiece, Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), w->edtIDate);
    for (const Qt::Key k : {Qt::Key_Down, Qt::Key_Up}) {
        w->edtIDate->setFocus();
        // In the year section Up and Down would step the year; here they only move focus, so the
        // date stays as it was.
        w->edtIDate->setCurrentSection(QDateTimeEdit::YearSection);
        QTest::keyClick(w->edtIDate, k);
        QCOMPARE(w->edtIDate->date(), due);
        QVERIFY(QApplication::focusWidget() != w->edtIDate);
    }

    w->edtPiece->setFocus();
    // 99999 is above 32767, so Return brings the refusal box.
    w->edtPiece->setText("99999");
    f.shop.prompts.clear();
    QTest::keyClick(w->edtPiece, Qt::Key_Return);
    QCOMPARE(f.shop.prompts.texts(), QStringList{QStringLiteral("價格必須是 0 至 32767 的整數！")});
    // The box took the next press; its release alone comes to the field.
    QTest::sendKeyEvent(QTest::Release, w->edtPiece, Qt::Key_Return, QString(), Qt::NoModifier);
    // Still one box: the release alone did not submit again.
    QCOMPARE(f.shop.prompts.shown().size(), 1);
    QCOMPARE(QApplication::focusWidget(), w->edtPiece);
    w->close();
}

// Three wrong passwords leave G1 closed with its code still selected, so the next scan replaces
// it.
void TestDeskWindow::wrongPasswordsLeaveTheEntrySelected()
{
    DeskWindow f;
    TF00_Main& d = *f.desk;
    f.shop.db().exec("UPDATE Guest SET pwdUse = 1, Password = '9' WHERE GuestCode = 'G1'");
    for (const char* typed : {"1", "2", "3"})
        f.shop.prompts.setNextPassword(QString::fromLatin1(typed));
    f.type("G1");
    QVERIFY(!d.session().customerOpen());
    QCOMPARE(d.edtName->selectedText(), QStringLiteral("G1"));
}

// Creates the QApplication and runs every test function of TestDeskWindow.
QTEST_MAIN(TestDeskWindow)
#include "test_desk_window.moc"
