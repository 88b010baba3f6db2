// The grid's grouping panel.
#include "framework/GridGroupPanel.h"

#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QToolButton>

GridGroupPanel::GridGroupPanel(QWidget* parent)
    : QFrame(parent), m_hint(new QLabel(QStringLiteral("拖曳欄位標題到這裡，依該欄分組"), this)),
      m_chip(new QToolButton(this))
{
    setObjectName(QStringLiteral("groupPanel"));
    setAcceptDrops(true);
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Mid);
    m_hint->setForegroundRole(QPalette::Light);
    m_chip->setObjectName(QStringLiteral("groupChip"));
    m_chip->setToolTip(QStringLiteral("按一下取消分組"));
    m_chip->setFocusPolicy(Qt::NoFocus);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 3, 6, 3);
    row->addWidget(m_chip);
    row->addWidget(m_hint);
    row->addStretch(1);
    connect(m_chip, &QToolButton::clicked, this, &GridGroupPanel::ungroupRequested);
    showGroup(QString());
}

QString GridGroupPanel::mimeType()
{
    return QStringLiteral("application/x-bookrental-grid-field");
}

void GridGroupPanel::showGroup(const QString& caption)
{
    m_chip->setText(caption + QStringLiteral("  ✕"));
    m_chip->setVisible(!caption.isEmpty());
    m_hint->setVisible(caption.isEmpty());
}

QString GridGroupPanel::shownGroup() const
{
    return m_chip->isVisibleTo(this) ? m_chip->text().chopped(3) : QString();
}

void GridGroupPanel::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasFormat(mimeType()))
        event->acceptProposedAction();
}

void GridGroupPanel::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData()->hasFormat(mimeType()))
        event->acceptProposedAction();
}

void GridGroupPanel::dropEvent(QDropEvent* event)
{
    if (!event->mimeData()->hasFormat(mimeType()))
        return;
    event->acceptProposedAction();
    emit groupRequested(QString::fromUtf8(event->mimeData()->data(mimeType())));
}
