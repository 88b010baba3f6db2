// The new-reservation window.
#include "reservations/USubbook_New.h"

#include "core/Prompts.h"
#include "core/UCustomDB.h"
#include "db/Clock.h"
#include "framework/DBGrid.h"
#include "framework/ShopApplication.h"
#include "framework/UFDlg_ProcBar.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TSubbook_New* Subbook_New = nullptr;

namespace {

const QString kShelf = QStringLiteral("B_Number");

QLabel* heading(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.2);
    l->setFont(f);
    return l;
}

bool isEnter(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

TSubbook_New::TSubbook_New(QWidget* owner) : Tfm_Base(owner)
{
    setObjectName(QStringLiteral("Subbook_New"));
    setWindowTitle(QStringLiteral("預約系統_新增資料"));

    qryBook = new Dataset(db(), this);
    qryBook->setObjectName(QStringLiteral("qryBook"));
    qryBook->addCalcField(kShelf);
    qryBook->onCalcField = [](const Dataset& d, int recNo, const QString&) -> QVariant {
        return d.valueAt(recNo, d.fieldIndex(QStringLiteral("Number"))).toLongLong() -
               d.valueAt(recNo, d.fieldIndex(QStringLiteral("RetNum"))).toLongLong();
    };

    auto* page = surface();
    auto* col = new QVBoxLayout(page);
    col->addWidget(buildTop(), 3);
    col->addWidget(buildPickArea(), 2);
    auto* buttons = new QHBoxLayout;
    btnWrite = new QPushButton(QStringLiteral("寫入 [F11]"), page);
    btnWrite->setObjectName(QStringLiteral("btnWrite"));
    btnCancel = new QPushButton(QStringLiteral("取消 (F12)"), page);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addStretch(1);
    buttons->addWidget(btnWrite);
    buttons->addWidget(btnCancel);
    col->addLayout(buttons);

    createAction(QStringLiteral("ActionAddAll"), btnAddAll->text(), Qt::Key_F9, [this] { AddAll(); });
    createAction(QStringLiteral("ActionClear"), btnClear->text(), Qt::Key_F10, [this] { ClearAll(); });
    createAction(QStringLiteral("ActionWrite"), btnWrite->text(), Qt::Key_F11, [this] { Write(); });
    createAction(QStringLiteral("ActionCancel"), btnCancel->text(), Qt::Key_F12, [this] { close(); });
    connect(btnAddAll, &QPushButton::clicked, this, [this] { guarded([this] { AddAll(); }); });
    connect(btnAdd, &QPushButton::clicked, this, [this] { guarded([this] { AddCurrent(); }); });
    connect(btnRemove, &QPushButton::clicked, this, [this] { RemoveSelected(); });
    connect(btnClear, &QPushButton::clicked, this, [this] { ClearAll(); });
    connect(btnWrite, &QPushButton::clicked, this, [this] { guarded([this] { Write(); }); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { close(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { guarded([this] { Search(); }); });
    for (QWidget* w : {static_cast<QWidget*>(dxEdit1), static_cast<QWidget*>(dxDBGrid1), static_cast<QWidget*>(lstPick),
                       static_cast<QWidget*>(edtSubDate2)})
        w->installEventFilter(this);

    guarded([this] { Search(); }); // all books by code the first time
    resize(820, 760);
}

QWidget* TSubbook_New::buildTop()
{
    auto* top = new QWidget(surface());
    auto* col = new QVBoxLayout(top);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(heading(QStringLiteral("書本搜尋"), top));

    auto* bar = new QHBoxLayout;
    dxImageEdit1 = new QComboBox(top);
    dxImageEdit1->setObjectName(QStringLiteral("dxImageEdit1"));
    dxImageEdit1->addItem(QStringLiteral("條碼號"), int(BookSearch::Field::Code));
    dxImageEdit1->addItem(QStringLiteral("書名"), int(BookSearch::Field::Name));
    dxImageEdit1->addItem(QStringLiteral("作者"), int(BookSearch::Field::Author));
    dxImageEdit1->addItem(QStringLiteral("出版社"), int(BookSearch::Field::Publish));
    dxEdit1 = new QLineEdit(top);
    dxEdit1->setObjectName(QStringLiteral("dxEdit1"));
    btnOK = new QPushButton(QStringLiteral("OK"), top);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    bar->addWidget(new QLabel(QStringLiteral("尋找欄位："), top));
    bar->addWidget(dxImageEdit1);
    bar->addWidget(new QLabel(QStringLiteral("值："), top));
    bar->addWidget(dxEdit1, 1);
    bar->addWidget(btnOK);
    col->addLayout(bar);

    auto* guest = new QHBoxLayout;
    auto shownField = [&](QLineEdit*& edit, const QString& name, const QString& label, int stretch) {
        edit = new QLineEdit(top);
        edit->setObjectName(name);
        edit->setReadOnly(true);
        edit->setFocusPolicy(Qt::NoFocus);
        guest->addWidget(new QLabel(label, top));
        guest->addWidget(edit, stretch);
    };
    shownField(edtGuestCode, QStringLiteral("edtGuestCode"), QStringLiteral("客戶編號："), 1);
    shownField(edtGuestName, QStringLiteral("edtGuestName"), QStringLiteral("客戶名稱："), 2);
    shownField(edtGuestTel, QStringLiteral("edtGuestTel"), QStringLiteral("客戶電話："), 2);
    col->addLayout(guest);

    dxDBGrid1 = new DBGrid(top);
    dxDBGrid1->setObjectName(QStringLiteral("dxDBGrid1"));
    dxDBGrid1->setEditable(false);
    dxDBGrid1->setRowSelect(true);
    dxDBGrid1->addColumn(QStringLiteral("Code"), QStringLiteral("條碼號")).width(90);
    dxDBGrid1->addColumn(QStringLiteral("Name"), QStringLiteral("書名")).width(180);
    dxDBGrid1->addColumn(QStringLiteral("Vol"), QStringLiteral("集數")).width(40);
    dxDBGrid1->addColumn(QStringLiteral("Author"), QStringLiteral("作者")).width(90);
    dxDBGrid1->addColumn(QStringLiteral("Publish"), QStringLiteral("出版社")).width(90);
    dxDBGrid1->addColumn(QStringLiteral("Number"), QStringLiteral("套數")).number().width(45);
    dxDBGrid1->addColumn(kShelf, QStringLiteral("現有")).number().width(45);
    dxDBGrid1->setDataset(qryBook);
    col->addWidget(dxDBGrid1, 1);
    return top;
}

QWidget* TSubbook_New::buildPickArea()
{
    auto* area = new QWidget(surface());
    auto* grid = new QGridLayout(area);
    grid->setContentsMargins(0, 0, 0, 0);

    auto* head = new QHBoxLayout;
    head->addWidget(heading(QStringLiteral("預約清單"), area));
    head->addStretch(1);
    auto button = [&](QPushButton*& b, const QString& name, const QString& caption) {
        b = new QPushButton(caption, area);
        b->setObjectName(name);
        b->setFocusPolicy(Qt::NoFocus); // the keys named on them act from the lists
        head->addWidget(b);
    };
    button(btnAddAll, QStringLiteral("btnAddAll"), QStringLiteral("全部加入 [F09]"));
    button(btnAdd, QStringLiteral("btnAdd"), QStringLiteral("加入清單 [Space]"));
    button(btnRemove, QStringLiteral("btnRemove"), QStringLiteral("移出清單 [Space]"));
    button(btnClear, QStringLiteral("btnClear"), QStringLiteral("全部清除 [F10]"));
    grid->addLayout(head, 0, 0, 1, 2);

    lstPick = new QListWidget(area);
    lstPick->setObjectName(QStringLiteral("lstPick"));
    lstPick->setSelectionMode(QAbstractItemView::SingleSelection);
    lstPick->setUniformItemSizes(true); // a long list is laid out at once
    QFont mono = lstPick->font();
    mono.setFamilies({QStringLiteral("Noto Sans Mono CJK TC"), QStringLiteral("monospace")});
    lstPick->setFont(mono);
    grid->addWidget(lstPick, 1, 0);

    auto* side = new QVBoxLayout;
    auto* dates = new QFormLayout;
    edtSubDate2 = new QLineEdit(area);
    edtSubDate2->setObjectName(QStringLiteral("edtSubDate2"));
    edtSubDate2->setInputMask(QStringLiteral("0000/00/00"));
    edtSubDate = new QLineEdit(area);
    edtSubDate->setObjectName(QStringLiteral("edtSubDate"));
    edtSubDate->setReadOnly(true);
    edtSubDate->setFocusPolicy(Qt::NoFocus);
    dates->addRow(QStringLiteral("欲借\n日期"), edtSubDate2);
    dates->addRow(QStringLiteral("預約\n日期"), edtSubDate);
    side->addLayout(dates);
    auto* help = new QGroupBox(QStringLiteral("按鍵說明"), area);
    help->setObjectName(QStringLiteral("grpKeys"));
    auto* lines = new QVBoxLayout(help);
    for (const QString& line :
         {QStringLiteral("[   Home  ]  切換到上面的視窗"), QStringLiteral("[   End     ]  切換到下面的視窗"),
          QStringLiteral("[ 空白鍵 ]  增加或移除清單"), QStringLiteral("[ 向上鍵 ]  往上移動"),
          QStringLiteral("[ 向下鍵 ]  往下移動")})
        lines->addWidget(new QLabel(line, help));
    side->addWidget(help);
    side->addStretch(1);
    grid->addLayout(side, 1, 1);
    grid->setColumnStretch(0, 1);
    return area;
}

void TSubbook_New::start(const Reservations::Customer& customer)
{
    m_customer = customer;
    m_pick.clear();
    showPickList();
    edtGuestCode->setText(customer.code);
    edtGuestName->setText(customer.name);
    edtGuestTel->setText(customer.tel);
    const QDate today = Clock::today();
    edtSubDate->setText(today.toString(QStringLiteral("yyyy/MM/dd")));
    edtSubDate2->setText(today.addDays(6).toString(QStringLiteral("yyyy/MM/dd")));
    dxEdit1->setFocus();
    dxEdit1->selectAll();
}

void TSubbook_New::Search()
{
    lstPick->clearSelection();
    const BookSearch::Filter f =
        BookSearch::search(BookSearch::Field(dxImageEdit1->currentData().toInt()), dxEdit1->text());
    qryBook->setTable(QStringLiteral("BookDetail"), f.where, f.orderBy);
    qryBook->clearParams();
    for (auto it = f.params.cbegin(); it != f.params.cend(); ++it)
        qryBook->setParam(it.key(), it.value());
    dxEdit1->setFocus();
    qryBook->open();
}

namespace {

Reservations::PickEntry entryAt(const Dataset& d, int recNo)
{
    auto text = [&](const char* field) {
        return d.valueAt(recNo, d.fieldIndex(QString::fromLatin1(field))).toString();
    };
    return {text("Code"), text("Name"), text("Vol")};
}

} // namespace

void TSubbook_New::AddCurrent()
{
    if (!qryBook->isOpen() || qryBook->recNo() < 1)
        return;
    if (m_pick.add(entryAt(*qryBook, qryBook->recNo())))
        showPickList();
}

void TSubbook_New::AddAll()
{
    const int n = qryBook->isOpen() ? qryBook->recordCount() : 0;
    if (n > Reservations::kAskBeforeAdding &&
        Prompts::confirm(QStringLiteral("搜尋結果共有 %1 本書，確定要全部加入預約清單嗎？").arg(n),
                         QStringLiteral("全部加入"), Buttons::YesNo, QStringLiteral("Inf")) != Answer::Yes)
        return;
    QList<Reservations::PickEntry> all;
    all.reserve(n);
    {
        SlowWorkProgress progress;
        for (int r = 1; r <= n; ++r) {
            all << entryAt(*qryBook, r);
            if (r % 1000 == 0)
                progress.step(r, n);
        }
        m_pick.replaceAll(all);
        showPickList();
    }
}

void TSubbook_New::RemoveSelected()
{
    const QList<QListWidgetItem*> chosen = lstPick->selectedItems();
    if (chosen.isEmpty())
        return;
    const int row = lstPick->row(chosen.first());
    m_pick.removeAt(row);
    showPickList();
    if (lstPick->count() > 0) { // the next entry takes the removed one's place
        lstPick->setCurrentRow(std::min(row, lstPick->count() - 1));
    }
}

void TSubbook_New::ClearAll()
{
    m_pick.clear();
    showPickList();
}

void TSubbook_New::showPickList()
{
    lstPick->setUpdatesEnabled(false);
    lstPick->clear();
    QStringList texts;
    texts.reserve(m_pick.size());
    for (const Reservations::PickEntry& e : m_pick.entries())
        texts << e.text();
    lstPick->addItems(texts);
    lstPick->setUpdatesEnabled(true);
}

void TSubbook_New::Write()
{
    const QDate wanted = Reservations::parseDay(edtSubDate2->text());
    if (wanted.isValid() && m_pick.size() > Reservations::kAskBeforeWriting &&
        Prompts::confirm(QStringLiteral("確定要為客戶「%1」寫入 %2 筆預約嗎？").arg(m_customer.name).arg(m_pick.size()),
                         QStringLiteral("寫入預約"), Buttons::YesNo, QStringLiteral("Inf")) != Answer::Yes)
        return;
    {
        SlowWorkProgress progress;
        Reservations::write(db(), m_customer.code, m_pick.codes(), Clock::today(), wanted,
                            [&progress](qint64 done, qint64 total) { progress.step(done, total); });
    }
    const bool any = !m_pick.isEmpty();
    m_pick.clear();
    showPickList();
    if (any)
        emit written();
    close();
}

void TSubbook_New::FormClose(CloseAction& action)
{
    action = CloseAction::Hide;
}

void TSubbook_New::focusPickList(bool selectFirst)
{
    lstPick->setFocus();
    if (selectFirst && lstPick->count() > 0)
        lstPick->setCurrentRow(0);
}

bool TSubbook_New::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return Tfm_Base::eventFilter(watched, event);
    auto* keyEvent = static_cast<QKeyEvent*>(event);
    if ((keyEvent->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return Tfm_Base::eventFilter(watched, event);
    const int key = keyEvent->key();
    if (watched == dxEdit1) {
        if (isEnter(key)) {
            guarded([this] { Search(); });
            return true;
        }
        if (key == Qt::Key_Down) {
            dxDBGrid1->setFocus();
            return true;
        }
    } else if (watched == dxDBGrid1) {
        lstPick->clearSelection(); // any key here first drops the pick list's selection
        if (key == Qt::Key_Space) {
            guarded([this] { AddCurrent(); });
            return true;
        }
        if (key == Qt::Key_End) {
            focusPickList(false);
            return true;
        }
        if (key == Qt::Key_Down && qryBook->recNo() >= qryBook->recordCount()) {
            focusPickList(true);
            return true;
        }
        if (key == Qt::Key_Up && qryBook->recNo() <= 1) {
            dxEdit1->setFocus();
            return true;
        }
    } else if (watched == lstPick) {
        const int row = lstPick->selectedItems().isEmpty() ? -1 : lstPick->currentRow();
        if (key == Qt::Key_Space) {
            RemoveSelected();
            return true;
        }
        if (key == Qt::Key_Home) {
            dxDBGrid1->setFocus();
            return true;
        }
        if (key == Qt::Key_Up && (lstPick->count() == 0 || row <= 0)) {
            lstPick->clearSelection();
            dxDBGrid1->setFocus();
            return true;
        }
        if (key == Qt::Key_Down && lstPick->count() > 0 && row == lstPick->count() - 1) {
            edtSubDate2->setFocus();
            return true;
        }
    } else if (watched == edtSubDate2 && key == Qt::Key_Up) {
        focusPickList(true);
        return true;
    }
    return Tfm_Base::eventFilter(watched, event);
}
