// The employee performance window.
#include "staff/UF35_WorkFeat.h"

#include "core/UCustomDB.h"
#include "db/Clock.h"
#include "db/Dataset.h"
#include "framework/ChartPrint.h"
#include "framework/DBGrid.h"
#include "framework/DateRange.h"
#include "framework/ListOutput.h"
#include "framework/PagedChart.h"
#include "framework/ShopApplication.h"
#include "framework/WorkProgress.h"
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

// Each view keeps its one chart for the window's life; a search draws the chart anew in place.
QChartView* chartView(QWidget* parent, const QString& name, QChart* chart)
{
    ItemCharts::setDepth(chart, 35);
    auto* v = new QChartView(chart, parent);
    v->setObjectName(name);
    v->setRenderHint(QPainter::Antialiasing);
    v->setBackgroundBrush(Qt::white);
    return v;
}

} // namespace

TF35_WorkFeat::TF35_WorkFeat(QWidget* owner) : Tfm_BaseIS(owner)
{
    setObjectName(QStringLiteral("F35_WorkFeat"));
    setWindowTitle(QStringLiteral("員工業績統計"));
    // Home does nothing here, and its "H&ome" would take Alt+O from "確定(&O)" (a button that gave
    // its letter up to the bar does not get it back): no Home button, before the button is made.
    setButtonVisible(ActionMenu, false);
    ActionMenu->setEnabled(false);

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
    chtBar = chartView(Charts, QStringLiteral("chtBar"), ItemCharts::newChart());
    chtPie = chartView(Charts, QStringLiteral("chtPie"), ItemCharts::pie({}, m_angle));
    chtHBar = chartView(Charts, QStringLiteral("chtHBar"), ItemCharts::newChart());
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
    setCaption(Action3, QStringLiteral("圓餅圖")); // "確定(&O)" above keeps the letter O
    setCaption(Action4, QStringLiteral("橫條圖(&M)"));
    setButtonVisible(Action5, false); // the window has nothing to find
    Action6 = addBarAction(QStringLiteral("Action6"), QStringLiteral("員工期間圖(&C)"), Qt::Key_F6,
                           [this] { openPeriodChart(); });
    // The list prints and exports as every list does; the chart shown prints as drawn.
    ActionPrint = addBarAction(
        QStringLiteral("ActionPrint"), QStringLiteral("列印(&P)…"), QKeySequence(Qt::CTRL | Qt::Key_P),
        [this] { printList(*dxDBGrid1, windowTitle(), rangeText(), this); }, Action12_Close);
    ActionExportCsv = addBarAction(
        QStringLiteral("ActionExportCsv"), QStringLiteral("匯出 CSV…"), QKeySequence(),
        [this] { exportListCsv(*dxDBGrid1, windowTitle(), this); }, Action12_Close);
    ActionPrintChart = addBarAction(
        QStringLiteral("ActionPrintChart"), QStringLiteral("列印圖表…"), QKeySequence(),
        [this] {
            previewChartPrint({Charts->currentWidget()}, {windowTitle(), rangeText(), Clock::now()}, this);
        },
        Action12_Close);

    Search();
    showChart(chtBar);
    resize(900, 680);
}

QString TF35_WorkFeat::rangeText() const
{
    return QStringLiteral("日期：%1 到 %2").arg(m_from.toString(kShownDateFormat), m_to.toString(kShownDateFormat));
}

void TF35_WorkFeat::Search()
{
    if (!checkDateRange(edtDate1, edtDate2, windowTitle()))
        return;
    const WorkProgress progress(edtDate1->date().daysTo(edtDate2->date()) > 92); // a year takes seconds
    qryWork->close();
    qryWork->setSql(WorkFeat::listingStatement());
    qryWork->clearParams();
    const Params p = WorkFeat::listingParams(edtDate1->date(), edtDate2->date());
    for (auto it = p.cbegin(); it != p.cend(); ++it)
        qryWork->setParam(it.key(), it.value());
    qryWork->open();
    m_from = edtDate1->date();
    m_to = edtDate2->date();
    draw();
}

void TF35_WorkFeat::draw()
{
    QList<ItemCharts::Item> items;
    const int name = qryWork->fieldIndex(QStringLiteral("Name"));
    const int cost = qryWork->fieldIndex(QStringLiteral("TotCost"));
    for (int r = 1; r <= qryWork->recordCount(); ++r)
        items << ItemCharts::Item{qryWork->valueAt(r, name).toString(), qryWork->valueAt(r, cost).toDouble()};
    ItemCharts::setBars(chtBar->chart(), items);
    ItemCharts::setPieItems(chtPie->chart(), ItemCharts::mergeSmall(items, 0.05));
    ItemCharts::setHorizontalBars(chtHBar->chart(), items);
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
