// The reservation list window.
#include "reservations/USubbook_ListSB.h"

#include "core/UCustomDB.h"
#include "db/Clock.h"
#include "framework/DBGrid.h"
#include "framework/DBNavigator.h"
#include "framework/ShopApplication.h"
#include "reservations/USubbook_Chk_Del.h"
#include "reservations/USubbook_New.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>

TSubbook_ListSB* Subbook_ListSB = nullptr;

namespace {

const QString kBookName = QStringLiteral("B_Name");
const QString kBookVol = QStringLiteral("B_Vol");
const QString kGuestName = QStringLiteral("G_Name");
const QString kOnShelf = QStringLiteral("Book_Num");
const QString kState = QStringLiteral("State");

} // namespace

TSubbook_ListSB::TSubbook_ListSB(QWidget* owner) : Tfm_BaseISNAVGrid(owner)
{
    setObjectName(QStringLiteral("Subbook_ListSB"));
    setWindowTitle(QStringLiteral("預約系統"));
    setPanelWidths({380, 320});

    qrySubBook = new Dataset(db(), this);
    qrySubBook->setObjectName(QStringLiteral("qrySubBook"));
    // The book's and customer's columns are read with the rows shown; the state follows from them.
    qrySubBook->addCalcField(kState);
    qrySubBook->onCalcField = [](const Dataset& d, int recNo, const QString&) -> QVariant {
        const QVariant name = d.valueAt(recNo, d.fieldIndex(kBookName));
        if (name.isNull() && d.valueAt(recNo, d.fieldIndex(kGuestName)).isNull())
            return {};
        Reservations::Details details;
        details.onShelf = d.valueAt(recNo, d.fieldIndex(kOnShelf)).toLongLong();
        details.sameCount = d.valueAt(recNo, d.fieldIndex(QStringLiteral("Same_Count"))).toLongLong();
        return Reservations::stateText(details);
    };
    connect(qrySubBook, &Dataset::rowsReset, this, [this] { updateActions(); });

    setCaption(Action2, QStringLiteral("新增預約"));
    setCaption(Action3, QStringLiteral("刪除預約"));
    for (QAction* a : {Action4, Action5, ActionMenu})
        setButtonVisible(a, false);

    buildFilterBar();
    buildList();
    setDataSource(qrySubBook);

    // Before the first refresh: every pending reservation, without a date condition.
    setPanelText(0, Reservations::kNoCustomerText);
    setPanelText(1, Reservations::openingFilterText());
    guarded([this] { apply(Reservations::openingFilter()); });
    edtGuest->setFocus();
    resize(900, 560);
}

void TSubbook_ListSB::buildFilterBar()
{
    auto* bar = new QWidget(Panel1);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    edtGuest = new QLineEdit(bar);
    edtGuest->setObjectName(QStringLiteral("edtGuest"));
    btnFind = new QPushButton(QStringLiteral("資料尋找"), bar);
    btnFind->setObjectName(QStringLiteral("btnFind"));
    cboShow = new QComboBox(bar);
    cboShow->setObjectName(QStringLiteral("cboShow"));
    cboShow->addItem(QStringLiteral("尚未出借的預約"), int(Reservations::Show::Pending));
    cboShow->addItem(QStringLiteral("全部的預約資料"), int(Reservations::Show::All));
    cboTime = new QComboBox(bar);
    cboTime->setObjectName(QStringLiteral("cboTime"));
    cboTime->addItem(QStringLiteral("無限制"), Reservations::kAnyTime);
    cboTime->addItem(QStringLiteral("預定今明兩天出借"), 1);
    cboTime->addItem(QStringLiteral("前後三天內要出借"), 3);
    cboTime->addItem(QStringLiteral("前後一週內要出借"), 7);
    row->addWidget(new QLabel(QStringLiteral("客戶名稱"), bar));
    row->addWidget(edtGuest, 1);
    row->addWidget(btnFind);
    row->addSpacing(12);
    row->addWidget(new QLabel(QStringLiteral("顯示型態"), bar));
    row->addWidget(cboShow);
    row->addWidget(new QLabel(QStringLiteral("出借時間"), bar));
    row->addWidget(cboTime);
    panelLayout()->insertWidget(1, bar);

    edtGuest->installEventFilter(this);
    connect(btnFind, &QPushButton::clicked, this, [this] { guarded([this] { RefreshList(); }); });
    for (QComboBox* c : {cboShow, cboTime})
        connect(c, &QComboBox::currentIndexChanged, this, [this] { guarded([this] { RefreshList(); }); });
}

void TSubbook_ListSB::buildList()
{
    DBGrid* g = dxDBGrid1;
    g->setFitWidth(true);
    g->addColumn(QStringLiteral("NO"), QStringLiteral("代碼")).readOnly().width(50);
    g->addColumn(kBookName, QStringLiteral("預約書名")).width(160);
    g->addColumn(kBookVol, QStringLiteral("集數")).width(40);
    g->addColumn(kGuestName, QStringLiteral("預約客戶")).width(90);
    g->addColumn(QStringLiteral("SubEnd"), QStringLiteral("完成")).check().width(40);
    g->addColumn(QStringLiteral("SubDate2"), QStringLiteral("欲借日期")).date().width(90);
    g->addColumn(QStringLiteral("SubDate"), QStringLiteral("預約日期")).date().width(90);
    g->addColumn(kOnShelf, QStringLiteral("數量")).number().width(45);
    g->addColumn(kState, QStringLiteral("狀態")).width(70);
    g->installEventFilter(this);
}

void TSubbook_ListSB::apply(const Reservations::ListFilter& filter)
{
    m_filter = filter;
    qrySubBook->setTable(QStringLiteral("SubBook"), filter.where, filter.orderBy);
    qrySubBook->setJoinedColumns(Reservations::joinedColumns(), Reservations::joins());
    qrySubBook->clearParams();
    for (auto it = filter.params.cbegin(); it != filter.params.cend(); ++it)
        qrySubBook->setParam(it.key(), it.value());
    qrySubBook->open();
}

void TSubbook_ListSB::RefreshList()
{
    qrySubBook->checkBrowseMode(); // a ticked row is saved before the list is read again
    m_customer = {};
    setPanelText(0, Reservations::kNoCustomerText);
    updateActions();
    const QString text = edtGuest->text();
    const Reservations::Lookup found = Reservations::findCustomer(db(), text);
    if (found.customer.found()) {
        m_customer = found.customer;
        setPanelText(0, Reservations::customerText(m_customer));
    }
    const auto show = Reservations::Show(cboShow->currentData().toInt());
    const int days = cboTime->currentData().toInt();
    const QDate today = Clock::today();
    setPanelText(1, Reservations::filterText(text, show, days, today));
    apply(Reservations::listFilter(text, found.byCode, show, days, today));
    updateActions();
}

void TSubbook_ListSB::updateActions()
{
    Action2->setEnabled(!m_childOpen && m_customer.found());
    Action3->setEnabled(!m_childOpen && qrySubBook->recordCount() > 0);
}

void TSubbook_ListSB::setChildOpen(bool open)
{
    m_childOpen = open;
    // The child windows are owned by this one, so the window itself stays enabled (disabling
    // it would disable them too); its controls and keys are what stop.
    Panel1->setEnabled(!open);
    actionBar()->setEnabled(!open);
    for (QAction* a : ActionList1->actions())
        if (a != Action2 && a != Action3)
            a->setEnabled(!open);
    updateActions();
    if (!open && isVisible()) { // back to the keyboard's starting place
        activateWindow();
        edtGuest->setFocus();
    }
}

void TSubbook_ListSB::Action2Execute()
{
    if (m_childOpen || !m_customer.found())
        return;
    qrySubBook->checkBrowseMode();
    const bool fresh = !Subbook_New;
    TSubbook_New* w = ensureSingle(Subbook_New, this);
    if (fresh) {
        connect(w, &TSubbook_New::written, this, [this] { guarded([this] { RefreshList(); }); });
        connect(w, &Tfm_Base::hidden, this, [this] { setChildOpen(false); });
    }
    setChildOpen(true);
    w->start(m_customer);
    bringToFront(w);
}

void TSubbook_ListSB::Action3Execute()
{
    if (m_childOpen || qrySubBook->recNo() < 1)
        return;
    qrySubBook->checkBrowseMode();
    const qint64 no = qrySubBook->value(QStringLiteral("NO")).toLongLong();
    const bool fresh = !Subbook_Chk_Del;
    TSubbook_Chk_Del* w = ensureSingle(Subbook_Chk_Del, this);
    if (fresh) {
        connect(w, &TSubbook_Chk_Del::deleted, this, [this] { guarded([this] { RefreshList(); }); });
        connect(w, &Tfm_Base::hidden, this, [this] { setChildOpen(false); });
    }
    setChildOpen(true);
    w->start(no);
    bringToFront(w);
}

void TSubbook_ListSB::FormClose(CloseAction& action)
{
    Q_UNUSED(action);
    qrySubBook->checkBrowseMode(); // a ticked or changed row is saved; a refused save keeps the window
}

bool TSubbook_ListSB::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && !m_childOpen) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (plain && watched == edtGuest) {
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                guarded([this] { RefreshList(); });
                return true;
            }
            if (key->key() == Qt::Key_Down) {
                dxDBGrid1->setFocus();
                return true;
            }
        }
        if (plain && watched == dxDBGrid1 && key->key() == Qt::Key_Up && !dxDBGrid1->isEditingCell() &&
            qrySubBook->recNo() <= 1) {
            guarded([this] { qrySubBook->checkBrowseMode(); });
            edtGuest->setFocus();
            return true;
        }
    }
    return Tfm_BaseISNAVGrid::eventFilter(watched, event);
}
