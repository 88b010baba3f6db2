// The chart window base: period choice, date range bar and chart actions.
#include "framework/Ufm_BaseISChart.h"

#include "db/Clock.h"
#include "framework/ChartPrint.h"
#include "framework/DatasetModel.h"
#include "framework/DateRange.h"
#include "framework/PagedChart.h"
#include "framework/ShopApplication.h"

#include <QButtonGroup>
#include "framework/DateBox.h"
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>
#include <QVBoxLayout>

Tfm_BaseISChart::Tfm_BaseISChart(QWidget* owner) : Tfm_BaseIS(owner)
{
    // Home does nothing on a chart: without its button "H&ome" leaves Alt+O to "確定(&O)" (hidden
    // before that button is made, which would otherwise give its letter up to the bar's for good).
    setButtonVisible(ActionMenu, false);
    ActionMenu->setEnabled(false);
    auto* top = new QToolBar(QStringLiteral("分析期間"), this);
    top->setObjectName(QStringLiteral("PeriodBar"));
    top->setMovable(false);
    RadioGroup1 = new QGroupBox(QStringLiteral("分析期間"), top);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    auto* row = new QHBoxLayout(RadioGroup1);
    m_periods = new QButtonGroup(this);
    const QStringList names = {QStringLiteral("期間"), QStringLiteral("每日"), QStringLiteral("每月"),
                               QStringLiteral("每年")};
    for (int i = 0; i < names.size(); ++i) {
        auto* b = new QRadioButton(names[i], RadioGroup1);
        b->setObjectName(QStringLiteral("rdoPeriod%1").arg(i));
        m_periods->addButton(b, i);
        periodButtons << b;
        row->addWidget(b);
    }
    periodButtons.first()->setChecked(true);
    top->addWidget(RadioGroup1);
    addToolBar(Qt::TopToolBarArea, top);
    connect(m_periods, &QButtonGroup::idClicked, this,
            [this](int id) { guarded([this, id] { applyPeriod(Period(id)); }); });

    addToolBarBreak(Qt::TopToolBarArea);
    DateBar = new QToolBar(QStringLiteral("日期輸入工具列"), this);
    DateBar->setObjectName(QStringLiteral("DateBar"));
    DateBar->setMovable(false);
    edtDate1 = new DateBox(QStringLiteral("開始日期"), DateBar);
    edtDate1->setObjectName(QStringLiteral("edtDate1"));
    edtDate2 = new DateBox(QStringLiteral("結束日期"), DateBar);
    edtDate2->setObjectName(QStringLiteral("edtDate2"));
    for (QDateEdit* e : {edtDate1, edtDate2}) {
        e->setDisplayFormat(kShownDateFormat);
        e->setCalendarPopup(true);
        e->setAttribute(Qt::WA_InputMethodEnabled, false);
        e->installEventFilter(this);
    }
    btnOK = new QPushButton(QStringLiteral("確定(&O)"), DateBar);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    DateBar->addWidget(new QLabel(QStringLiteral(" 日期："), DateBar));
    DateBar->addWidget(edtDate1);
    DateBar->addWidget(new QLabel(QStringLiteral(" 到 "), DateBar));
    DateBar->addWidget(edtDate2);
    DateBar->addWidget(btnOK);
    addToolBar(Qt::TopToolBarArea, DateBar);
    connect(btnOK, &QPushButton::clicked, this, [this] {
        guarded([this] {
            if (checkDateRange(edtDate1, edtDate2, windowTitle()))
                RangeConfirmed();
        });
    });

    Chart1 = new PagedChart(surface());
    Chart1->setObjectName(QStringLiteral("Chart1"));
    Chart1->addSeries({QStringLiteral("現金"), Qt::blue});
    Chart1->addSeries({QStringLiteral("租金"), Qt::red});
    Chart1->set3D(true);
    auto* layout = new QVBoxLayout(surface());
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(Chart1);

    setCaption(Action2, QStringLiteral("上一頁(&F)"));
    setCaption(Action3, QStringLiteral("下一頁(&N)"));
    setCaption(Action4, QStringLiteral("更變期間(&G)"));
    setCaption(Action5, QStringLiteral("顯示數值(&S)"));
    Action6 = addBarAction(QStringLiteral("Action6"), QStringLiteral("2D/3D(&D)"), Qt::Key_F6,
                           [this] { Chart1->set3D(!Chart1->is3D()); });
    ActionPrint = addBarAction(
        QStringLiteral("ActionPrint"), QStringLiteral("列印(&P)…"), QKeySequence(Qt::CTRL | Qt::Key_P),
        [this] {
            previewChartPrint({Chart1}, {windowTitle(), printSubtitle(), Clock::now()}, this);
        },
        Action12_Close);

    setRange(Clock::today().addDays(-30), Clock::today());
    ChartGroupExpr = groupExpr(m_period, ChartDateField);
    resize(900, 600);
}

QString Tfm_BaseISChart::groupExpr(Period period, const QString& dateField)
{
    switch (period) {
    case Period::Monthly:
        return QStringLiteral("substr(%1, 1, 7)").arg(dateField);
    case Period::Yearly:
        return QStringLiteral("substr(%1, 1, 4)").arg(dateField);
    case Period::Range:
    case Period::Daily:
        break;
    }
    return QStringLiteral("substr(%1, 1, 10)").arg(dateField);
}

void Tfm_BaseISChart::setPeriod(Period period)
{
    periodButtons.value(int(period))->setChecked(true);
    applyPeriod(period);
}

void Tfm_BaseISChart::applyPeriod(Period period)
{
    m_period = period;
    ChartGroupExpr = groupExpr(period, ChartDateField);
    DateBar->setVisible(period == Period::Range);
    PeriodChanged();
}

QString Tfm_BaseISChart::printSubtitle() const
{
    QString text = QStringLiteral("分析期間：") + periodButtons.value(int(m_period))->text();
    if (m_period == Period::Range)
        text += QStringLiteral("（%1 到 %2）")
                    .arg(fromDate().toString(kShownDateFormat), toDate().toString(kShownDateFormat));
    const QString span = Chart1->shownSpan();
    return span.isEmpty() ? text : text + QStringLiteral("，圖中 ") + span;
}

QDate Tfm_BaseISChart::fromDate() const
{
    return edtDate1->date();
}
QDate Tfm_BaseISChart::toDate() const
{
    return edtDate2->date();
}

void Tfm_BaseISChart::setRange(const QDate& from, const QDate& to)
{
    edtDate1->setDate(from);
    edtDate2->setDate(to);
}

// F4 is the window's "更變期間", also while a date box has the focus (it would open its calendar).
bool Tfm_BaseISChart::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == edtDate1 || watched == edtDate2) && event->type() == QEvent::ShortcutOverride &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_F4) {
        event->ignore();
        return true;
    }
    return Tfm_BaseIS::eventFilter(watched, event);
}

void Tfm_BaseISChart::showEvent(QShowEvent* event)
{
    Tfm_BaseIS::showEvent(event);
    // The bar's letter check counts the bar's old buttons until they are gone, the old "H&ome"
    // among them: "確定(&O)" takes its letter again, no button of the window showing O.
    btnOK->setShortcut(QKeySequence::mnemonic(btnOK->text()));
}

void Tfm_BaseISChart::Action2Execute()
{
    Chart1->priorPage();
}
void Tfm_BaseISChart::Action3Execute()
{
    Chart1->nextPage();
}
void Tfm_BaseISChart::Action4Execute()
{
    setPeriod(Period((int(m_period) + 1) % 4));
}
void Tfm_BaseISChart::Action5Execute()
{
    Chart1->toggleValueLabels();
}
