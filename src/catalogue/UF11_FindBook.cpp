// The book search window: search bar, book list with its bands, details and rental
// history of the current book, and its commands.
#include "catalogue/UF11_FindBook.h"

#include "catalogue/BookRules.h"
#include "catalogue/UF02_AddBook.h"
#include "catalogue/UBookLabels.h"
#include "core/UCustomDB.h"
#include "desk/UF00_Main.h"
#include "framework/DBControls.h"
#include "framework/DBGrid.h"
#include "framework/DBNavigator.h"
#include "framework/ShopApplication.h"
#include "framework/WindowRegistry.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

TF11_FindBook* F11_FindBook = nullptr;

namespace {

const QColor kRed(0xE0, 0x00, 0x00);
const QColor kTint(0xFF, 0xFF, 0xE1);

// Stored loan states and what the history shows for them (compared without regard to case).
const ValueItems kStates = {
    {QStringLiteral("Con1"), QStringLiteral("續租")},  {QStringLiteral("OVER"), QStringLiteral("逾期")},
    {QStringLiteral("Ret"), QStringLiteral("租借中")}, {QStringLiteral("RetB"), QStringLiteral("未還")},
    {QStringLiteral("BCK"), QStringLiteral("以還")},   {QStringLiteral("IN"), QStringLiteral("內閱")}};

QVariant fieldAt(const Dataset* d, int recNo, const QString& field)
{
    if (!d || !d->isOpen() || recNo < 1)
        return {};
    return d->valueAt(recNo, d->fieldIndex(field));
}

} // namespace

TF11_FindBook::TF11_FindBook(QWidget* owner) : Tfm_BaseISNAVGrid(owner)
{
    setObjectName(QStringLiteral("F11_FindBook"));
    setWindowTitle(QStringLiteral("尋找書本"));
    setKeyNavigation(KeyNav::Both);

    qryBook = new Dataset(db(), this);
    qryBook->setObjectName(QStringLiteral("qryBook"));
    qryBook->afterScroll = [this](Dataset&) { showHistory(); };
    qryRent = new Dataset(db(), this);
    qryRent->setObjectName(QStringLiteral("qryRent"));

    setCaption(Action2, QStringLiteral("新增(&I)"));
    setCaption(Action3, QStringLiteral("修改(&M)"));
    setCaption(Action4, QStringLiteral("刪除(&D)"));
    setCaption(Action5, QStringLiteral("查詢(&F)"));
    ActionBookGraph = addBarAction(QStringLiteral("ActionBookGraph"), QStringLiteral("租借分析(&R)"), QKeySequence(),
                                   [this] { openGraph(); });
    addBarAction(QStringLiteral("ActionLabels"), QStringLiteral("列印標籤(&L)…"), QKeySequence(), [this] {
        if (!BookLabelPrint::confirmMany(qryBook->recordCount()))
            return;
        QStringList codes;
        for (int r = 1, code = qryBook->fieldIndex(QStringLiteral("Code")); r <= qryBook->recordCount(); ++r)
            codes << qryBook->valueAt(r, code).toString();
        BookLabelPrint::preview(db(), codes, this);
    });
    BiDiDBNavigator1->setVisibleButtons(
        {DBNavigator::Button::First, DBNavigator::Button::Prior, DBNavigator::Button::Next, DBNavigator::Button::Last});

    buildSearchBar();
    buildList();
    buildBottom();
    setDataSource(qryBook);
    applyFilter(BookSearch::search(BookSearch::Field::Code, QString()));
    dxEdit1->setFocus();
    resize(1040, 680);
}

void TF11_FindBook::buildSearchBar()
{
    auto* bar = new QWidget(Panel1);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    dxImageEdit1 = new QComboBox(bar);
    dxImageEdit1->setObjectName(QStringLiteral("dxImageEdit1"));
    dxImageEdit1->addItem(QStringLiteral("條碼號"), int(BookSearch::Field::Code));
    dxImageEdit1->addItem(QStringLiteral("書名"), int(BookSearch::Field::Name));
    dxImageEdit1->addItem(QStringLiteral("作者"), int(BookSearch::Field::Author));
    dxImageEdit1->addItem(QStringLiteral("出版社"), int(BookSearch::Field::Publish));
    dxEdit1 = new QLineEdit(bar);
    dxEdit1->setObjectName(QStringLiteral("dxEdit1"));
    btnOK = new QPushButton(QStringLiteral("OK"), bar);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setAutoDefault(true); // Enter moves from the text to the button; Enter there searches
    row->addWidget(new QLabel(QStringLiteral("尋找欄位："), bar));
    row->addWidget(dxImageEdit1);
    row->addWidget(new QLabel(QStringLiteral("值："), bar));
    row->addWidget(dxEdit1, 1);
    row->addWidget(btnOK);
    panelLayout()->insertWidget(1, bar);
    btnOK->installEventFilter(this);
    connect(btnOK, &QPushButton::clicked, this, [this] { guarded([this] { Search(); }); });
}

void TF11_FindBook::buildList()
{
    DBGrid* g = dxDBGrid1;
    g->setEditable(false);
    g->setRowSelect(true);
    g->setFixedFirstBand(true);
    const QString book = QStringLiteral("書本資訊");
    const QString plain = QStringLiteral(" "); // the middle band has no title
    const QString money = QStringLiteral("金額");
    g->addColumn(QStringLiteral("Code"), QStringLiteral("條碼號")).band(book);
    g->addColumn(QStringLiteral("Name"), QStringLiteral("書名")).band(book).tint(kTint).width(150);
    g->addColumn(QStringLiteral("Vol"), QStringLiteral("集數")).band(book).width(40);
    g->addColumn(QStringLiteral("Class_Num"), QStringLiteral("分類號")).band(plain);
    g->addColumn(QStringLiteral("Publish"), QStringLiteral("出版社")).band(plain).width(100);
    g->addColumn(QStringLiteral("Author"), QStringLiteral("作者")).band(plain).width(90);
    g->addColumn(QStringLiteral("Money"), QStringLiteral("訂價")).band(plain).number().width(50);
    g->addColumn(QStringLiteral("Number"), QStringLiteral("本數")).band(plain).number().width(45);
    g->addColumn(QStringLiteral("RetNum"), QStringLiteral("出借本數")).band(plain).number().width(60);
    g->addColumn(QStringLiteral("Brrow_Total"), QStringLiteral("被借次數")).band(plain).number().width(60);
    g->addColumn(QStringLiteral("END"), QStringLiteral("最後一集")).band(plain).check().width(60);
    g->addColumn(QStringLiteral("nullify"), QStringLiteral("作廢")).band(plain).check().width(40);
    g->addColumn(QStringLiteral("Cost_New"), QStringLiteral("新租")).band(money).number().width(45);
    g->addColumn(QStringLiteral("Cost_Old"), QStringLiteral("舊租")).band(money).number().width(45);
    g->addColumn(QStringLiteral("Cost_In"), QStringLiteral("內閱")).band(money).number().width(45);
    g->addColumn(QStringLiteral("Over_New"), QStringLiteral("逾期(新)")).band(money).number().width(60);
    g->addColumn(QStringLiteral("Over_Old"), QStringLiteral("逾期(舊)")).band(money).number().width(60);
    g->setFitWidth(false); // 17 columns: the list scrolls rather than squeezing them
    g->installEventFilter(this);
    connect(g, &DBGrid::rowActivated, this, [this](int recNo) { guarded([this, recNo] { ChooseForDesk(recNo); }); });
}

void TF11_FindBook::buildBottom()
{
    auto* bottom = new QWidget(Panel1);
    auto* row = new QHBoxLayout(bottom);
    row->setContentsMargins(0, 0, 0, 0);

    auto* details = new QGroupBox(QStringLiteral("書本資訊"), bottom);
    details->setObjectName(QStringLiteral("grpDetails"));
    auto* form = new QFormLayout(details);
    auto bindShown = [&](auto* control, const QString& label, const QString& field) {
        control->bind(qryBook, field);
        control->setReadOnly(true);
        control->setFocusPolicy(Qt::NoFocus); // shown only: the keys go from the search bar to the lists
        control->setObjectName(QStringLiteral("det") + field);
        form->addRow(label, control);
    };
    bindShown(new DBDateEdit(details), QStringLiteral("進  書  日："), QStringLiteral("InBookData"));
    bindShown(new DBIntEdit(details), QStringLiteral("被借次數："), QStringLiteral("Brrow_Total"));
    bindShown(new DBIntEdit(details), QStringLiteral("新書天數："), QStringLiteral("Spec_Day"));
    bindShown(new DBIntEdit(details), QStringLiteral("不借天數："), QStringLiteral("New_Day"));
    bindShown(new DBIntEdit(details), QStringLiteral("可預約天數："), QStringLiteral("Sub_Day"));
    bindShown(new DBEdit(details), QStringLiteral("備        註："), QStringLiteral("Index"));
    auto* checks = new QWidget(details);
    auto* checkRow = new QHBoxLayout(checks);
    checkRow->setContentsMargins(0, 0, 0, 0);
    const QList<std::pair<QString, QString>> flags = {{QStringLiteral("18禁"), QStringLiteral("Over_18")},
                                                      {QStringLiteral("最後一集"), QStringLiteral("END")},
                                                      {QStringLiteral("作廢"), QStringLiteral("nullify")}};
    for (const auto& [caption, field] : flags) {
        auto* box = new DBCheckBox(caption, checks);
        box->bind(qryBook, field);
        box->setReadOnly(true);
        box->setFocusPolicy(Qt::NoFocus);
        box->setObjectName(QStringLiteral("det") + field);
        checkRow->addWidget(box);
    }
    form->addRow(QString(), checks);
    row->addWidget(details, 0);

    auto* history = new QGroupBox(QStringLiteral("租過資訊"), bottom);
    history->setObjectName(QStringLiteral("grpHistory"));
    auto* col = new QVBoxLayout(history);
    dxDBGrid2 = new DBGrid(history);
    dxDBGrid2->setObjectName(QStringLiteral("dxDBGrid2"));
    dxDBGrid2->setEditable(false);
    dxDBGrid2->setRowSelect(true);
    const QString band = QStringLiteral("租借明細");
    dxDBGrid2->addColumn(QStringLiteral("Guest_CODE"), QStringLiteral("客戶代碼")).band(band).width(80);
    dxDBGrid2->addColumn(QStringLiteral("Name"), QStringLiteral("客戶姓名")).band(band).tint(kTint).width(100);
    dxDBGrid2->addColumn(QStringLiteral("RDate"), QStringLiteral("借書日期")).band(band).date().width(86);
    dxDBGrid2->addColumn(QStringLiteral("BDate"), QStringLiteral("還書日期")).band(band).date().width(86);
    dxDBGrid2->addColumn(QStringLiteral("Bstate"), QStringLiteral("狀態")).band(band).lookup(kStates).width(60);
    dxDBGrid2->addColumn(QStringLiteral("OverMoney"), QStringLiteral("逾期金")).band(band).number().width(56);
    dxDBGrid2->onCellText([this](int recNo, const QString& field) {
        if (field.compare(QLatin1String("Bstate"), Qt::CaseInsensitive) == 0 &&
            fieldAt(qryRent, recNo, field).toString().compare(QLatin1String("RetB"), Qt::CaseInsensitive) == 0)
            return kRed;
        return QColor();
    });
    dxDBGrid2->setDataset(qryRent);
    col->addWidget(dxDBGrid2, 1);
    row->addWidget(history, 1);
    panelLayout()->addWidget(bottom, 1);
}

BookSearch::Field TF11_FindBook::chosenField() const
{
    return BookSearch::Field(dxImageEdit1->currentData().toInt());
}

QString TF11_FindBook::currentCode() const
{
    return fieldAt(qryBook, qryBook->recNo(), QStringLiteral("Code")).toString();
}

void TF11_FindBook::applyFilter(const BookSearch::Filter& filter)
{
    qryBook->setTable(QStringLiteral("BookDetail"), filter.where, filter.orderBy);
    qryBook->clearParams();
    for (auto it = filter.params.cbegin(); it != filter.params.cend(); ++it)
        qryBook->setParam(it.key(), it.value());
    try {
        qryBook->open();
    } catch (...) {
        // A refused statement leaves the list empty until the next search; the error box says why.
        qryRent->close();
        ShowRecordStatus(*qryBook, 1);
        throw;
    }
}

void TF11_FindBook::Search()
{
    applyFilter(BookSearch::search(chosenField(), dxEdit1->text()));
    dxEdit1->setFocus();
    dxEdit1->selectAll();
}

void TF11_FindBook::showHistory()
{
    const QString code = currentCode();
    if (code.isEmpty()) {
        qryRent->close(); // no book: no history of the one shown before
    } else {
        qryRent->setSql(BookSearch::historySql());
        qryRent->clearParams();
        qryRent->setParam(QStringLiteral("code"), code);
        qryRent->open();
    }
    ShowRecordStatus(*qryBook, 1);
}

void TF11_FindBook::ChooseForDesk(int recNo)
{
    if (recNo < 1 || !qryBook->isOpen())
        return;
    qryBook->moveTo(recNo);
    const QString code = currentCode();
    if (code.isEmpty() || !F00_Main)
        return;
    exitWindow();
    F00_Main->HandOverBook(code);
    if (F00_Main)
        bringToFront(F00_Main);
}

void TF11_FindBook::Action2Execute()
{
    TF02_AddBook::OpenForNew(this);
}

void TF11_FindBook::Action3Execute()
{
    const QString code = currentCode();
    if (!code.isEmpty())
        TF02_AddBook::OpenOnCode(this, code);
}

void TF11_FindBook::Action4Execute()
{
    const QString code = currentCode();
    if (code.isEmpty())
        return;
    if (Prompts::confirm(QStringLiteral("確定要刪除此書資料！"), QStringLiteral("刪除"), Buttons::OkCancel,
                         QStringLiteral("Waning")) != Answer::Ok)
        return;
    BookRules::confirmDelete(db(), code);
    qryBook->remove();
}

void TF11_FindBook::Action5Execute()
{
    Search();
}

void TF11_FindBook::ActionMenuExecute()
{
    dxEdit1->clear();
    dxEdit1->setFocus();
    applyFilter(BookSearch::search(BookSearch::Field::Code, QString()));
}

void TF11_FindBook::FormClose(CloseAction& action)
{
    action = CloseAction::Hide;
}

void TF11_FindBook::showEvent(QShowEvent* event)
{
    Tfm_BaseISNAVGrid::showEvent(event);
    // Shown again: the same search and book, with what other windows changed meanwhile.
    if (m_shownOnce && !event->spontaneous() && qryBook->isOpen())
        guarded([this] { qryBook->refresh(); });
    m_shownOnce = true;
}

void TF11_FindBook::openGraph()
{
    if (auto* chart = qobject_cast<Tfm_Base*>(openWindow(QStringLiteral("TF11_2BookGraph"), this)))
        chart->showModal();
}

bool TF11_FindBook::eventFilter(QObject* watched, QEvent* event)
{
    // The arrows go on from the button as from the fields around it.
    if (event->type() == QEvent::KeyPress && watched == btnOK) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Down || key == Qt::Key_Up) {
            (key == Qt::Key_Down ? static_cast<QWidget*>(dxDBGrid1) : dxEdit1)->setFocus();
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress && watched == dxDBGrid1) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            const int recNo = qryBook->recNo();
            guarded([this, recNo] { ChooseForDesk(recNo); });
            return true;
        }
    }
    return Tfm_BaseISNAVGrid::eventFilter(watched, event);
}
