// The navigator window base and the record status.
#include "framework/Ufm_BaseISNAV.h"

#include "db/Dataset.h"
#include "framework/DBNavigator.h"

#include <QEvent>
#include <QFrame>
#include <QVBoxLayout>

Tfm_BaseISNAV::Tfm_BaseISNAV(QWidget* owner) : Tfm_BaseIS(owner)
{
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    m_layout = new QVBoxLayout(Panel1);
    m_layout->setContentsMargins(2, 2, 2, 2);
    BiDiDBNavigator1 = new DBNavigator(Panel1);
    BiDiDBNavigator1->setObjectName(QStringLiteral("BiDiDBNavigator1"));
    BiDiDBNavigator1->setVisibleButtons(
        {DBNavigator::Button::First, DBNavigator::Button::Prior, DBNavigator::Button::Next, DBNavigator::Button::Last,
         DBNavigator::Button::Post, DBNavigator::Button::Cancel, DBNavigator::Button::Refresh});
    m_layout->addWidget(BiDiDBNavigator1, 0, Qt::AlignLeft);
    setCentralWidget(Panel1);
}

void Tfm_BaseISNAV::setDataSource(Dataset* dataset)
{
    disconnect(m_followRow);
    m_dataset = dataset;
    BiDiDBNavigator1->setDataset(dataset);
    if (dataset)
        m_followRow = connect(dataset, &Dataset::currentChanged, this, &Tfm_BaseISNAV::rereadCurrentRow);
}

void Tfm_BaseISNAV::rereadCurrentRow()
{
    if (!m_dataset || !m_dataset->isOpen() || !m_dataset->isTableMode())
        return;
    // Only a fresher look at the row: when it cannot be read now, the edit or the save that
    // follows reads it again and says what went wrong.
    try {
        m_dataset->rereadRow();
    } catch (const DbError&) {
    }
}

void Tfm_BaseISNAV::showEvent(QShowEvent* event)
{
    Tfm_BaseIS::showEvent(event);
    rereadCurrentRow();
}

void Tfm_BaseISNAV::changeEvent(QEvent* event)
{
    Tfm_BaseIS::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        rereadCurrentRow();
}

QString Tfm_BaseISNAV::recordStatusText(const Dataset& dataSet, int mode)
{
    const QString count = QString::number(dataSet.recordCount());
    const QString tail = QStringLiteral("　　");
    if (mode == 1) {
        const int n = dataSet.recNo();
        const QString position = n == -1 || n == 0 ? QStringLiteral("新增...") : QString::number(n);
        return position + QStringLiteral("/總筆數：") + count + tail;
    }
    if (mode == 2)
        return QStringLiteral("總筆數：") + count + tail;
    return QString();
}

void Tfm_BaseISNAV::ShowRecordStatus(const Dataset& dataSet, int mode)
{
    if (mode == 1 || mode == 2)
        setPanelText(1, recordStatusText(dataSet, mode));
}

bool Tfm_BaseISNAV::IsEditing(const Dataset& dataSet)
{
    return dataSet.state() != Dataset::State::Browse;
}
