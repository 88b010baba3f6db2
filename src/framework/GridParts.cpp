// The in-place cell editors of the data grid and its centred check mark.
#include "framework/GridParts.h"

#include "db/Clock.h"
#include "db/Schema.h"
#include "framework/DateBox.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cmath>

namespace {

const DatasetModel* modelOf(const QModelIndex& index) { return qobject_cast<const DatasetModel*>(index.model()); }

// Relative luminance and contrast ratio as the accessibility guidelines define them.
double luminance(const QColor& c)
{
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrast(const QColor& a, const QColor& b)
{
    const double x = luminance(a), y = luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

QColor colourOf(const QModelIndex& index, int role)
{
    const QVariant v = index.data(role);
    if (v.canConvert<QBrush>() && v.typeId() == QMetaType::QBrush)
        return v.value<QBrush>().color();
    return v.canConvert<QColor>() ? v.value<QColor>() : QColor();
}

class GridDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        const DatasetModel* m = modelOf(index);
        const GridColumn* c = m ? m->column(index.column()) : nullptr;
        if (!c)
            return nullptr;
        switch (m->kindOf(index.column())) {
        case ColumnKind::Check:
            return nullptr;
        case ColumnKind::Date: {
            auto* e = new DateBox(parent);
            e->setCaption(c->caption());
            e->setCalendarPopup(true);
            e->setDisplayFormat(c->format().isEmpty() ? kShownDateFormat : c->format());
            return e;
        }
        case ColumnKind::Lookup: {
            auto* box = new QComboBox(parent);
            for (const ValueItem& item : c->items())
                box->addItem(item.icon, item.text, item.value);
            return box;
        }
        case ColumnKind::Number:
        case ColumnKind::Money: {
            auto* e = new QLineEdit(parent);
            const Dataset* ds = m->dataset();
            const bool whole = ds && ds->fieldKind(c->field()) == FieldKind::Integer;
            e->setValidator(new QRegularExpressionValidator(
                QRegularExpression(whole ? QStringLiteral("-?\\d*") : QStringLiteral("-?\\d*(\\.\\d*)?")), e));
            e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            return e;
        }
        case ColumnKind::Text:
            break;
        }
        auto* e = new QLineEdit(parent);
        if (const Dataset* ds = m->dataset(); ds && ds->isTableMode()) {
            if (const Schema::Table* t = Schema::table(ds->table())) {
                for (const Schema::Column& col : t->columns) {
                    if (col.type == Schema::Type::Text && col.name.compare(c->field(), Qt::CaseInsensitive) == 0)
                        e->setMaxLength(col.size);
                }
            }
        }
        return e;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        const QVariant v = index.data(Qt::EditRole);
        if (auto* d = qobject_cast<DateBox*>(editor)) {
            d->setDate(v.toDate().isValid() ? v.toDate() : Clock::today());
            d->setProperty("fromNull", !v.toDate().isValid());
            d->setProperty("startDate", d->date());
        } else if (auto* box = qobject_cast<QComboBox*>(editor)) {
            int at = -1;
            for (int i = 0; i < box->count(); ++i) {
                if (box->itemData(i).toString().compare(v.toString(), Qt::CaseInsensitive) == 0)
                    at = i;
            }
            box->setCurrentIndex(at);
        } else if (auto* e = qobject_cast<QLineEdit*>(editor)) {
            e->setText(v.toString());
            e->selectAll();
        }
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        if (auto* d = qobject_cast<DateBox*>(editor)) {
            // A date that cannot be is refused, never stored as another one.
            if (!d->accept())
                return;
            // Opening and leaving an empty date leaves it empty.
            if (d->property("fromNull").toBool() && d->date() == d->property("startDate").toDate())
                return;
            model->setData(index, d->date(), Qt::EditRole);
        } else if (auto* box = qobject_cast<QComboBox*>(editor)) {
            if (box->currentIndex() >= 0)
                model->setData(index, box->currentData(), Qt::EditRole);
        } else if (auto* e = qobject_cast<QLineEdit*>(editor)) {
            if (e->text() != index.data(Qt::EditRole).toString())
                model->setData(index, e->text(), Qt::EditRole);
        }
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt = option;
        const QColor background = colourOf(index, Qt::BackgroundRole);
        const QColor text = colourOf(index, Qt::ForegroundRole);
        // The current row keeps the colour of its state: the selection becomes a frame around it.
        const bool framed = background.isValid() && (opt.state & QStyle::State_Selected);
        if (framed)
            opt.state &= ~QStyle::State_Selected;
        // A text colour too close to the row's colour (red on azure) is drawn on a pale plate.
        const QColor under = background.isValid() ? background : opt.palette.color(QPalette::Base);
        m_plate = text.isValid() && !(opt.state & QStyle::State_Selected) && contrast(text, under) < 3.0
                      ? opt.palette.color(QPalette::Base)
                      : QColor();
        if (m_plate.isValid()) {
            painter->fillRect(opt.rect, under);
            opt.rect.adjust(3, 3, -3, -3);
        }
        paintCell(painter, opt, index);
        m_plate = QColor();
        if (framed) {
            // Dark, so it stands out on every state colour (the highlight itself is close to azure).
            const QColor mark = option.palette.color(QPalette::WindowText);
            const QRect r = option.rect;
            painter->fillRect(QRect(r.left(), r.top(), r.width(), 2), mark);
            painter->fillRect(QRect(r.left(), r.bottom() - 1, r.width(), 2), mark);
        }
    }

    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (m_plate.isValid())
            option->backgroundBrush = m_plate;
    }

    void paintCell(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
    {
        const DatasetModel* m = modelOf(index);
        if (!m || m->kindOf(index.column()) != ColumnKind::Check) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        opt.features &= ~QStyleOptionViewItem::HasCheckIndicator;
        opt.text.clear();
        const QWidget* w = option.widget;
        QStyle* style = w ? w->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);
        QStyleOptionViewItem box = option;
        box.rect = checkRect(option);
        box.state = (option.state & QStyle::State_Enabled) | QStyle::State_Enabled;
        box.state |= index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
        style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, painter, w);
    }

    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override
    {
        const DatasetModel* m = modelOf(index);
        if (!m || m->kindOf(index.column()) != ColumnKind::Check)
            return QStyledItemDelegate::editorEvent(event, model, option, index);
        if (!(index.flags() & Qt::ItemIsUserCheckable))
            return false;
        if (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseButtonDblClick) {
            auto* me = static_cast<QMouseEvent*>(event);
            if (me->button() != Qt::LeftButton || !checkRect(option).contains(me->position().toPoint()))
                return false;
            if (event->type() == QEvent::MouseButtonDblClick)
                return true; // the second click of a double click does not toggle again
        } else {
            return false;
        }
        const bool on = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        return model->setData(index, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    }

private:
    mutable QColor m_plate; // the plate under the cell being painted, when it needs one

    static QRect checkRect(const QStyleOptionViewItem& option)
    {
        const QWidget* w = option.widget;
        QStyle* style = w ? w->style() : QApplication::style();
        const int iw = style->pixelMetric(QStyle::PM_IndicatorWidth, &option, w);
        const int ih = style->pixelMetric(QStyle::PM_IndicatorHeight, &option, w);
        return QStyle::alignedRect(option.direction, Qt::AlignCenter, QSize(iw, ih), option.rect);
    }
};

} // namespace

QStyledItemDelegate* newGridDelegate(QObject* parent) { return new GridDelegate(parent); }
