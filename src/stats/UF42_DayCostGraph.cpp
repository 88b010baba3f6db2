// The turnover chart window.
#include "stats/UF42_DayCostGraph.h"

#include "core/UCustomDB.h"
#include "db/Clock.h"
#include "framework/ChartPrint.h"
#include "framework/DBNavigator.h"
#include "framework/PagedChart.h"
#include "framework/ShopApplication.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

TF42_DayCostGraph* F42_DayCostGraph = nullptr;

TF42_DayCostGraph::TF42_DayCostGraph(QWidget* owner) : Tfm_BaseISNAV(owner)
{
    setObjectName(QStringLiteral("F42_DayCostGraph"));
    setWindowTitle(QStringLiteral("營業額統計"));
    BiDiDBNavigator1->hide();

    RadioGroup1 = new QGroupBox(QStringLiteral("日期"), Panel1);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    auto* grid = new QGridLayout(RadioGroup1);
    m_group = new QButtonGroup(this);
    const QStringList names = {QStringLiteral("日"), QStringLiteral("月"), QStringLiteral("年")};
    for (int i = 0; i < names.size(); ++i) {
        auto* b = new QRadioButton(names[i], RadioGroup1);
        b->setObjectName(QStringLiteral("rdoDate%1").arg(i));
        m_group->addButton(b, i);
        dateButtons << b;
        grid->addWidget(b, 0, i);
    }
    dateButtons.first()->setChecked(true);
    connect(m_group, &QButtonGroup::idClicked, this,
            [this](int id) { guarded([this, id] { setGrouping(Turnover::Grouping(id)); }); });
    panelLayout()->addWidget(RadioGroup1, 0, Qt::AlignLeft);

    DBChart1 = new PagedChart(Panel1);
    DBChart1->setObjectName(QStringLiteral("DBChart1"));
    // The two blues are told apart by their shade: the in-store takings lighter than the cash.
    DBChart1->addSeries({QStringLiteral("預繳金"), Qt::red, false, false, true});
    DBChart1->addSeries({QStringLiteral("內閱"), QColor(0x40, 0x90, 0xFF), false, false, true});
    DBChart1->addSeries({QStringLiteral("外借"), QColor(0xFF, 0x8C, 0x00), true, true, true});
    DBChart1->addSeries({QStringLiteral("逾期金"), QColor(0x00, 0xA0, 0x00), false, false, true});
    DBChart1->addSeries({QStringLiteral("現金收"), QColor(0x00, 0x00, 0xC0), true, true, true});
    DBChart1->set3D(true);
    panelLayout()->addWidget(DBChart1, 1);

    setCaption(Action2, QStringLiteral("上一頁(&L)"));
    setCaption(Action3, QStringLiteral("下一頁(&N)"));
    setCaption(Action4, QStringLiteral("3D圖(&3)"));
    setCaption(Action5, QStringLiteral("2D圖(&2)"));
    ActionPrint = addBarAction(
        QStringLiteral("ActionPrint"), QStringLiteral("列印(&P)…"), QKeySequence(Qt::CTRL | Qt::Key_P),
        [this] {
            const QString subtitle =
                QStringLiteral("日期：") + dateButtons.value(int(m_grouping))->text() +
                (DBChart1->pointCount() ? QStringLiteral("，圖中 ") + DBChart1->shownSpan() : QString());
            previewChartPrint({DBChart1}, {windowTitle(), subtitle, Clock::now()}, this);
        },
        Action12_Close);

    setGrouping(Turnover::Grouping::Day);
    resize(960, 620);
}

void TF42_DayCostGraph::setGrouping(Turnover::Grouping grouping)
{
    m_grouping = grouping;
    dateButtons.value(int(grouping))->setChecked(true);
    QStringList labels;
    QVector<QVector<double>> values(5);
    for (const Turnover::Point& p : Turnover::load(db(), grouping)) {
        labels << periodLabel(p.key);
        values[Money] << p.money;
        values[CostIn] << p.costIn;
        values[CostOut] << p.costOut;
        values[OverMoney] << p.overMoney;
        values[RealMoney] << p.realMoney;
    }
    DBChart1->setPoints(labels, values);
}

void TF42_DayCostGraph::Action2Execute()
{
    DBChart1->priorPage();
}
void TF42_DayCostGraph::Action3Execute()
{
    DBChart1->nextPage();
}
void TF42_DayCostGraph::Action4Execute()
{
    DBChart1->set3D(true);
}
void TF42_DayCostGraph::Action5Execute()
{
    DBChart1->set3D(false);
}
void TF42_DayCostGraph::ActionMenuExecute()
{
    DBChart1->lastPage();
}
