// The per-book rental chart window.
#include "stats/UF11_2BookGraph.h"

#include "core/UCustomDB.h"
#include "db/Clock.h"
#include "framework/ChartPrint.h"
#include "framework/PagedChart.h"
#include "framework/ShopApplication.h"
#include "framework/WorkProgress.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

TF11_2BookGraph::TF11_2BookGraph(QWidget* owner, const QString& bookCode) : Tfm_BaseIS(owner), m_code(bookCode)
{
    setObjectName(QStringLiteral("F11_2BookGraph"));
    setWindowTitle(QStringLiteral("書本租借分析"));
    auto* layout = new QVBoxLayout(surface());
    layout->setContentsMargins(4, 4, 4, 4);
    auto* top = new QHBoxLayout;
    chkValue = new QCheckBox(QStringLiteral("顯示數值"), surface());
    chkValue->setObjectName(QStringLiteral("chkValue"));
    auto* group = new QGroupBox(QStringLiteral("分析期間"), surface());
    group->setObjectName(QStringLiteral("RadioGroup1"));
    auto* row = new QHBoxLayout(group);
    m_group = new QButtonGroup(this);
    const QStringList names = {QStringLiteral("每日"), QStringLiteral("每月"), QStringLiteral("每年")};
    for (int i = 0; i < names.size(); ++i) {
        auto* b = new QRadioButton(names[i], group);
        b->setObjectName(QStringLiteral("rdoPeriod%1").arg(i));
        m_group->addButton(b, i);
        periodButtons << b;
        row->addWidget(b);
    }
    // Which book the chart is of, or that it is of every book.
    labBook = new QLabel(surface());
    labBook->setObjectName(QStringLiteral("labBook"));
    QFont big = labBook->font();
    big.setPointSize(big.pointSize() + 4);
    big.setBold(true);
    labBook->setFont(big);
    if (m_code.isEmpty()) {
        labBook->setText(QStringLiteral("全部書本"));
    } else {
        const QVariant name = db().scalar(QStringLiteral("SELECT Name FROM BookDetail WHERE Code = :Code"),
                                          {{QStringLiteral("Code"), m_code}});
        labBook->setText(m_code + QStringLiteral("　") + name.toString());
    }
    top->addWidget(labBook);
    top->addWidget(chkValue);
    top->addWidget(group);
    top->addStretch();
    layout->addLayout(top);

    DBChart1 = new PagedChart(surface());
    DBChart1->setObjectName(QStringLiteral("DBChart1"));
    DBChart1->addSeries({QStringLiteral("內閱"), Qt::blue});
    DBChart1->addSeries({QStringLiteral("租書"), Qt::red});
    DBChart1->addSeries({QStringLiteral("逾期"), QColor(0x00, 0xA0, 0x00)});
    DBChart1->set3D(true);
    layout->addWidget(DBChart1, 1);

    connect(chkValue, &QCheckBox::toggled, this, [this](bool on) {
        for (int s = 0; s < DBChart1->seriesCount(); ++s)
            DBChart1->setValueLabels(s, on);
    });
    connect(m_group, &QButtonGroup::idClicked, this,
            [this](int id) { guarded([this, id] { setGrouping(BookRentals::Grouping(id)); }); });

    setCaption(Action2, QStringLiteral("上一頁(&P)"));
    setCaption(Action3, QStringLiteral("下一頁(&N)"));
    setCaption(Action4, QStringLiteral("更變期間(&G)"));
    setCaption(Action5, QStringLiteral("數值顯示(&S)"));
    setButtonVisible(ActionMenu, false);
    ActionMenu->setEnabled(false);
    // P is the previous page's letter here: the print has its Ctrl+P only.
    ActionPrint = addBarAction(
        QStringLiteral("ActionPrint"), QStringLiteral("列印…"), QKeySequence(Qt::CTRL | Qt::Key_P),
        [this] {
            QString subtitle =
                labBook->text() + QStringLiteral("　分析期間：") + periodButtons.value(int(m_grouping))->text();
            if (DBChart1->pointCount())
                subtitle += QStringLiteral("，圖中 ") + DBChart1->shownSpan();
            previewChartPrint({DBChart1}, {windowTitle(), subtitle, Clock::now()}, this);
        },
        Action12_Close);

    setGrouping(BookRentals::Grouping::Day);
    resize(900, 600);
}

void TF11_2BookGraph::ShowFor(QWidget* owner, const QString& bookCode)
{
    auto* w = new TF11_2BookGraph(owner, bookCode);
    centreOnScreen(w, owner);
    w->showModal();
}

void TF11_2BookGraph::setGrouping(BookRentals::Grouping grouping)
{
    m_grouping = grouping;
    periodButtons.value(int(grouping))->setChecked(true);
    QStringList labels;
    QVector<QVector<double>> values(3);
    const WorkProgress progress(m_code.isEmpty()); // every book's loans: a while on a large shop
    for (const BookRentals::Point& p : BookRentals::load(db(), m_code, grouping)) {
        labels << p.label;
        values[InStore] << p.inStore;
        values[Loans] << p.loans;
        values[Overdue] << p.overdue;
    }
    DBChart1->setPoints(labels, values);
}

void TF11_2BookGraph::Action2Execute()
{
    DBChart1->priorPage();
}
void TF11_2BookGraph::Action3Execute()
{
    DBChart1->nextPage();
}
void TF11_2BookGraph::Action4Execute()
{
    setGrouping(BookRentals::Grouping((int(m_grouping) + 1) % 3));
}
void TF11_2BookGraph::Action5Execute()
{
    chkValue->toggle();
}
