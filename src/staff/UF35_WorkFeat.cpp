// The employee performance window.
#include "staff/UF35_WorkFeat.h"

#include "core/UCustomDB.h"
#include "db/Clock.h"
#include "db/Dataset.h"
#include "framework/DBGrid.h"
#include "framework/PagedChart.h"
#include "framework/ShopApplication.h"
#include "staff/UF35_1WorkChart.h"
#include "staff/WorkFeatRules.h"

#include <QChartView>
#include "framework/DateBox.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

TF35_WorkFeat* F35_WorkFeat = nullptr;

namespace {

QChartView* chartView(QWidget* parent, const QString& name)
{
    auto* v = new QChartView(parent);
    v->setObjectName(name);
    v->setRenderHint(QPainter::Antialiasing);
    v->setBackgroundBrush(Qt::white);
    return v;
}

// Swaps the chart a view shows; the view owns it and drops the one before.
void replaceChart(QChartView* view, QChart* chart)
{
    QChart* old = view->chart();
    ItemCharts::setDepth(chart, 35);
    view->setChart(chart);
    old->deleteLater(); // a paint of the view may still be under way
}

} // namespace

TF35_WorkFeat::TF35_WorkFeat(QWidget* owner) : Tfm_BaseIS(owner)
{
    setObjectName(QStringLiteral("F35_WorkFeat"));
    setWindowTitle(QStringLiteral("員工業績統計"));

    auto* layout = new QVBoxLayout(surface());
    layout->setContentsMargins(2, 2, 2, 2);
    auto* bar = new QHBoxLayout;
    edtDate1 = new DateBox(QStringLiteral("開始日期"), Clock::today().addDays(-30), surface());
    edtDate1->setObjectName(QStringLiteral("edtDate1"));
    edtDate2 = new DateBox(QStringLiteral("結束日期"), Clock::today(), surface());
    edtDate2->setObjectName(QStringLiteral("edtDate2"));
    for (QDateEdit* e : {edtDate1, edtDate2}) {
        e->setDisplayFormat(kShownDateFormat);
        e->setCalendarPopup(true);
    }
    btnOK = new QPushButton(QStringLiteral("確定(&O)"), surface());
    btnOK->setObjectName(QStringLiteral("btnOK"));
    connect(btnOK, &QPushButton::clicked, this, [this] { guarded([this] { Search(); }); });
    bar->addWidget(new QLabel(QStringLiteral("日期："), surface()));
    bar->addWidget(edtDate1);
    bar->addWidget(new QLabel(QStringLiteral("到"), surface()));
    bar->addWidget(edtDate2);
    bar->addWidget(btnOK);
    bar->addStretch();
    layout->addLayout(bar);

    auto* split = new QSplitter(Qt::Vertical, surface());
    qryWork = new Dataset(db(), this);
    qryWork->setObjectName(QStringLiteral("qryWork"));
    dxDBGrid1 = new DBGrid(split);
    dxDBGrid1->setObjectName(QStringLiteral("dxDBGrid1"));
    dxDBGrid1->setEditable(false).setRowSelect(true);
    dxDBGrid1->addColumn(QStringLiteral("Code"), QStringLiteral("員工代號"));
    dxDBGrid1->addColumn(QStringLiteral("Name"), QStringLiteral("姓名"));
    dxDBGrid1->addColumn(QStringLiteral("TotCost"), QStringLiteral("預繳金")).money(QStringLiteral("$ ,0;-$ ,0"));
    dxDBGrid1->addColumn(QStringLiteral("TotPiece"), QStringLiteral("點數")).number(QStringLiteral(",0;-,0"));
    dxDBGrid1->setDataset(qryWork);
    Charts = new QStackedWidget(split);
    Charts->setObjectName(QStringLiteral("Charts"));
    chtBar = chartView(Charts, QStringLiteral("chtBar"));
    chtPie = chartView(Charts, QStringLiteral("chtPie"));
    chtHBar = chartView(Charts, QStringLiteral("chtHBar"));
    for (QChartView* v : {chtBar, chtPie, chtHBar})
        Charts->addWidget(v);
    split->setSizes({160, 440});
    layout->addWidget(split, 1);

    tmrPie = new QTimer(this);
    tmrPie->setObjectName(QStringLiteral("tmrPie"));
    tmrPie->setInterval(100);
    connect(tmrPie, &QTimer::timeout, this, [this] {
        m_angle = std::fmod(m_angle + 1, 360);
        ItemCharts::turnPie(chtPie->chart(), m_angle);
    });

    setCaption(Action2, QStringLiteral("長條圖(&L)"));
    setCaption(Action3, QStringLiteral("圓餅圖(&O)"));
    setCaption(Action4, QStringLiteral("橫條圖(&M)"));
    setButtonVisible(Action5, false); // the window has nothing to find
    Action6 = addBarAction(QStringLiteral("Action6"), QStringLiteral("員工期間圖(&C)"), Qt::Key_F6,
                           [this] { openPeriodChart(); });

    Search();
    showChart(chtBar);
    resize(900, 680);
}

void TF35_WorkFeat::Search()
{
    qryWork->close();
    qryWork->setSql(WorkFeat::listingStatement());
    qryWork->clearParams();
    const Params p = WorkFeat::listingParams(edtDate1->date(), edtDate2->date());
    for (auto it = p.cbegin(); it != p.cend(); ++it)
        qryWork->setParam(it.key(), it.value());
    qryWork->open();
    draw();
}

void TF35_WorkFeat::draw()
{
    QList<ItemCharts::Item> items;
    const int name = qryWork->fieldIndex(QStringLiteral("Name"));
    const int cost = qryWork->fieldIndex(QStringLiteral("TotCost"));
    for (int r = 1; r <= qryWork->recordCount(); ++r)
        items << ItemCharts::Item{qryWork->valueAt(r, name).toString(), qryWork->valueAt(r, cost).toDouble()};
    replaceChart(chtBar, ItemCharts::bars(items));
    replaceChart(chtPie, ItemCharts::pie(ItemCharts::mergeSmall(items, 0.05), m_angle));
    replaceChart(chtHBar, ItemCharts::horizontalBars(items));
}

void TF35_WorkFeat::showChart(QChartView* chart)
{
    Charts->setCurrentWidget(chart);
    if (chart == chtPie)
        tmrPie->start();
    else
        tmrPie->stop();
}

void TF35_WorkFeat::Action2Execute()
{
    showChart(chtBar);
}
void TF35_WorkFeat::Action3Execute()
{
    showChart(chtPie);
}
void TF35_WorkFeat::Action4Execute()
{
    showChart(chtHBar);
}

void TF35_WorkFeat::openPeriodChart()
{
    if (qryWork->recNo() < 1)
        return;
    const QString code = qryWork->text(QStringLiteral("Code"));
    openSingle(F35_1WorkChart, this)->SetWorker(code);
}
