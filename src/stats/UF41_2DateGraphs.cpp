// The customer's period analysis window.
#include "stats/UF41_2DateGraphs.h"

#include "core/UCustomDB.h"
#include "db/Clock.h"
#include "framework/ChartPrint.h"
#include "framework/PagedChart.h"
#include "stats/GuestCharts.h"

#include <QChart>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

TF41_2DateGraphs* F41_2DateGraphs = nullptr;

TF41_2DateGraphs::TF41_2DateGraphs(QWidget* owner) : Tfm_BaseIS(owner)
{
    setObjectName(QStringLiteral("F41_2DateGraphs"));
    setWindowTitle(QStringLiteral("期間分析"));
    auto* layout = new QVBoxLayout(surface());
    layout->setContentsMargins(4, 4, 4, 4);
    auto* header = new QHBoxLayout;
    labName = new QLabel(surface());
    labName->setObjectName(QStringLiteral("labName"));
    QFont big = labName->font();
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    labName->setFont(big);
    auto* title = new QLabel(QStringLiteral("期間分析"), surface());
    title->setFont(big);
    header->addWidget(labName);
    header->addWidget(title);
    header->addStretch();
    layout->addLayout(header);

    chtLoans = new PagedChart(surface());
    chtLoans->setObjectName(QStringLiteral("chtLoans"));
    chtLoans->chart()->setTitle(QStringLiteral("每日租借本數"));
    chtLoans->addSeries({QStringLiteral("逾期"), QColor(0x00, 0xA0, 0x00)});
    chtLoans->addSeries({QStringLiteral("租書"), Qt::red});
    chtLoans->addSeries({QStringLiteral("內閱"), Qt::blue});
    chtCost = new PagedChart(surface());
    chtCost->setObjectName(QStringLiteral("chtCost"));
    chtCost->chart()->setTitle(QStringLiteral("每日花費"));
    chtCost->addSeries({QStringLiteral("現金"), QColor(0x00, 0xA0, 0x00)});
    chtCost->addSeries({QStringLiteral("點數"), Qt::red});
    layout->addWidget(chtLoans, 1);
    layout->addWidget(chtCost, 1);

    setCaption(Action2, QStringLiteral("上一頁(&P)"));
    setCaption(Action3, QStringLiteral("下一頁(&N)"));
    for (QAction* a : {Action4, Action5, ActionMenu}) {
        setButtonVisible(a, false);
        a->setEnabled(false);
    }
    // P is the previous page's letter here: the print has its Ctrl+P only.
    ActionPrint = addBarAction(
        QStringLiteral("ActionPrint"), QStringLiteral("列印…"), QKeySequence(Qt::CTRL | Qt::Key_P),
        [this] {
            previewChartPrint({chtLoans, chtCost},
                              {windowTitle(), m_code + QStringLiteral("　") + labName->text(), Clock::now()}, this);
        },
        Action12_Close);
    resize(900, 700);
}

void TF41_2DateGraphs::SetCustomer(const QString& code, const QString& name)
{
    m_code = code;
    labName->setText(name);
    QStringList days;
    QVector<QVector<double>> loans(3);
    for (const GuestCharts::LoanDay& d : GuestCharts::loansPerDay(db(), code)) {
        days << periodLabel(d.day);
        loans[Overdue] << d.overdue;
        loans[Loans] << d.loans;
        loans[InStore] << d.inStore;
    }
    chtLoans->setPoints(days, loans);
    QStringList costDays;
    QVector<QVector<double>> cost(2);
    for (const GuestCharts::CostDay& d : GuestCharts::spendingPerDay(db(), code)) {
        costDays << periodLabel(d.day);
        cost[Cash] << double(d.cash);
        cost[Pieces] << double(d.pieces);
    }
    chtCost->setPoints(costDays, cost);
}

void TF41_2DateGraphs::Action2Execute()
{
    chtLoans->priorPage();
    chtCost->priorPage();
}

void TF41_2DateGraphs::Action3Execute()
{
    chtLoans->nextPage();
    chtCost->nextPage();
}
