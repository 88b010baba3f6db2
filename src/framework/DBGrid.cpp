// The data grid: columns and widths, the fixed band drawn by a second view over
// the left edge, the current row kept in step with the dataset, sorting, and the
// grid's keys (Enter, Escape, Space and incremental search).
#include "framework/DBGrid.h"

#include "core/Prompts.h"
#include "framework/DataGuard.h"
#include "framework/GridGroupPanel.h"
#include "framework/GridParts.h"

#include <QApplication>
#include <QDrag>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QSet>
#include <QStyledItemDelegate>
#include <QTimer>

namespace {

// Typing pauses longer than this start a new incremental search.
constexpr int kSearchPauseMs = 1500;

} // namespace

// --- the grid ---------------------------------------------------------------

DBGrid::DBGrid(QWidget* parent) : QTableView(parent), m_model(new DatasetModel(this)), m_header(new BandHeader(this))
{
    setHorizontalHeader(m_header);
    setModel(m_model);
    setItemDelegate(newGridDelegate(this));
    // Rows of one height: the view never measures rows, so a large table opens at once.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    verticalHeader()->hide();
    m_header->setSectionResizeMode(QHeaderView::Interactive);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    setTabKeyNavigation(true);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setWordWrap(false);
    setSortingEnabled(false); // a header click sorts the dataset, not the view
    disconnect(m_header, &QHeaderView::sectionPressed, this, nullptr);
    connect(m_header, &QHeaderView::sectionClicked, this, &DBGrid::onHeaderClicked);
    connect(m_header, &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        if (m_fixed && isFixedColumn(logical)) {
            m_fixed->setColumnWidth(logical, size);
            updateFixedGeometry();
        }
    });
    // The highlighted row is the current record's. A highlight that went elsewhere (the release of
    // a click on a half-shown row lands on the next row once the grid has scrolled it into view)
    // is put back, once the change is over: the selection moves before the current index does.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (m_syncing || !m_rowSelect)
            return;
        QTimer::singleShot(0, this, [this] {
            if (!m_dataset || !m_rowSelect)
                return;
            const int row = m_model->currentRow();
            if (row < 0 || row >= m_model->rowCount())
                return;
            const QModelIndex cur = currentIndex();
            const QModelIndexList rows = selectionModel()->selectedRows();
            if (cur.isValid() && cur.row() == row && rows.size() == 1 && rows.first().row() == row)
                return;
            m_syncing = true;
            selectionModel()->setCurrentIndex(
                m_model->index(row, cur.isValid() ? cur.column() : std::max(0, m_lastColumn)),
                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            m_syncing = false;
        });
    });
    connect(m_model, &DatasetModel::columnsChanged, this, &DBGrid::applyColumns);
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        applyColumns();
        updateSortIndicator();
        followDataset();
    });
    m_header->viewport()->installEventFilter(this);
}

DBGrid::~DBGrid() = default;

void DBGrid::setDataset(Dataset* dataset)
{
    if (m_dataset)
        disconnect(m_dataset, nullptr, this, nullptr);
    m_dataset = dataset;
    m_model->setDataset(dataset);
    if (dataset) {
        connect(dataset, &Dataset::currentChanged, this, [this] {
            // A move into a closed group opens it (the reset follows the dataset itself).
            if (m_dataset && m_model->currentRow() < 0 && m_model->expandGroupOf(m_dataset->recNo()))
                return;
            followDataset();
        });
    }
    m_sortColumn = -1;
    updateSortIndicator();
    followDataset();
}

Dataset* DBGrid::dataset() const
{
    return m_dataset;
}

GridColumn& DBGrid::addColumn(const QString& field, const QString& caption)
{
    return m_model->addColumn(field, caption);
}

DBGrid& DBGrid::hideColumns(const QStringList& fields)
{
    for (const QString& f : fields) {
        if (GridColumn* c = m_model->column(f); c && m_model->columnCountDefined() > 0)
            c->hide();
        else
            addColumn(f).hide();
    }
    return *this;
}

QStringList DBGrid::bands() const
{
    QStringList out;
    for (int i = 0; i < m_model->columnCount(); ++i) {
        const QString b = m_model->column(i)->band();
        if (!b.isEmpty() && !out.contains(b))
            out << b;
    }
    return out;
}

DBGrid& DBGrid::setFixedFirstBand(bool fixed)
{
    m_fixedFirstBand = fixed;
    if (fixed)
        ensureFixedView();
    applyColumns();
    return *this;
}

DBGrid& DBGrid::setRowSelect(bool wholeRows)
{
    m_rowSelect = wholeRows;
    const auto b = wholeRows ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems;
    setSelectionBehavior(b);
    if (m_fixed)
        m_fixed->setSelectionBehavior(b);
    if (currentIndex().isValid())
        selectionModel()->setCurrentIndex(currentIndex(),
                                          QItemSelectionModel::ClearAndSelect |
                                              (wholeRows ? QItemSelectionModel::Rows : QItemSelectionModel::NoUpdate));
    return *this;
}

DBGrid& DBGrid::setEditable(bool on)
{
    m_model->setEditable(on);
    viewport()->update();
    return *this;
}

DBGrid& DBGrid::setSortable(bool on)
{
    m_sortable = on;
    return *this;
}

DBGrid& DBGrid::setIncrementalSearch(bool on)
{
    m_searchOn = on;
    m_search.clear();
    return *this;
}

DBGrid& DBGrid::setFitWidth(bool on)
{
    m_fit = on;
    fitWidths();
    return *this;
}

DBGrid& DBGrid::onCellBackground(DatasetModel::ColorHook hook)
{
    m_model->cellBackground = std::move(hook);
    viewport()->update();
    return *this;
}

DBGrid& DBGrid::onCellText(DatasetModel::ColorHook hook)
{
    m_model->cellText = std::move(hook);
    viewport()->update();
    return *this;
}

int DBGrid::currentRecNo() const
{
    return m_dataset ? m_dataset->recNo() : 0;
}

QString DBGrid::currentField() const
{
    const GridColumn* c = m_model->column(currentIndex().isValid() ? currentIndex().column() : m_lastColumn);
    return c ? c->field() : QString();
}

void DBGrid::setCurrentField(const QString& field)
{
    const int col = m_model->columnOf(field);
    if (col < 0)
        return;
    m_lastColumn = col;
    const int row = m_model->currentRow();
    if (row >= 0) {
        m_syncing = true;
        setCurrentIndex(m_model->index(row, col));
        m_syncing = false;
    }
}

// --- columns and widths -------------------------------------------------

int DBGrid::defaultWidth(int column) const
{
    const GridColumn* c = m_model->column(column);
    if (!c)
        return 80;
    if (c->width() > 0)
        return c->width();
    const int caption = m_header->fontMetrics().horizontalAdvance(c->caption()) + 20;
    int content = 80;
    switch (m_model->kindOf(column)) {
    case ColumnKind::Check:
        content = 40;
        break;
    case ColumnKind::Date:
        content = fontMetrics().horizontalAdvance(QStringLiteral("2026/12/31")) + 16;
        break;
    case ColumnKind::Lookup:
        // Its few texts are known: the widest is shown whole, with room for its picture.
        for (const ValueItem& item : c->items())
            content = std::max(content, fontMetrics().horizontalAdvance(item.text) + (item.icon.isNull() ? 16 : 38));
        break;
    default:
        break;
    }
    return std::max(caption, content);
}

void DBGrid::applyColumns()
{
    const int n = m_model->columnCount();
    const int fixed = fixedCount();
    for (int i = 0; i < n; ++i) {
        const GridColumn* c = m_model->column(i);
        setColumnHidden(i, !c->isVisible());
        if (m_fixed)
            m_fixed->setColumnHidden(i, !(i < fixed && c->isVisible()));
    }
    fitWidths();
    applyGroupSpans();
    updateGeometries();
    m_header->viewport()->update();
    if (m_fixed)
        m_fixed->horizontalHeader()->viewport()->update();
}

void DBGrid::fitWidths()
{
    const int n = m_model->columnCount();
    if (n == 0)
        return;
    std::vector<int> widths(size_t(n), 0);
    int total = 0, lastVisible = -1;
    for (int i = 0; i < n; ++i) {
        if (isColumnHidden(i))
            continue;
        widths[size_t(i)] = defaultWidth(i);
        total += widths[size_t(i)];
        lastVisible = i;
    }
    const int avail = viewport()->width();
    // Fitting only widens: a grid with more columns than room keeps them readable and scrolls.
    if (m_fit && total > 0 && avail > total) {
        int used = 0;
        for (int i = 0; i < n; ++i) {
            if (isColumnHidden(i))
                continue;
            widths[size_t(i)] = i == lastVisible ? avail - used : int(qint64(widths[size_t(i)]) * avail / total);
            used += widths[size_t(i)];
        }
    }
    m_settingWidths = true;
    for (int i = 0; i < n; ++i) {
        if (widths[size_t(i)] > 0)
            setColumnWidth(i, widths[size_t(i)]);
    }
    m_settingWidths = false;
    updateFixedGeometry();
}

void DBGrid::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    fitWidths();
}

// --- fixed band ---------------------------------------------------------

int DBGrid::fixedCount() const
{
    if (!m_fixedFirstBand || m_model->columnCount() == 0)
        return 0;
    const QString first = m_model->column(0)->band();
    if (first.isEmpty())
        return 0;
    int n = 0;
    while (n < m_model->columnCount() && m_model->column(n)->band() == first)
        ++n;
    return n;
}

bool DBGrid::isFixedColumn(int column) const
{
    return column >= 0 && column < fixedCount();
}

int DBGrid::fixedWidth() const
{
    int w = 0;
    for (int i = 0; i < fixedCount(); ++i) {
        if (!isColumnHidden(i))
            w += columnWidth(i);
    }
    return w;
}

void DBGrid::ensureFixedView()
{
    if (m_fixed)
        return;
    m_fixed = new QTableView(this);
    m_fixed->setObjectName(QStringLiteral("fixedBand"));
    m_fixed->setHorizontalHeader(new BandHeader(m_fixed));
    m_fixed->setModel(m_model);
    m_fixed->setSelectionModel(selectionModel());
    m_fixed->setItemDelegate(itemDelegate());
    m_fixed->setFocusPolicy(Qt::NoFocus);
    m_fixed->verticalHeader()->hide();
    m_fixed->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_fixed->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
    m_fixed->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_fixed->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_fixed->setVerticalScrollMode(verticalScrollMode());
    m_fixed->setSelectionMode(selectionMode());
    m_fixed->setSelectionBehavior(selectionBehavior());
    m_fixed->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_fixed->setFrameShape(QFrame::NoFrame);
    m_fixed->setWordWrap(false);
    m_fixed->setStyleSheet(QStringLiteral("QTableView#fixedBand { border-right: 1px solid palette(mid); }"));
    viewport()->stackUnder(m_fixed);
    connect(m_fixed->verticalScrollBar(), &QAbstractSlider::valueChanged, verticalScrollBar(),
            &QAbstractSlider::setValue);
    connect(verticalScrollBar(), &QAbstractSlider::valueChanged, m_fixed->verticalScrollBar(),
            &QAbstractSlider::setValue);
    connect(m_fixed->horizontalHeader(), &QHeaderView::sectionClicked, this, &DBGrid::onHeaderClicked);
    connect(m_fixed->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        if (columnWidth(logical) != size)
            setColumnWidth(logical, size);
    });
    connect(m_fixed, &QAbstractItemView::doubleClicked, this, &DBGrid::activate);
    m_fixed->viewport()->installEventFilter(this);
    m_fixed->horizontalHeader()->viewport()->installEventFilter(this);
    m_fixed->show();
}

void DBGrid::updateFixedGeometry()
{
    if (!m_fixed)
        return;
    const int n = fixedCount();
    if (n == 0) {
        m_fixed->hide();
        return;
    }
    for (int i = 0; i < n; ++i)
        m_fixed->setColumnWidth(i, columnWidth(i));
    const int left = frameWidth() + (verticalHeader()->isVisible() ? verticalHeader()->width() : 0);
    const int top = frameWidth() + (isGroupPanelVisible() ? m_groupPanel->height() : 0);
    m_fixed->setGeometry(left, top, fixedWidth(), viewport()->height() + horizontalHeader()->height());
    m_fixed->show();
}

void DBGrid::updateGeometries()
{
    if (m_inGeometry)
        return; // the margins set below resize the viewport, which comes back here
    m_inGeometry = true;
    QTableView::updateGeometries();
    placeGroupPanel();
    updateFixedGeometry();
    m_inGeometry = false;
}

QModelIndex DBGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex current = QTableView::moveCursor(action, modifiers);
    // A scrolling column that moves left under the fixed band is scrolled back into sight.
    if (m_fixed && m_fixed->isVisible() && current.isValid() && !isFixedColumn(current.column())) {
        const int x = visualRect(current).left();
        if (x < fixedWidth())
            horizontalScrollBar()->setValue(horizontalScrollBar()->value() + x - fixedWidth());
    }
    return current;
}

void DBGrid::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    if (!m_fixed || !m_fixed->isVisible() || !index.isValid()) {
        QTableView::scrollTo(index, hint);
        return;
    }
    if (isFixedColumn(index.column())) {
        // Only the rows scroll for a fixed column.
        const int h = horizontalScrollBar()->value();
        QTableView::scrollTo(index, hint);
        horizontalScrollBar()->setValue(h);
        return;
    }
    QTableView::scrollTo(index, hint);
    const int x = visualRect(index).left();
    if (x < fixedWidth())
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + x - fixedWidth());
}

bool DBGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    if (m_fixed && m_fixed->isVisible() && index.isValid() && isFixedColumn(index.column()) &&
        (trigger == AllEditTriggers || (editTriggers() & trigger)) && m_model->isCellEditable(index) &&
        m_model->kindOf(index.column()) != ColumnKind::Check) {
        // The cell lies under the fixed band: its editor opens there.
        m_fixed->edit(index);
        return true;
    }
    return QTableView::edit(index, trigger, event);
}

void DBGrid::commitEditor()
{
    // The editor of a cell under the fixed band lives in the fixed view.
    const QModelIndex idx = currentIndex();
    QWidget* editor = idx.isValid() ? indexWidget(idx) : nullptr;
    if (!editor && m_fixed && idx.isValid())
        editor = m_fixed->indexWidget(idx);
    if (!editor)
        return;
    QAbstractItemDelegate* delegate = itemDelegateForIndex(idx);
    emit delegate->commitData(editor);
    emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
}

bool DBGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (m_fixed && watched == m_fixed->viewport() && event->type() == QEvent::MouseButtonPress)
        setFocus(Qt::MouseFocusReason);
    if (watched == m_header->viewport() && dragHeader(m_header, event))
        return true;
    if (m_fixed && watched == m_fixed->horizontalHeader()->viewport() && dragHeader(m_fixed->horizontalHeader(), event))
        return true;
    return QTableView::eventFilter(watched, event);
}

// --- current row both ways ----------------------------------------------

void DBGrid::followDataset()
{
    if (!m_dataset)
        return;
    const int row = m_model->currentRow();
    if (row < 0)
        return;
    int col = currentIndex().isValid() ? currentIndex().column() : m_lastColumn;
    if (col < 0 || col >= m_model->columnCount() || isColumnHidden(col)) {
        col = 0;
        while (col < m_model->columnCount() - 1 && isColumnHidden(col))
            ++col;
    }
    const QModelIndex idx = m_model->index(row, col);
    if (!idx.isValid())
        return;
    if (idx != currentIndex()) {
        m_syncing = true;
        selectionModel()->setCurrentIndex(
            idx, QItemSelectionModel::ClearAndSelect |
                     (m_rowSelect ? QItemSelectionModel::Rows : QItemSelectionModel::NoUpdate));
        m_syncing = false;
    }
    if (isVisible())
        scrollTo(idx);
}

void DBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    if (current.isValid())
        m_lastColumn = current.column();
    if (m_syncing || !m_dataset || !current.isValid())
        return;
    const int recNo = m_model->recNoOfRow(current.row());
    if (recNo == 0 || recNo == m_dataset->recNo())
        return;
    Dataset* ds = m_dataset;
    runDataStep([&] {
        if (recNo > 0)
            ds->moveTo(recNo);
    });
    // A move that a hook refused leaves the dataset where it was; the grid goes back there.
    if (m_model->currentRow() != current.row())
        QMetaObject::invokeMethod(this, &DBGrid::followDataset, Qt::QueuedConnection);
}

// --- sorting --------------------------------------------------------------

void DBGrid::updateSortIndicator()
{
    const bool sorted = m_dataset && !m_dataset->sortField().isEmpty();
    if (!sorted)
        m_sortColumn = -1;
    else if (m_model->isGrouped() && m_withinGroupSortColumn >= 0 &&
             m_dataset->sortField().compare(m_model->groupField(), Qt::CaseInsensitive) == 0)
        m_sortColumn = m_withinGroupSortColumn;
    else
        m_sortColumn = m_model->columnOf(m_dataset->sortField());
    for (QHeaderView* h : {static_cast<QHeaderView*>(m_header), m_fixed ? m_fixed->horizontalHeader() : nullptr}) {
        if (!h)
            continue;
        h->setSortIndicatorShown(m_sortColumn >= 0);
        if (m_sortColumn >= 0)
            h->setSortIndicator(m_sortColumn, m_sortOrder);
    }
}

void DBGrid::onHeaderClicked(int section)
{
    if (!m_sortable || !m_dataset || !m_dataset->isOpen())
        return;
    const Qt::SortOrder order =
        section == m_sortColumn && m_sortOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    sortByColumn(section, order);
}

void DBGrid::sortByColumn(int column, Qt::SortOrder order)
{
    const GridColumn* c = m_model->column(column);
    if (!c || !m_dataset)
        return;
    bool sorted = false;
    Dataset* ds = m_dataset;
    const QString field = c->field();
    m_sortOrder = order;
    const QString group = m_model->groupField();
    const bool within = !group.isEmpty() && field.compare(group, Qt::CaseInsensitive) != 0;
    m_withinGroupSortColumn = within ? column : -1;
    runDataStep([&] {
        sorted = ds->sortBy(field, order);
        if (sorted && within)
            sorted = ds->sortBy(group); // stable: the rows keep the new order within their groups
    });
    if (!sorted)
        Prompts::beep();
    updateSortIndicator();
}

// --- keys -------------------------------------------------------------------

void DBGrid::activate(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    if (m_model->isGroupRow(index.row())) {
        toggleGroup(index, -1);
        return;
    }
    const int recNo = m_model->recNoOfRow(index.row());
    if (recNo != 0)
        emit rowActivated(recNo);
}

void DBGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QModelIndex idx = indexAt(event->position().toPoint());
    const bool editsHere = idx.isValid() && m_model->isCellEditable(idx);
    QTableView::mouseDoubleClickEvent(event);
    if (!editsHere)
        activate(idx);
}

void DBGrid::keyPressEvent(QKeyEvent* event)
{
    if (state() == EditingState) {
        QTableView::keyPressEvent(event);
        return;
    }
    const QModelIndex cur = currentIndex();
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (cur.isValid() && m_model->isGroupRow(cur.row()) && mods == Qt::NoModifier) {
        const int key = event->key();
        const int expand = key == Qt::Key_Right || key == Qt::Key_Plus                             ? 1
                           : key == Qt::Key_Left || key == Qt::Key_Minus                           ? 0
                           : key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space ? -1
                                                                                                   : -2;
        if (expand != -2) {
            toggleGroup(cur, expand);
            event->accept();
            return;
        }
    }
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (mods != Qt::NoModifier)
            break;
        if (cur.isValid() && m_model->isCellEditable(cur) && m_model->kindOf(cur.column()) != ColumnKind::Check)
            edit(cur);
        else
            activate(cur);
        event->accept();
        return;
    case Qt::Key_Escape:
        if (m_dataset && m_dataset->isEditing()) {
            Dataset* ds = m_dataset;
            runDataStep([ds] { ds->cancel(); });
            event->accept();
            return;
        }
        break;
    case Qt::Key_Backspace:
        if (!m_search.isEmpty()) {
            m_search.chop(1);
            m_searchClock.restart();
            event->accept();
            return;
        }
        break;
    case Qt::Key_Space:
        if (cur.isValid() && m_model->kindOf(cur.column()) == ColumnKind::Check && m_model->isCellEditable(cur)) {
            const bool on = cur.data(Qt::CheckStateRole).toInt() == Qt::Checked;
            m_model->setData(cur, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    const QString text = event->text();
    if (m_searchOn && !(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) && !text.isEmpty() &&
        text.at(0).isPrint()) {
        incrementalSearch(text);
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

bool DBGrid::incrementalSearch(const QString& typed)
{
    const QModelIndex cur = currentIndex();
    const GridColumn* c = m_model->column(cur.isValid() ? cur.column() : m_lastColumn);
    if (!m_dataset || !c || m_dataset->recordCount() == 0)
        return false;
    const int col = m_model->columnOf(c->field());
    if (col != m_searchColumn || !m_searchClock.isValid() || m_searchClock.elapsed() > kSearchPauseMs)
        m_search.clear();
    m_searchColumn = col;
    m_searchClock.restart();
    const QString wanted = m_search + typed;
    const int from = std::max(1, m_dataset->recNo());
    const ColumnKind kind = m_model->kindOf(col);
    const int f = m_dataset->fieldIndex(c->field());
    const bool byStoredText = f >= 0 && !m_dataset->isCalcField(f) &&
                              (kind == ColumnKind::Text || (kind == ColumnKind::Number && c->format().isEmpty()));
    int found = 0;
    Dataset* ds = m_dataset;
    const bool ran = runDataStep([&] {
        if (byStoredText) {
            found = ds->findPrefix(c->field(), wanted, from);
            return;
        }
        // Formatted, looked-up or calculated text: compare what the grid shows.
        const int count = ds->recordCount();
        for (int k = 0; k < count && !found; ++k) {
            const int r = (from - 1 + k) % count + 1;
            if (m_model->displayTextOfRecNo(r, col).startsWith(wanted, Qt::CaseInsensitive))
                found = r;
        }
    });
    if (!ran)
        return false;
    if (!found) {
        Prompts::beep();
        return false;
    }
    m_search = wanted;
    if (found != ds->recNo())
        runDataStep([&] { ds->moveTo(found); });
    return true;
}

// --- groups -------------------------------------------------------------------

DBGrid& DBGrid::setGroupPanelVisible(bool on)
{
    if (on && !m_groupPanel) {
        m_groupPanel = new GridGroupPanel(this);
        connect(m_groupPanel, &GridGroupPanel::groupRequested, this, [this](const QString& field) { groupBy(field); });
        connect(m_groupPanel, &GridGroupPanel::ungroupRequested, this, [this] { groupBy(QString()); });
        const GridColumn* c = m_model->column(groupField());
        m_groupPanel->showGroup(c ? c->caption() : groupField());
    }
    if (m_groupPanel)
        m_groupPanel->setVisible(on);
    updateGeometries();
    return *this;
}

bool DBGrid::isGroupPanelVisible() const
{
    return m_groupPanel && m_groupPanel->isVisibleTo(this);
}

void DBGrid::placeGroupPanel()
{
    if (!isGroupPanelVisible())
        return;
    const int h = m_groupPanel->sizeHint().height();
    const QMargins m = viewportMargins();
    setViewportMargins(m.left(), m.top() + h, m.right(), m.bottom());
    const QRect vg = viewport()->geometry();
    const int headerHeight = m.top();
    m_header->setGeometry(vg.left(), vg.top() - headerHeight, vg.width(), headerHeight);
    m_groupPanel->setGeometry(frameWidth(), frameWidth(), width() - 2 * frameWidth(), h);
}

void DBGrid::groupBy(const QString& field)
{
    Dataset* ds = m_dataset;
    const GridColumn* c = m_model->column(field);
    if (!field.isEmpty() && ds && ds->isOpen()) {
        const int f = ds->fieldIndex(field);
        if (f < 0) {
            Prompts::beep();
            return;
        }
        // Sort only rows that are not together yet: a statement ordered by the field keeps its order.
        QSet<QString> done;
        QString run;
        bool together = true;
        const std::vector<QVariant> values = ds->fieldValues(f);
        for (int r = 1; r <= int(values.size()) && together; ++r) {
            const QString v = values[size_t(r - 1)].toString().toLower();
            if (r > 1 && v == run)
                continue;
            together = !done.contains(v);
            if (r > 1)
                done.insert(run);
            run = v;
        }
        if (!together && !runDataStep([&] { ds->sortBy(field); }))
            return;
    }
    m_withinGroupSortColumn = -1;
    m_model->setGroupField(field);
    if (m_groupPanel)
        m_groupPanel->showGroup(field.isEmpty() ? QString() : (c ? c->caption() : field));
}

void DBGrid::applyGroupSpans()
{
    clearSpans();
    if (m_fixed)
        m_fixed->clearSpans();
    const int n = m_model->columnCount();
    if (!m_model->isGrouped() || n == 0)
        return;
    // The group's text starts after the fixed band, where it scrolls with the other columns.
    const int fixed = m_fixed && fixedCount() > 0 ? fixedCount() : 0;
    int first = fixed;
    while (first < n - 1 && isColumnHidden(first))
        ++first;
    m_model->setGroupTextColumn(first);
    for (const int row : m_model->groupRows()) {
        if (n - first > 1)
            setSpan(row, first, 1, n - first);
        if (fixed > 1)
            m_fixed->setSpan(row, 0, 1, fixed);
    }
}

void DBGrid::toggleGroup(const QModelIndex& index, int expand)
{
    const int row = index.row();
    const bool open = expand < 0 ? !m_model->isGroupExpanded(row) : expand == 1;
    m_model->setGroupExpanded(row, open);
    // The reset leaves the rows above as they were: stay on the group's row.
    m_syncing = true;
    setCurrentIndex(m_model->index(row, std::max(0, index.column())));
    m_syncing = false;
}

bool DBGrid::dragHeader(QHeaderView* header, QEvent* event)
{
    if (!isGroupPanelVisible())
        return false;
    if (event->type() == QEvent::MouseButtonPress) {
        auto* e = static_cast<QMouseEvent*>(event);
        m_headerPress = e->position().toPoint();
        m_headerPressSection = e->button() == Qt::LeftButton ? header->logicalIndexAt(m_headerPress) : -1;
        return false;
    }
    if (event->type() != QEvent::MouseMove || m_headerPressSection < 0)
        return false;
    auto* e = static_cast<QMouseEvent*>(event);
    if (!(e->buttons() & Qt::LeftButton) ||
        (e->position().toPoint() - m_headerPress).manhattanLength() < QApplication::startDragDistance() ||
        header->cursor().shape() == Qt::SplitHCursor) // resizing a column, not dragging it
        return false;
    const GridColumn* c = m_model->column(m_headerPressSection);
    m_headerPressSection = -1;
    if (!c)
        return false;
    // The header saw the press: a release outside every section ends it without a click.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(-10, 1), QPointF(-10, 1), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(header->viewport(), &release);
    auto* mime = new QMimeData;
    mime->setData(GridGroupPanel::mimeType(), c->field().toUtf8());
    auto* drag = new QDrag(header);
    drag->setMimeData(mime);
    drag->exec(Qt::MoveAction);
    return true;
}
