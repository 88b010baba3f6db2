// The customer analysis window. The pies are read per customer from the loans through the
// index on the customer code; the shop's scratch table for them is not used.
#include "stats/UF41_GuestGraph.h"

#include "core/UCustomDB.h"
#include "db/Clock.h"
#include "db/Dataset.h"
#include "framework/ChartPrint.h"
#include "framework/DBGrid.h"
#include "framework/PagedChart.h"
#include "framework/WorkProgress.h"
#include "stats/GuestCharts.h"
#include "stats/UF41_2DateGraphs.h"

#include <QChartView>
#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>
#include <QToolBar>

TF41_GuestGraph* F41_GuestGraph = nullptr;

namespace {

const QColor kTint(0xFF, 0xFF, 0xE1);

QIcon dot(const QColor& colour)
{
    QPixmap p(12, 12);
    p.fill(Qt::transparent);
    QPainter painter(&p);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(colour);
    painter.setPen(colour.darker(140));
    painter.drawEllipse(1, 1, 10, 10);
    return QIcon(p);
}

} // namespace

TF41_GuestGraph::TF41_GuestGraph(QWidget* owner) : Tfm_BaseISNAVGrid(owner)
{
    setObjectName(QStringLiteral("F41_GuestGraph"));
    setWindowTitle(QStringLiteral("客戶資料分析"));

    qryMain = new Dataset(db(), this);
    qryMain->setObjectName(QStringLiteral("qryMain"));
    qryMain->setTable(QStringLiteral("Guest"));
    qryMain->setReadOnly(true);
    qryMain->afterScroll = [this](Dataset& d) {
        ShowRecordStatus(d, 1);
        drawPies();
    };

    DBGrid* g = dxDBGrid1;
    g->setEditable(false).setRowSelect(true).setFixedFirstBand(true);
    const QString fixed = QStringLiteral(" ");
    const QString basic = QStringLiteral("基本資料");
    const QString other = QStringLiteral("Other");
    const ValueItems sexes = {{QStringLiteral("n"), QStringLiteral("Unknown (未知)"), dot(Qt::gray)},
                              {QStringLiteral("男"), QStringLiteral("男"), dot(QColor(0x1F, 0x5F, 0xD0))},
                              {QStringLiteral("女"), QStringLiteral("女"), dot(QColor(0xD0, 0x2A, 0x6A))}};
    g->addColumn(QStringLiteral("GuestCode"), QStringLiteral("代碼")).band(fixed);
    g->addColumn(QStringLiteral("Name"), QStringLiteral("姓名")).band(fixed).tint(kTint);
    g->addColumn(QStringLiteral("SEX"), QStringLiteral("性別")).band(basic).lookup(sexes);
    g->addColumn(QStringLiteral("TEL")).band(basic);
    g->addColumn(QStringLiteral("TEL2")).band(basic);
    g->addColumn(QStringLiteral("ID_number"), QStringLiteral("身分証字號")).band(basic);
    g->addColumn(QStringLiteral("Leave_Mon"), QStringLiteral("現存")).band(basic).money();
    g->addColumn(QStringLiteral("Pledge_Mon"), QStringLiteral("押金")).band(basic).money();
    g->addColumn(QStringLiteral("Email")).band(basic);
    g->addColumn(QStringLiteral("Birthday"), QStringLiteral("生日")).band(basic).date();
    g->addColumn(QStringLiteral("ADDR"), QStringLiteral("住址")).band(basic);
    g->addColumn(QStringLiteral("ADDR2"), QStringLiteral("戶藉住址")).band(basic);
    g->addColumn(QStringLiteral("VIP_number"), QStringLiteral("VIP卡號")).band(other);
    g->addColumn(QStringLiteral("Total_Mon"), QStringLiteral("繳款累計")).band(other).money();
    g->addColumn(QStringLiteral("Pay_Num"), QStringLiteral("繳款次數")).band(other);
    g->addColumn(QStringLiteral("Last_Mon"), QStringLiteral("最後繳款日")).band(other).date();
    g->addColumn(QStringLiteral("Last_Rent"), QStringLiteral("最近租借日")).band(other).date().tint(kTint);
    g->addColumn(QStringLiteral("Come_Date"), QStringLiteral("建檔日")).band(other).date();
    g->addColumn(QStringLiteral("Over_Date"), QStringLiteral("到期日")).band(other).date();
    g->addColumn(QStringLiteral("Papers"), QStringLiteral("證件")).band(other);
    g->addColumn(QStringLiteral("ID_Save"), QStringLiteral("證件儲位")).band(other);
    g->addColumn(QStringLiteral("IsClose"), QStringLiteral("關閉")).band(other).check();
    g->addColumn(QStringLiteral("PS")).band(other);
    g->setFitWidth(false);

    auto* bar = new QToolBar(QStringLiteral("統計圖"), this);
    bar->setObjectName(QStringLiteral("tbGraph"));
    bar->setMovable(false);
    auto* pies = new QWidget(bar);
    auto* row = new QHBoxLayout(pies);
    row->setContentsMargins(0, 0, 0, 0);
    const QStringList titles = {QStringLiteral("書本類別圖"), QStringLiteral("喜好分類"), QStringLiteral("喜好分類2")};
    const QStringList names = {QStringLiteral("qryGraph"), QStringLiteral("qryGraph2"), QStringLiteral("qryGraph3")};
    for (int i = 0; i < 3; ++i) {
        QChart* chart = ItemCharts::pie({}, 0, ItemCharts::PieLabels::Percent);
        chart->setTitle(titles[i]);
        ItemCharts::setDepth(chart, 25);
        chtGraph[i] = new QChartView(chart, pies);
        chtGraph[i]->setObjectName(names[i]);
        chtGraph[i]->setRenderHint(QPainter::Antialiasing);
        chtGraph[i]->setBackgroundBrush(Qt::white);
        chtGraph[i]->setMinimumSize(300, 260);
        row->addWidget(chtGraph[i]);
    }
    bar->addWidget(pies);
    addToolBar(Qt::BottomToolBarArea, bar);

    tmrTurn = new QTimer(this);
    tmrTurn->setObjectName(QStringLiteral("tmrTurn"));
    tmrTurn->setInterval(100);
    connect(tmrTurn, &QTimer::timeout, this, [this] {
        m_angle = std::fmod(m_angle + 1, 360);
        for (QChartView* v : chtGraph)
            ItemCharts::turnPie(v->chart(), m_angle);
    });
    tmrTurn->start();

    setCaption(Action2, QStringLiteral("期間分析(&D)"));
    // The list prints with "列印(&P)…"; the customer's three pies print as drawn.
    ActionPrintChart = addBarAction(
        QStringLiteral("ActionPrintChart"), QStringLiteral("列印圖表…"), QKeySequence(),
        [this] {
            const QString who = qryMain->recNo() > 0 ? qryMain->text(QStringLiteral("GuestCode")) +
                                                           QStringLiteral("　") + qryMain->text(QStringLiteral("Name"))
                                                     : QString();
            previewChartPrint({chtGraph[0], chtGraph[1], chtGraph[2]}, {windowTitle(), who, Clock::now()}, this);
        },
        ActionPrint);
    for (QAction* a : {Action3, Action4, Action5, ActionMenu}) {
        setButtonVisible(a, false);
        a->setEnabled(false);
    }
    setDataSource(qryMain);
    const WorkProgress progress; // every customer, and the first one's pies
    qryMain->open();
    resize(1000, 720);
}

TF41_GuestGraph::~TF41_GuestGraph()
{
    if (F41_GuestGraph == this)
        F41_GuestGraph = nullptr;
}

void TF41_GuestGraph::drawPies()
{
    const QString code = qryMain->recNo() > 0 ? qryMain->text(QStringLiteral("GuestCode")) : QString();
    std::vector<std::vector<GuestCharts::Slice>> pies(3);
    if (!code.isEmpty())
        pies = GuestCharts::classPies(db(), code, {kLevels[0], kLevels[1], kLevels[2]});
    for (int i = 0; i < 3; ++i) {
        QList<ItemCharts::Item> items;
        for (const GuestCharts::Slice& s : pies[size_t(i)])
            items << ItemCharts::Item{s.className, double(s.loans)};
        ItemCharts::setPieItems(chtGraph[i]->chart(), ItemCharts::mergeSmall(items, 0.08),
                                ItemCharts::PieLabels::Percent);
    }
}

void TF41_GuestGraph::SetCustomer(const QString& code, const QString& name)
{
    qryMain->locate(QStringLiteral("GuestCode"), code);
    openPeriod(code, name);
}

void TF41_GuestGraph::Action2Execute()
{
    if (qryMain->recNo() > 0)
        openPeriod(qryMain->text(QStringLiteral("GuestCode")), qryMain->text(QStringLiteral("Name")));
}

void TF41_GuestGraph::openPeriod(const QString& code, const QString& name)
{
    openSingle(F41_2DateGraphs, this)->SetCustomer(code, name);
}
