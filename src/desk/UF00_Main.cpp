// The desk window: its controls, actions and menus, the keys of the input box and
// the grid, the status-bar clock and the date-and-time settings. Every rule lives
// in DeskSession; this file only forwards and shows.
#include "desk/UF00_Main.h"

#include "core/Counter.h"
#include "core/Prompts.h"
#include "core/UCustomDB.h"
#include "core/Ufm_command.h"
#include "customers/Payments.h"
#include "db/Clock.h"
#include "desk/DeskRules.h"
#include "desk/UF00_EditPS.h"
#include "desk/UF00_SelGuest.h"
#include "desk/UF00_SetMoney.h"
#include "desk/UReceiptPrint.h"
#include "framework/DBControls.h"
#include "framework/DBGrid.h"
#include "framework/DBNavigator.h"
#include "framework/HomeField.h"
#include "framework/WindowRegistry.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

// Set by the constructor and cleared by the destructor only while it still points at this window,
// so a later desk window that took the pointer keeps it.
TF00_Main* F00_Main = nullptr;

namespace {

// The prompts and the history list break lines with "\n\r"; a label shows one line break.
QString shown(QString text)
{
    // The argument is taken by value, so the replace works on a copy and the caller's string stays
    // as it was.
    return text.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
}

// A sunken, right-aligned panel with a bold font 1.3 times the default, for the totals that
// render() writes as text.
QLabel* valueLabel(const QString& name, QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Sunken);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setMinimumWidth(64);
    QFont f = l->font();
    f.setPointSizeF(f.pointSizeF() * 1.3);
    f.setBold(true);
    l->setFont(f);
    return l;
}

// A read-only edit bound to one field of the dataset, so it follows that dataset's current row
// with no code in render().
DBEdit* boundEdit(const QString& field, Dataset* dataset, QWidget* parent)
{
    auto* e = new DBEdit(parent);
    e->setObjectName(field);
    e->bind(dataset, field).setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus); // the clerk's keys stay with the input box and the grid
    e->setAlignment(Qt::AlignRight);
    e->setMinimumWidth(64);
    return e;
}

QLabel* caption(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

} // namespace

// The build steps run in order: buildTop makes edtName, which HomeField needs; buildGrid adds the
// grid before buildBottom adds the totals below it; buildActions creates the actions that
// buildMenus puts into menus.
TF00_Main::TF00_Main(QWidget* owner) : Tfm_BaseISNAV(owner)
{
    setObjectName(QStringLiteral("F00_Main"));
    setWindowTitle(QStringLiteral("租書系統"));
    F00_Main = this;
    // The session is a child of the window and goes with it; every rule and query of the desk is
    // reached through it.
    m_session = new DeskSession(db(), this);
    m_session->setObjectName(QStringLiteral("DeskSession"));
    // When the session has several customers to choose among, it hands their dataset here; the
    // answer is true only when the list dialog returns kChosen.
    m_session->setChooseGuest([this](Dataset& guests) { return chooseGuest(guests); });
    // The pay windows journal with the on-duty code, and reopen the customer query after money moved.
    Payments::setDeskLink({[this] { return m_session->dutyCode(); },
                           [this] {
                               // Closing and opening again re-reads the customer's row; a query
                               // that is not open is left closed.
                               Dataset& guest = m_session->qryGuest();
                               if (guest.isOpen()) {
                                   guest.close();
                                   guest.open();
                               }
                           },
                           [this] { return m_session->customerOpen() ? m_session->guest().GuestCode : QString(); }});

    // The navigator of the base has nothing to do on the desk: the lines are moved by the grid's keys.
    BiDiDBNavigator1->hide();
    buildTop();
    buildGrid();
    buildBottom();
    buildActions();
    buildMenus();
    // After any dialog or message box the scanner types into the input box again, its text selected.
    HomeField::set(this, edtName);

    // Four panels: render() writes panels 0 to 2 and tick() writes panel 3, the clock.
    setPanelWidths({300, 100, 100, 50});
    // The filter on the status bar and on each panel lets a double-click on either open the
    // system's date-and-time settings.
    StatusBar1->installEventFilter(this);
    // Which counter this is, where several work one shop: its journal rows, shift and drawer.
    auto* counter = new QLabel(QStringLiteral("櫃台：") + Counter::name(), StatusBar1);
    counter->setObjectName(QStringLiteral("lblCounter"));
    StatusBar1->addPermanentWidget(counter);
    for (int i = 0; i < panelCount(); ++i)
        panel(i)->installEventFilter(this);
    // A one-second timer keeps the clock panel current.
    tmrClock = new QTimer(this);
    tmrClock->setObjectName(QStringLiteral("tmrClock"));
    tmrClock->setInterval(1000);
    connect(tmrClock, &QTimer::timeout, this, &TF00_Main::tick);
    tmrClock->start();
    // Called once at once, so the clock shows before the first timeout.
    tick();

    // The signals are connected first, and the current input and state are then shown once by
    // hand, so the window starts in step with the session.
    connect(m_session, &DeskSession::changed, this, &TF00_Main::render);
    connect(m_session, &DeskSession::inputSet, this, &TF00_Main::onInputSet);
    onInputSet(m_session->inputText(), m_session->inputSelected());
    render();
    resize(1024, 720);
}

TF00_Main::~TF00_Main()
{
    // The desk link's callbacks capture this window; clearing them stops the pay windows from
    // calling into it after it is gone.
    Payments::setDeskLink({});
    if (F00_Main == this)
        F00_Main = nullptr;
}

// --- building ---------------------------------------------------------------

void TF00_Main::buildTop()
{
    auto* bar = new QToolBar(QStringLiteral("輸入"), this);
    bar->setObjectName(QStringLiteral("TopBar"));
    bar->setMovable(false);
    bar->setFloatable(false);
    addToolBar(Qt::TopToolBarArea, bar);

    // labH1 carries the session's prompt beside the input box.
    labH1 = new QLabel(bar);
    labH1->setObjectName(QStringLiteral("labH1"));
    labH1->setMinimumWidth(140);
    labH1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edtName = new QLineEdit(bar);
    edtName->setObjectName(QStringLiteral("edtName"));
    // Barcode scanners type into this box: no input method may compose their keys.
    edtName->setAttribute(Qt::WA_InputMethodEnabled, false);
    // The hints ask for plain Latin input with no prediction, as a scanner's keystrokes need.
    edtName->setInputMethodHints(Qt::ImhLatinOnly | Qt::ImhPreferLatin | Qt::ImhNoPredictiveText);
    edtName->setMinimumWidth(260);
    QFont f = edtName->font();
    f.setPointSizeF(f.pointSizeF() * 1.4);
    edtName->setFont(f);
    // The filter sends a plain Down from the box to the grid.
    edtName->installEventFilter(this);
    btnOK = new QPushButton(QStringLiteral("確定(&K)"), bar);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnReset = new QPushButton(QStringLiteral("重設(&S)"), bar);
    btnReset->setObjectName(QStringLiteral("btnReset"));
    bar->addWidget(labH1);
    bar->addWidget(edtName);
    bar->addWidget(btnOK);
    bar->addWidget(btnReset);

    // Their Alt letters are settled with the menu bar's and the action bar's: "重設" gives its S
    // to the menu "查詢(&S)" and stays on Insert and its button.
    connect(edtName, &QLineEdit::returnPressed, this, &TF00_Main::submit);
    // Return in the box and the OK button both go through submit().
    connect(btnOK, &QPushButton::clicked, this, &TF00_Main::submit);
    connect(btnReset, &QPushButton::clicked, this, [this] { m_session->ResetAsked(); });
}

void TF00_Main::buildGrid()
{
    dxDBGrid1 = new DBGrid(Panel1);
    dxDBGrid1->setObjectName(QStringLiteral("dxDBGrid1"));
    // Sorting and incremental search are off, so the rows stay in the order the session's query
    // returns them and keys reach the filter.
    dxDBGrid1->setEditable(false).setSortable(false).setIncrementalSearch(false).setRowSelect(true);
    dxDBGrid1->addColumn(QStringLiteral("State"), QStringLiteral("狀態"));
    // Hidden columns stay in the grid's field list without taking room.
    dxDBGrid1->addColumn(QStringLiteral("Guest_CODE")).hide();
    dxDBGrid1->addColumn(QStringLiteral("Book_Code"), QStringLiteral("條碼號"));
    dxDBGrid1->addColumn(QStringLiteral("Name"), QStringLiteral("書名"));
    dxDBGrid1->addColumn(QStringLiteral("Vol"), QStringLiteral("集數"));
    dxDBGrid1->addColumn(QStringLiteral("piece"), QStringLiteral("價格")).number();
    dxDBGrid1->addColumn(QStringLiteral("RDate")).hide();
    dxDBGrid1->addColumn(QStringLiteral("RDate2"), QStringLiteral("租書日期")).date();
    dxDBGrid1->addColumn(QStringLiteral("IDate"), QStringLiteral("應還日")).date();
    dxDBGrid1->addColumn(QStringLiteral("PS"));
    // Rows below 1 and the default colour leave the grid's own background; the button-shadow value
    // follows the palette's Dark colour, so it matches the theme.
    dxDBGrid1->onCellBackground([this](int recNo, const QString&) -> QColor {
        if (recNo < 1)
            return {};
        const int colour = m_session->rowColour(recNo);
        if (colour == DeskRules::kColourDefault)
            return {};
        if (colour == DeskRules::kColourButtonShadow)
            return dxDBGrid1->palette().color(QPalette::Dark);
        // Any other value is read as a QRgb; fromRgb ignores its alpha byte, so it holds only red,
        // green and blue.
        return QColor::fromRgb(QRgb(colour));
    });
    // Only the PS column can be red, and only for rows the session marks; the field name is
    // compared without regard to case.
    dxDBGrid1->onCellText([this](int recNo, const QString& field) -> QColor {
        if (recNo >= 1 && field.compare(QLatin1String("PS"), Qt::CaseInsensitive) == 0 && m_session->remarkIsRed(recNo))
            return QColor(Qt::red);
        return {};
    });
    // Both the grid and the base form's data source are set to the session's line query, so both
    // follow one current row.
    dxDBGrid1->setDataset(&m_session->qryBook());
    dxDBGrid1->installEventFilter(this);
    setDataSource(&m_session->qryBook());
    // Stretch 1 lets the grid take the height the totals panel leaves.
    panelLayout()->addWidget(dxDBGrid1, 1);
}

void TF00_Main::buildBottom()
{
    auto* bottom = new QFrame(Panel1);
    bottom->setObjectName(QStringLiteral("Panel2"));
    bottom->setFrameShape(QFrame::StyledPanel);
    auto* grid = new QGridLayout(bottom);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setHorizontalSpacing(6);
    // The read-only edits and the note below are bound to the customer query, so they change as it
    // is reopened.
    Dataset* guest = &m_session->qryGuest();

    lab1RentBook = valueLabel(QStringLiteral("lab1RentBook"), bottom);
    lab2BackBook = valueLabel(QStringLiteral("lab2BackBook"), bottom);
    lab3NotRent = valueLabel(QStringLiteral("lab3NotRent"), bottom);
    Leave_Mon = boundEdit(QStringLiteral("Leave_Mon"), guest, bottom);
    lab5RentMoney = valueLabel(QStringLiteral("lab5RentMoney"), bottom);
    lab6Over = valueLabel(QStringLiteral("lab6Over"), bottom);
    lab9BalMon = valueLabel(QStringLiteral("lab9BalMon"), bottom);
    Tot_Cost = boundEdit(QStringLiteral("Tot_Cost"), guest, bottom);
    Tot_OverDate = boundEdit(QStringLiteral("Tot_OverDate"), guest, bottom);
    Papers = boundEdit(QStringLiteral("Papers"), guest, bottom);
    Papers->setAlignment(Qt::AlignLeft);
    Pledge_Mon = boundEdit(QStringLiteral("Pledge_Mon"), guest, bottom);

    // Seven caption-value pairs fill columns 0 to 13 of the first row; the four of row1 fill
    // columns 0 to 7 of the second.
    const std::pair<const char*, QWidget*> row0[] = {
        {"租書", lab1RentBook},  {"還書", lab2BackBook}, {"未還", lab3NotRent}, {"現存", Leave_Mon},
        {"租金", lab5RentMoney}, {"逾期", lab6Over},     {"餘額", lab9BalMon},
    };
    const std::pair<const char*, QWidget*> row1[] = {
        {"累計:", Tot_Cost}, {"逾期:", Tot_OverDate}, {"押証:", Papers}, {"押金", Pledge_Mon}};
    // Each pair takes two columns: caption at an even column, value at the next odd one; col steps
    // by 2, e.g. the third pair lands at columns 4 and 5.
    int col = 0;
    for (const auto& [text, w] : row0) {
        grid->addWidget(caption(QString::fromUtf8(text), bottom), 0, col);
        grid->addWidget(w, 0, col + 1);
        col += 2;
    }
    col = 0;
    for (const auto& [text, w] : row1) {
        grid->addWidget(caption(QString::fromUtf8(text), bottom), 1, col);
        grid->addWidget(w, 1, col + 1);
        col += 2;
    }

    // The large label for the customer, pale yellow with dark blue text, at 2.4 times the default
    // font size.
    LMDLabelFill1 = new QLabel(bottom);
    LMDLabelFill1->setObjectName(QStringLiteral("LMDLabelFill1"));
    LMDLabelFill1->setFrameShape(QFrame::Panel);
    LMDLabelFill1->setFrameShadow(QFrame::Sunken);
    LMDLabelFill1->setAutoFillBackground(true);
    QPalette pal = LMDLabelFill1->palette();
    pal.setColor(QPalette::Window, QColor(0xFF, 0xFF, 0xE0));
    pal.setColor(QPalette::WindowText, QColor(0x00, 0x00, 0x80));
    LMDLabelFill1->setPalette(pal);
    QFont big = LMDLabelFill1->font();
    big.setPointSizeF(big.pointSizeF() * 2.4);
    big.setBold(true);
    LMDLabelFill1->setFont(big);
    // The minimum height is one line of the big font plus 12 pixels, so a label with no text keeps
    // its size.
    LMDLabelFill1->setMinimumHeight(QFontMetrics(big).height() + 12);
    grid->addWidget(caption(QStringLiteral("客戶"), bottom), 2, 0);
    // Starting at column 1 and spanning 13 columns, it reaches column 13, the last column of row
    // 0.
    grid->addWidget(LMDLabelFill1, 2, 1, 1, 13);

    // The note is shown read-only here and keeps no focus; it is changed through the note editor,
    // and its height is capped at three lines.
    PS = new DBMemo(bottom);
    PS->setObjectName(QStringLiteral("PS"));
    PS->bind(guest, QStringLiteral("PS")).setReadOnly(true);
    PS->setFocusPolicy(Qt::NoFocus);
    PS->setMaximumHeight(QFontMetrics(PS->font()).height() * 3 + 10);
    labHistGuest = new QLabel(bottom);
    labHistGuest->setObjectName(QStringLiteral("labHistGuest"));
    labHistGuest->setFrameShape(QFrame::Panel);
    labHistGuest->setFrameShadow(QFrame::Sunken);
    labHistGuest->setMinimumHeight(QFontMetrics(labHistGuest->font()).height() * 2 + 8);
    labHistGuest->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(caption(QStringLiteral("提示"), bottom), 3, 0);
    // The note spans columns 1 to 5, the history caption sits at column 6, and the history spans
    // columns 7 to 13.
    grid->addWidget(PS, 3, 1, 1, 5);
    grid->addWidget(caption(QStringLiteral("歷史"), bottom), 3, 6);
    grid->addWidget(labHistGuest, 3, 7, 1, 7);
    // Only the odd columns, those holding values, stretch; the captions keep their natural width.
    for (int c = 1; c < 14; c += 2)
        grid->setColumnStretch(c, 1);

    // Stretch 0 keeps the totals panel at its own height below the grid.
    panelLayout()->addWidget(bottom, 0);
}

void TF00_Main::buildActions()
{
    // The captions of the base form's actions are set here; their handlers are the ActionNExecute
    // methods below.
    setCaption(Action2, QStringLiteral("新增客戶(&C)"));
    setCaption(Action3, QStringLiteral("新增書本(&B)"));
    setCaption(Action4, QStringLiteral("內閱(&R)"));
    setCaption(Action5, QStringLiteral("調價(&M)"));

    // Most keys act only while the desk is in front: a key meant for another window never
    // touches the open customer.
    const auto inFront = [this](std::function<void()> handler) {
        return [this, handler = std::move(handler)] {
            if (IsDeskInFront())
                handler();
        };
    };
    Action6 = addBarAction(QStringLiteral("Action6"), QStringLiteral("續租(&P)"), Qt::Key_F6,
                           inFront([this] { m_session->Action6(currentRecNo()); }));
    // F7 is not wrapped in inFront; it acts only with a customer open, whose code it hands to the
    // pay window before that opens.
    Action7 = addBarAction(QStringLiteral("Action7"), QStringLiteral("繳退款(&M)"), Qt::Key_F7, [this] {
        if (!m_session->customerOpen())
            return;
        Payments::SetPayCustomer(m_session->guest().GuestCode);
        // The window is kept so render() can close it once the desk no longer shows the customer
        // being paid.
        m_payWindow = openWindow(QStringLiteral("TF03_PayRtMoney"), this);
        // The cast is null when openWindow returns no Tfm_Base, and then no focus hook is made.
        if (auto* pay = qobject_cast<Tfm_Base*>(m_payWindow.data()))
            returnFocusOnClose(pay);
    });
    Action8 = addBarAction(QStringLiteral("Action8"), QStringLiteral("預約(&L)"), Qt::Key_F8,
                           inFront([this] { openWindow(QStringLiteral("TSubbook_ListSB"), this); }));
    Action9 = addBarAction(QStringLiteral("Action9"), QStringLiteral("賠償(&N)"), Qt::Key_F9,
                           inFront([this] { m_session->Action9(currentRecNo()); }));
    Action10 = addBarAction(QStringLiteral("Action10"), QStringLiteral("書本查詢(&E)"), Qt::Key_F10,
                            inFront([this] { openWindow(QStringLiteral("TF11_FindBook"), this); }));
    Action11 = addBarAction(QStringLiteral("Action11"), QStringLiteral("查詢客戶(&S)"), Qt::Key_F11,
                            inFront([this] { openWindow(QStringLiteral("TF00_FindChose"), this); }));
    // The button shows a wider caption than the action's own.
    setButtonCaption(Action11, QStringLiteral("查詢功能(&S)"));
    // Ctrl+F1 is not wrapped in inFront either; the editor opens only with a customer open.
    Action15_EditPS = addBarAction(QStringLiteral("Action15_EditPS"), QStringLiteral("改提示(&P)"),
                                   QKeySequence(Qt::CTRL | Qt::Key_F1), [this] {
                                       if (m_session->customerOpen())
                                           returnFocusOnClose(openSingle(F00_EditPS, this, m_session));
                                   });
}

// The entry opens the named window class; the class name goes into the object name and a property,
// and the window is shown modally only when asked and when it is a Tfm_Base.
QAction* TF00_Main::addMenuWindow(QMenu* menu, const QString& caption, const QString& className, bool modal)
{
    QAction* a = menu->addAction(caption);
    a->setObjectName(QStringLiteral("mnu_") + className);
    a->setProperty("windowClass", className);
    connect(a, &QAction::triggered, this, [this, className, modal] {
        QWidget* w = openWindow(className, this);
        if (auto* form = qobject_cast<Tfm_Base*>(w); form && modal)
            form->showModal();
    });
    return a;
}

void TF00_Main::buildMenus()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    QMenu* add = bar->addMenu(QStringLiteral("新增(&I)"));
    add->addAction(Action2);
    add->addAction(Action3);
    addMenuWindow(add, QStringLiteral("新增員工(&W)"), QStringLiteral("TF00_Work"));

    QMenu* find = bar->addMenu(QStringLiteral("查詢(&S)"));
    addMenuWindow(find, QStringLiteral("書本查詢(&B)"), QStringLiteral("TF11_FindBook"));
    addMenuWindow(find, QStringLiteral("客戶查詢(&G)"), QStringLiteral("TF11_FindGuest"));
    addMenuWindow(find, QStringLiteral("未還書查詢(&N)"), QStringLiteral("TF22_FindRBook"));
    find->addSeparator();
    addMenuWindow(find, QStringLiteral("期間排行榜(&T)"), QStringLiteral("TTimeRank"));
    addMenuWindow(find, QStringLiteral("客戶花費排行榜(&O)"), QStringLiteral("TF36_GuestTop"));

    QMenu* reports = bar->addMenu(QStringLiteral("報表(&R)"));
    addMenuWindow(reports, QStringLiteral("每日收入明細(&D)"), QStringLiteral("TF31_DayCost"));
    addMenuWindow(reports, QStringLiteral("員工交班記錄(&R)"), QStringLiteral("TF73_ChgShiftRec"));
    addMenuWindow(reports, QStringLiteral("客戶交易明細(&E)"), QStringLiteral("TF61_GuestCostRec"));

    QMenu* charts = bar->addMenu(QStringLiteral("統計圖(&D)"));
    addMenuWindow(charts, QStringLiteral("員工業績統計(&W)"), QStringLiteral("TF35_WorkFeat"));
    addMenuWindow(charts, QStringLiteral("營業額統計(&D)"), QStringLiteral("TF42_DayCostGraph"));
    addMenuWindow(charts, QStringLiteral("客戶資料分析(&C)"), QStringLiteral("TF41_GuestGraph"));

    QMenu* settings = bar->addMenu(QStringLiteral("設定(&E)"));
    addMenuWindow(settings, QStringLiteral("書本分類設定(&C)"), QStringLiteral("TF51_ClassBook"), true);
    addMenuWindow(settings, QStringLiteral("書本租金設定(&O)"), QStringLiteral("TF81_SetBookCost"));
    addMenuWindow(settings, QStringLiteral("可借天數設定(&D)"), QStringLiteral("TF82_BookRetDay"));
    addMenuWindow(settings, QStringLiteral("預繳金額設定(&M)"), QStringLiteral("TF83_advancePay"));

    QMenu* shop = bar->addMenu(QStringLiteral("書店作業(&P)"));
    addMenuWindow(shop, QStringLiteral("結帳交班(&G)"), QStringLiteral("TF61_ChgShifts1"));
    ReceiptPrint::addMenuEntry(shop, *m_session, this);
    addMenuWindow(shop, QStringLiteral("備份資料(&B)…"), QStringLiteral("TF90_Backup"));
    addMenuWindow(shop, QStringLiteral("還原備份(&R)…"), QStringLiteral("TF90_Restore"));
    addMenuWindow(shop, QStringLiteral("檢查資料(&K)…"), QStringLiteral("TF90_Check"));
    addMenuWindow(shop, QStringLiteral("匯入資料(&I)…"), QStringLiteral("TF90_Import"));

    // A menu left (by Esc or by a choice) hands the keys back to the input box, not to the bar.
    for (QMenu* menu : {add, find, reports, charts, settings, shop})
        connect(menu, &QMenu::aboutToHide, this, [this] {
            QTimer::singleShot(0, this, [this] {
                if (!QApplication::activePopupWidget())
                    focusInput(false);
            });
        });
}

// --- what the clerk does --------------------------------------------------------

void TF00_Main::Action2Execute()
{
    // Like every ActionNExecute here, it does nothing unless the desk is the active window.
    if (IsDeskInFront())
        openWindow(QStringLiteral("TF01_NewGuest"), this);
}

void TF00_Main::Action3Execute()
{
    if (IsDeskInFront())
        openWindow(QStringLiteral("TF02_AddBook"), this);
}

void TF00_Main::Action4Execute()
{
    if (!IsDeskInFront())
        return;
    // After an in-store reading the box gets focus with its text not selected.
    m_session->Action4();
    focusInput(false);
}

void TF00_Main::Action5Execute()
{
    if (!IsDeskInFront() || !m_session->customerOpen())
        return;
    const int recNo = currentRecNo();
    // lineOfRow gives 0 for a row that is no line of the customer, and then no price is adjusted.
    if (m_session->lineOfRow(recNo) == 0)
        return;
    if (F00_SetMoney) // one price at a time: the open adjustment is dropped for the new line
        F00_SetMoney->close();
    returnFocusOnClose(openSingle(F00_SetMoney, this, m_session, recNo));
}

// The scanner types into the input box again as soon as a dialog of the desk is gone.
void TF00_Main::returnFocusOnClose(Tfm_Base* dialog)
{
    // Once per dialog: a dialog kept between uses is opened again and again.
    connect(dialog, &Tfm_Base::hidden, this, &TF00_Main::focusInputSelected, Qt::UniqueConnection);
}

// The base form's menu action asks the session for a reset, as the reset button does.
void TF00_Main::ActionMenuExecute()
{
    if (IsDeskInFront())
        m_session->ResetAsked();
}

void TF00_Main::submit()
{
    // The session reads the text and sets the box's next text through inputSet; if focus left the
    // box and the desk is still active, it returns, selected as the session says.
    m_session->SubmitInput(edtName->text());
    if (!edtName->hasFocus() && isActiveWindow())
        focusInput(m_session->inputSelected());
}

void TF00_Main::RefreshCustomer()
{
    m_session->RefreshCustomer();
}

// Closing removes the visit's unsettled lines (its pending rentals go): only after the clerk says so.
void TF00_Main::FormClose(CloseAction& action)
{
    // With no unsettled lines the close goes ahead unasked.
    if (!m_session->hasUnsettledLines())
        return;
    const QString text = QStringLiteral("客戶 %1 還有未結帳的項目，關閉後這些項目都會放棄。\n確定要關閉租書系統嗎？")
                             .arg(m_session->guest().GuestCode);
    // Any answer but Yes keeps the window open.
    if (Prompts::confirm(text, Prompts::kAppTitle, Buttons::YesNo) != Answer::Yes)
        action = CloseAction::None;
}

void TF00_Main::SetOnDuty(const QString& code, const QString& name, const QDateTime& start)
{
    m_session->SetOnDuty(code, name, start);
}

bool TF00_Main::IsDeskInFront() const
{
    // True only for the desk window itself; with one of its dialogs active it is false.
    return QApplication::activeWindow() == this;
}

bool TF00_Main::HandOverCustomer(const QString& code)
{
    // Codes handed over from other windows are trimmed of surrounding blanks before the session
    // sees them.
    return m_session->HandOverCustomer(code.trimmed());
}

bool TF00_Main::HandOverBook(const QString& barcode)
{
    return m_session->HandOverBook(barcode.trimmed());
}

// A closed line query counts as row 0, which the session's row methods take as no row.
int TF00_Main::currentRecNo() const
{
    const Dataset& lines = m_session->qryBook();
    return lines.isOpen() ? lines.recNo() : 0;
}

bool TF00_Main::chooseGuest(Dataset& guests)
{
    // ensureSingle reuses one list dialog; only a kChosen result counts as a choice.
    TF00_SelGuest* list = ensureSingle(F00_SelGuest, this, &guests);
    return list->showModal() == TF00_SelGuest::kChosen;
}

// --- what the desk shows -------------------------------------------------------

void TF00_Main::render()
{
    // Every text, colour and enabled state is read from the session; nothing is kept in the window
    // between calls.
    const DeskSession& s = *m_session;
    labH1->setText(shown(s.labH1()));
    LMDLabelFill1->setText(s.bigLabel());
    // Only panels 0 to 2: panel 3 is the clock's.
    for (int i = 0; i < 3; ++i)
        setPanelText(i, s.panelText(i));
    lab1RentBook->setText(s.lab1RentBook());
    lab2BackBook->setText(s.lab2BackBook());
    lab3NotRent->setText(s.lab3NotRent());
    lab5RentMoney->setText(s.lab5RentMoney());
    lab6Over->setText(s.lab6Over());
    lab9BalMon->setText(s.lab9BalMon());
    // An empty style sheet puts back the default colour once the balance is no longer short.
    lab9BalMon->setStyleSheet(s.balanceShort() ? QStringLiteral("color: red;") : QString());
    labHistGuest->setText(shown(s.labHistGuest()));
    Action5->setEnabled(s.isEnabled(DeskSession::Action::Action5));
    Action6->setEnabled(s.isEnabled(DeskSession::Action::Action6));
    Action7->setEnabled(s.isEnabled(DeskSession::Action::Action7));
    Action9->setEnabled(s.isEnabled(DeskSession::Action::Action9));
    Action15_EditPS->setEnabled(s.isEnabled(DeskSession::Action::Action15_EditPS));
    // A repaint makes the grid ask the colour callbacks again, as row colours can change while the
    // dataset does not.
    dxDBGrid1->viewport()->update();
    // The pay window pays the customer the desk shows: once the desk shows another (or none), it goes.
    if (m_payWindow && m_payWindow->isVisible() && !Payments::payingForTheDesk())
        m_payWindow->close();
}

// The box takes the session's text; with selected set it also gets focus with all of it selected,
// ready to be typed over.
void TF00_Main::onInputSet(const QString& text, bool selected)
{
    edtName->setText(text);
    if (selected)
        focusInput(true);
}

void TF00_Main::focusInput(bool select)
{
    edtName->setFocus(Qt::OtherFocusReason);
    if (select)
        edtName->selectAll();
}

// Only on the first show are the title set with the version and counter and the box focused and
// selected.
void TF00_Main::showEvent(QShowEvent* event)
{
    Tfm_BaseISNAV::showEvent(event);
    if (!m_shownOnce) {
        m_shownOnce = true;
        setWindowTitle(QStringLiteral("租書系統:") + GetVersionText() + QStringLiteral("　櫃台：") + Counter::name());
        focusInput(true);
    }
}

bool TF00_Main::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The keypad bit is masked off, so keypad Enter and arrows count as plain keys.
        const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // A plain Down leaves the box for the grid.
        if (watched == edtName && plain && key->key() == Qt::Key_Down) {
            dxDBGrid1->setFocus(Qt::TabFocusReason);
            return true;
        }
        // A plain Space on the grid toggles the current line through the session.
        if (watched == dxDBGrid1 && plain && key->key() == Qt::Key_Space) {
            m_session->ToggleLine(currentRecNo());
            return true;
        }
        // Enter on the grid sends the clerk back to the box, its text selected.
        if (watched == dxDBGrid1 && plain && enter) {
            focusInput(true);
            return true;
        }
    } else if (event->type() == QEvent::MouseButtonDblClick) {
        // A double-click on the status bar or on any widget placed directly on it opens the
        // settings.
        if (watched == StatusBar1 ||
            (watched->isWidgetType() && static_cast<QWidget*>(watched)->parentWidget() == StatusBar1)) {
            openDateTimeSettings();
            return true;
        }
    }
    return Tfm_BaseISNAV::eventFilter(watched, event);
}

// --- the status bar --------------------------------------------------------------

QString TF00_Main::clockText(const QDateTime& now)
{
    // The bar of = signs grows in odd minutes and shrinks in even ones: at second 0 it is 1 or 16
    // signs, at second 59 it is 15 or 2.
    const int s = now.time().second();
    const int signs = now.time().minute() % 2 == 1 ? 1 + s / 4 : 16 - s / 4;
    // The C locale keeps the date digits and separators the same whatever the system's language.
    return QLocale::c().toString(now, QStringLiteral("yyyy/MM/dd HH:mm:ss")) + QStringLiteral("　δ") +
           QString(signs, QLatin1Char('='));
}

void TF00_Main::tick()
{
    // The time comes from Clock::now, not from the system clock read directly.
    setPanelText(3, clockText(Clock::now()));
}

// The first program found on the path wins; the rest of its entry goes to it as arguments.
QStringList TF00_Main::dateTimeSettingsCommand()
{
    // The settings of the common desktops, the most likely first.
    static const QList<QStringList> candidates = {
        {QStringLiteral("gnome-control-center"), QStringLiteral("datetime")},
        {QStringLiteral("cinnamon-settings"), QStringLiteral("calendar")},
        {QStringLiteral("kcmshell6"), QStringLiteral("kcm_clock")},
        {QStringLiteral("kcmshell5"), QStringLiteral("clock")},
        {QStringLiteral("systemsettings"), QStringLiteral("kcm_clock")},
        {QStringLiteral("xfce4-datetime-settings")},
        {QStringLiteral("time-admin")},
    };
    for (const QStringList& c : candidates) {
        const QString program = QStandardPaths::findExecutable(c.first());
        if (!program.isEmpty())
            return QStringList{program} + c.mid(1);
    }
    // An empty list when none of the programs is installed.
    return {};
}

void TF00_Main::openDateTimeSettings()
{
    const QStringList command = dateTimeSettingsCommand();
    // With no settings program found, a double-click does nothing.
    if (command.isEmpty())
        return;
    // Started detached, in Tcommand::SystemDir(), so the desk neither waits for it nor stops it
    // when closing.
    QProcess::startDetached(command.first(), command.mid(1), Tcommand::SystemDir());
}
