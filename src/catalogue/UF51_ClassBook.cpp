// The classification window: the cascade of the four level lists, the focused level and
// the current code, numbering and upkeep of classes, and the picker's modal showing.
#include "catalogue/UF51_ClassBook.h"

#include "catalogue/ClassTree.h"
#include "catalogue/FieldFit.h"
#include "core/UCustomDB.h"
#include "framework/DBGrid.h"
#include "framework/DBNavigator.h"
#include "framework/ShopApplication.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

TF51_ClassBook* F51_ClassBook = nullptr;

namespace {

const QString kNum = QStringLiteral("ClassNum");
const QString kName = QStringLiteral("ClassName");
const QString kSuffix = QStringLiteral("RecNo");
const char* const kLevelNames[] = {"第一層", "第二層", "第三層", "第四層"};

} // namespace

TF51_ClassBook::TF51_ClassBook(QWidget* owner) : Tfm_BaseISNAVGrid(owner)
{
    setObjectName(QStringLiteral("F51_ClassBook"));
    setWindowTitle(QStringLiteral("書本分項設定"));
    resize(900, 520);

    setCaption(Action2, QStringLiteral("新增(&I)"));
    setCaption(Action3, QStringLiteral("修改(&M)"));
    setCaption(Action4, QStringLiteral("刪除(&D)"));
    setButtonVisible(Action5, false);
    BiDiDBNavigator1->hide();
    // F12 closes with nothing chosen; the close box keeps the current code.
    disconnect(Action12_Close, &QAction::triggered, nullptr, nullptr);
    connect(Action12_Close, &QAction::triggered, this, [this] {
        setCode(0);
        exitWindow();
    });

    auto* codeRow = new QHBoxLayout;
    auto* caption = new QLabel(QStringLiteral("目前選取的代號："), Panel1);
    labCode = new QLabel(Panel1);
    labCode->setObjectName(QStringLiteral("labCode"));
    QFont big = labCode->font();
    big.setPointSize(22);
    big.setBold(true);
    labCode->setFont(big);
    labCode->setStyleSheet(QStringLiteral("color: #b00000"));
    codeRow->addWidget(caption);
    codeRow->addWidget(labCode, 1);
    panelLayout()->insertLayout(0, codeRow);

    auto* row = new QHBoxLayout;
    panelLayout()->removeWidget(dxDBGrid1);
    panelLayout()->addLayout(row, 1);
    for (int n = 1; n <= ClassTree::kLevels; ++n) {
        buildLevel(n);
        row->addWidget(grid(n), 1);
    }
    setDataSource(level(1));

    level(1)->open(); // the cascade fills the other levels
    m_focus = 1;
    setCode(level(1)->isEmpty() ? QVariant() : level(1)->value(kNum));
    refreshReach();
    grid(1)->setFocus();
}

void TF51_ClassBook::buildLevel(int n)
{
    auto* d = new Dataset(db(), this);
    d->setObjectName(QStringLiteral("qryClass%1").arg(n));
    // The children of a class p are p*100 to p*100+99, asked as a range so the key's index serves it.
    d->setTable(QStringLiteral("ClassBook"),
                n == 1 ? QStringLiteral("ClassNum <= 99") : QStringLiteral("ClassNum >= :lo AND ClassNum <= :hi"),
                kNum);
    d->addCalcField(kSuffix);
    d->onCalcField = [](const Dataset& ds, int recNo, const QString&) {
        const QVariant v = ds.valueAt(recNo, ds.fieldIndex(kNum));
        return v.isNull() ? QVariant() : QVariant(v.toLongLong() % 100);
    };
    d->afterScroll = [this, n](Dataset&) { levelScrolled(n); };
    d->afterPost = [this, n](Dataset&) { levelScrolled(n); };
    d->afterInsert = [this, n](Dataset& ds) {
        closeFrom(n + 1);
        ShowRecordStatus(ds, 1);
    };
    d->beforePost = [this, n](Dataset& ds) {
        // A name of blanks only would look empty in the tree and the picker.
        if (ds.text(kName).trimmed().isEmpty()) {
            Prompts::msgBox(QStringLiteral("請輸入名稱！"), QStringLiteral("空白的錯誤"), QStringLiteral("Waning"));
            // The name cell opens again for typing, once the refused step is over.
            QTimer::singleShot(0, this, [this, n] {
                if (level(n)->isEditing())
                    startCellEdit(n);
            });
            throw Abort();
        }
        static const QList<FieldFit> fits = fitsOf(QStringLiteral("ClassBook"), {{kName, QStringLiteral("名稱")}});
        requireFit(ds, fits);
    };
    m_levels[size_t(n - 1)] = d;

    DBGrid* g = n == 1 ? dxDBGrid1 : new DBGrid(Panel1);
    g->setObjectName(QStringLiteral("dxDBGrid%1").arg(n));
    const QString band = QString::fromUtf8(kLevelNames[n - 1]);
    g->addColumn(n == 1 ? kNum : kSuffix, QStringLiteral("編號"))
        .number(n == 1 ? QString() : QStringLiteral("00"))
        .readOnly()
        .band(band)
        .width(50);
    g->addColumn(kName, QStringLiteral("名稱")).band(band).width(110);
    g->setDataset(d);
    g->setSortable(false);
    g->setRowSelect(true);
    g->setEditable(false);
    // Rows are typed in only after an add or a modify; browsing rows are selected whole.
    connect(d, &Dataset::stateChanged, this, [g, d] {
        g->setEditable(d->isEditing());
        g->setRowSelect(!d->isEditing());
    });
    connect(g, &DBGrid::rowActivated, this, [this, n] {
        if (!m_picker) // the picker takes Enter and double clicks before the grid
            guarded([this, n] { rowActivated(n); });
    });
    g->installEventFilter(this);
    g->viewport()->installEventFilter(this);
    m_grids[size_t(n - 1)] = g;
}

// --- the cascade -------------------------------------------------------------------

void TF51_ClassBook::levelScrolled(int n)
{
    Dataset* d = level(n);
    const bool hasRow = d->isOpen() && d->recNo() > 0;
    const QVariant num = hasRow ? d->value(kNum) : QVariant();
    if (n == 1 && hasRow)
        setCode(num);
    else if (n > 1 && m_focus == n && hasRow)
        setCode(num);
    if (n < ClassTree::kLevels) {
        if (!hasRow || num.isNull())
            closeFrom(n + 1);
        else
            readChildren(n + 1, num); // its own scroll carries the cascade on
    }
    refreshReach();
    if (n == m_focus)
        ShowRecordStatus(*d, 1);
}

void TF51_ClassBook::readChildren(int n, const QVariant& parent)
{
    Dataset* d = level(n);
    const qint64 p = parent.toLongLong();
    d->setParam(QStringLiteral("lo"), p * 100);
    d->setParam(QStringLiteral("hi"), p * 100 + 99);
    d->open();
}

void TF51_ClassBook::closeFrom(int n)
{
    for (int k = n; k <= ClassTree::kLevels; ++k)
        level(k)->close();
    refreshReach();
}

void TF51_ClassBook::setCode(const QVariant& code)
{
    m_code = code;
    labCode->setText(code.isNull() ? QString() : QString::number(code.toLongLong()));
}

void TF51_ClassBook::refreshReach()
{
    const auto rows = [this](int n) { return level(n) && level(n)->isOpen() && !level(n)->isEmpty(); };
    if (!m_levels[3])
        return; // still being built
    const ClassTree::Reach r = ClassTree::reach(rows(2), rows(3), rows(4));
    grid(3)->setEnabled(r.level3);
    grid(4)->setEnabled(r.level4);
}

QString TF51_ClassBook::thirdLevelName() const
{
    Dataset* d = level(3);
    return d->isOpen() && d->recNo() != 0 ? d->text(kName) : QString();
}

// --- the focused level --------------------------------------------------------------

bool TF51_ClassBook::leaveLevel(int n)
{
    // A row being typed in is saved when the clerk moves to another level, as leaving a row does.
    Dataset* d = level(n);
    grid(n)->commitEditor();
    return !d->isEditing() || guarded([d] { d->post(); });
}

void TF51_ClassBook::focusLevel(int n)
{
    if (n != m_focus && !leaveLevel(m_focus)) {
        grid(m_focus)->setFocus();
        return;
    }
    m_focus = n;
    Dataset* d = level(n);
    if (d->isOpen() && d->recNo() > 0)
        setCode(d->value(kNum));
    refreshReach();
    ShowRecordStatus(*d, 1);
    if (!grid(n)->hasFocus())
        grid(n)->setFocus();
}

int TF51_ClassBook::levelOfGrid(QObject* o) const
{
    for (int n = 1; n <= ClassTree::kLevels; ++n)
        if (m_grids[size_t(n - 1)] == o)
            return n;
    return 0;
}

int TF51_ClassBook::levelOfViewport(QObject* o) const
{
    for (int n = 1; n <= ClassTree::kLevels; ++n)
        if (m_grids[size_t(n - 1)] && m_grids[size_t(n - 1)]->viewport() == o)
            return n;
    return 0;
}

bool TF51_ClassBook::eventFilter(QObject* watched, QEvent* event)
{
    if (const int v = levelOfViewport(watched); v && m_picker && event->type() == QEvent::MouseButtonDblClick) {
        // A double click anywhere in a level picks, also in a level without rows.
        guarded([this, v] { rowActivated(v); });
        return true;
    }
    const int n = levelOfGrid(watched);
    if (n == 0)
        return Tfm_BaseISNAVGrid::eventFilter(watched, event);
    if (m_picker && event->type() == QEvent::KeyPress && !grid(n)->isEditingCell()) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier) {
            // Enter picks in every level, also in one without rows.
            guarded([this, n] { rowActivated(n); });
            return true;
        }
    }
    if (event->type() == QEvent::FocusIn && n != m_focus) {
        guarded([this, n] { focusLevel(n); });
    } else if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool sideways = key->key() == Qt::Key_Left || key->key() == Qt::Key_Right;
        if (sideways && key->modifiers() == Qt::NoModifier && !level(n)->isEditing()) {
            // Left and Right move between the levels (on release); they never walk the columns.
            if (event->type() == QEvent::KeyRelease) {
                const bool right = key->key() == Qt::Key_Right;
                const int to = right ? n + 1 : n - 1;
                const bool allowed = right ? to <= ClassTree::kLevels && (n == 1 || !level(n)->isEmpty()) : to >= 1;
                if (allowed)
                    guarded([this, to] { focusLevel(to); });
            }
            return true;
        }
    }
    return Tfm_BaseISNAVGrid::eventFilter(watched, event);
}

void TF51_ClassBook::rowActivated(int n)
{
    if (m_picker) {
        if (!leaveLevel(n))
            return;
        close();
        return;
    }
    focusLevel(n);
    Action3Execute();
}

// --- commands -----------------------------------------------------------------------

void TF51_ClassBook::startCellEdit(int n)
{
    DBGrid* g = grid(n);
    g->setFocus();
    g->setCurrentField(kName);
    const QModelIndex idx = g->currentIndex();
    if (idx.isValid())
        g->edit(idx);
}

void TF51_ClassBook::Action2Execute()
{
    const int n = m_focus;
    Dataset* d = level(n);
    if (d->isEditing()) {
        d->post();
        grid(n)->setFocus();
        return;
    }
    std::optional<qint64> parent;
    if (n > 1) {
        Dataset* up = level(n - 1);
        if (!up->isOpen() || up->recNo() < 1) {
            MsgBox(QStringLiteral("請先選取上一層的分類！"), QStringLiteral("無法新增"), QStringLiteral("Waning"));
            return;
        }
        parent = up->value(kNum).toLongLong();
    }
    const ClassTree::NewNumber next = ClassTree::nextNumber(db(), parent);
    if (!next.refusal.isEmpty()) {
        MsgBox(next.refusal, QStringLiteral("無法新增"), QStringLiteral("Waning"));
        return;
    }
    if (!d->isOpen()) // an empty level under a class without children
        readChildren(n, QVariant(*parent));
    d->append();
    d->setValue(kNum, next.number);
    startCellEdit(n);
}

void TF51_ClassBook::Action3Execute()
{
    const int n = m_focus;
    Dataset* d = level(n);
    if (d->isEditing() || !d->isOpen() || d->recNo() < 1)
        return;
    d->edit();
    startCellEdit(n);
}

void TF51_ClassBook::Action4Execute()
{
    Dataset* d = level(m_focus);
    if (d->state() == Dataset::State::Insert) {
        d->cancel();
        return;
    }
    if (!d->isOpen() || d->recNo() < 1)
        return;
    const qint64 num = d->value(kNum).toLongLong();
    const int below = ClassTree::descendantCount(db(), num);
    if (below > 0) {
        // Its sub-classes would lose their place in the tree, and a later class given the same
        // number would silently take them over, with their books, tiers and rules.
        MsgBox(QStringLiteral("分類 %1「%2」之下還有 %3 個子分類，請先刪除子分類！")
                   .arg(num)
                   .arg(d->text(kName))
                   .arg(below),
               QStringLiteral("無法刪除"), QStringLiteral("Waning"));
        return;
    }
    if (Prompts::confirm(QStringLiteral("確定要刪除此筆記錄嗎？"), QStringLiteral("刪除"), Buttons::YesNo,
                         QStringLiteral("Inf")) != Answer::Yes)
        return;
    d->remove();
}

void TF51_ClassBook::ActionMenuExecute()
{
    focusLevel(1);
    grid(1)->setCurrentField(kNum);
    level(1)->first();
}

void TF51_ClassBook::FormClose(CloseAction&)
{
    grid(m_focus)->commitEditor();
    Dataset* d = level(m_focus);
    if (d->state() == Dataset::State::Insert && d->text(kName).trimmed().isEmpty())
        d->cancel(); // an unnamed new class is dropped, never asked about
    else
        d->checkBrowseMode();
}

ClassPick TF51_ClassBook::Pick(QWidget* owner)
{
    TF51_ClassBook* w = ensureSingle(F51_ClassBook, owner);
    w->m_picker = true;
    // Its callers may stay on top of the other windows; the picker must show above them.
    w->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    ClassPick pick;
    QObject guard;
    // Read while the window is still whole: it is destroyed once closed.
    connect(w, &Tfm_Base::hidden, &guard, [w, &pick] {
        pick.code = w->currentCode();
        pick.thirdLevelName = w->thirdLevelName();
    });
    w->showModal();
    if (owner) {
        // The caller is in front again at once: a message its next step shows must open over
        // it, not behind a window that stays on top.
        QWidget* caller = owner->window();
        caller->activateWindow();
        QApplication::setActiveWindow(caller);
    }
    return pick;
}
