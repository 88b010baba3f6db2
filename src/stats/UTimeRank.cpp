// The period ranking window.
#include "stats/UTimeRank.h"

#include "core/UCustomDB.h"
#include "db/Clock.h"
#include "db/Dataset.h"
#include "framework/DBGrid.h"
#include "framework/DateRange.h"
#include "framework/ListOutput.h"
#include "framework/ShopApplication.h"
#include "framework/WorkProgress.h"

#include <QAction>
#include <QButtonGroup>
#include "framework/DateBox.h"
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

TTimeRank* TimeRank1 = nullptr;

namespace {

const char* const kValues = "values";

QStringList valuesOf(const QPushButton* b)
{
    return b->property(kValues).toStringList();
}

} // namespace

TTimeRank::TTimeRank(QWidget* owner) : Tfm_Base(owner)
{
    setObjectName(QStringLiteral("TimeRank"));
    setWindowTitle(QStringLiteral("期間排行榜"));

    auto* body = new QWidget(this);
    body->setObjectName(QStringLiteral("body"));
    setCentralWidget(body);
    auto* outer = new QVBoxLayout(body);
    outer->setContentsMargins(4, 4, 4, 4);
    buildTop(body);

    auto* middle = new QHBoxLayout;
    outer->addLayout(middle, 1);
    qryRank = new Dataset(db(), this);
    qryRank->setObjectName(QStringLiteral("qryRank"));
    qryRank->addCalcField(QStringLiteral("Guest_Age_View"));
    qryRank->addCalcField(QStringLiteral("Rank_0")); // the rank column left of the class
    qryRank->onCalcField = [this](const Dataset& d, int recNo, const QString& field) -> QVariant {
        if (field.compare(QStringLiteral("Rank_0"), Qt::CaseInsensitive) == 0)
            return d.valueAt(recNo, d.fieldIndex(QStringLiteral("Rank_1")));
        if (!m_used.byAge)
            return QString();
        return TimeRank::ageLabel(d.valueAt(recNo, d.fieldIndex(QStringLiteral("Guest_Age"))), m_used.ageWidth);
    };
    dxDBGrid1 = new DBGrid(body);
    dxDBGrid1->setObjectName(QStringLiteral("dxDBGrid1"));
    dxDBGrid1->setEditable(false).setRowSelect(true);
    dxDBGrid1->addColumn(QStringLiteral("Guest_Age_View"), QStringLiteral("年齡層"));
    dxDBGrid1->addColumn(QStringLiteral("Rank_0"), QStringLiteral("排名")).number();
    dxDBGrid1->addColumn(QStringLiteral("Class_Name"), QStringLiteral("分類名稱"));
    dxDBGrid1->addColumn(QStringLiteral("Rank_1"), QStringLiteral("排名")).number();
    dxDBGrid1->addColumn(QStringLiteral("Book_Name"), QStringLiteral("書名"));
    dxDBGrid1->addColumn(QStringLiteral("Book_Vol"), QStringLiteral("集數"));
    dxDBGrid1->addColumn(QStringLiteral("Book_Code"), QStringLiteral("書本條碼"));
    dxDBGrid1->addColumn(QStringLiteral("Book_Over_18"), QStringLiteral("18禁")).check();
    dxDBGrid1->addColumn(QStringLiteral("Count"), QStringLiteral("次數")).number();
    dxDBGrid1->hideColumns({QStringLiteral("Guest_Age"), QStringLiteral("Guest_Age_View"), QStringLiteral("Rank_0")});
    dxDBGrid1->setDataset(qryRank);
    auto* list = new QVBoxLayout;
    list->addWidget(dxDBGrid1, 1);
    labTies = new QLabel(body);
    labTies->setObjectName(QStringLiteral("labTies"));
    labTies->setWordWrap(true);
    labTies->setStyleSheet(QStringLiteral("color: #A03000;"));
    labTies->hide();
    list->addWidget(labTies);
    middle->addLayout(list, 1);

    auto* column = new QVBoxLayout;
    middle->addLayout(column);
    btnClass = optionButton(QStringLiteral("btnClass"), {QStringLiteral("書本分類"), QStringLiteral("書本不分類")});
    btnAdult = optionButton(QStringLiteral("btnAdult"), {QStringLiteral("不含十八禁"), QStringLiteral("含十八禁")});
    btnVol = optionButton(QStringLiteral("btnVol"), {QStringLiteral("集數分開"), QStringLiteral("集數不分開")});
    btnAge = optionButton(QStringLiteral("btnAge"), {QStringLiteral("年齡不分開"), QStringLiteral("年齡分開")});
    btnSex = optionButton(QStringLiteral("btnSex"), {QStringLiteral("性別不分開"), QStringLiteral("性別限男性"),
                                                     QStringLiteral("性別限女性"), QStringLiteral("性別未輸入")});
    btnTop = optionButton(QStringLiteral("btnTop"),
                          {QStringLiteral("取前十名"), QStringLiteral("取前二十名"), QStringLiteral("取前五十名")});
    btnFind = new QPushButton(QStringLiteral("開始尋找　"), body);
    btnFind->setObjectName(QStringLiteral("btnFind"));
    connect(btnFind, &QPushButton::clicked, this, [this] { guarded([this] { Search(); }); });
    btnInStore = optionButton(QStringLiteral("btnInStore"),
                              {QStringLiteral("包含內閱"), QStringLiteral("只含內閱"), QStringLiteral("不含內閱")});
    // The list prints and exports as every list does.
    btnPrint = new QPushButton(QStringLiteral("列印(&P)…"), body);
    btnPrint->setObjectName(QStringLiteral("btnPrint"));
    btnExport = new QPushButton(QStringLiteral("匯出 CSV…"), body);
    btnExport->setObjectName(QStringLiteral("btnExport"));
    btnClose = new QPushButton(QStringLiteral("關閉(F12)"), body);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    connect(btnClose, &QPushButton::clicked, this, [this] { exitWindow(); });
    for (QPushButton* b :
         {btnClass, btnAdult, btnVol, btnAge, btnSex, btnTop, btnFind, btnInStore, btnPrint, btnExport, btnClose}) {
        b->setMinimumHeight(34);
        column->addWidget(b);
    }
    column->addStretch();
    createAction(QStringLiteral("Action12_Close"), QStringLiteral("關閉(F12)"), Qt::Key_F12, [this] { exitWindow(); });
    QAction* print = createAction(
        QStringLiteral("ActionPrint"), QStringLiteral("列印(&P)…"), QKeySequence(Qt::CTRL | Qt::Key_P), [this] {
            printList(*dxDBGrid1, windowTitle(),
                      QStringLiteral("日期範圍：%1 到 %2")
                          .arg(m_usedFrom.toString(kShownDateFormat), m_usedTo.toString(kShownDateFormat)),
                      this);
        });
    connect(btnPrint, &QPushButton::clicked, print, &QAction::trigger);
    connect(btnExport, &QPushButton::clicked, this,
            [this] { guarded([this] { exportListCsv(*dxDBGrid1, windowTitle(), this); }); });

    resize(1000, 640);
}

void TTimeRank::buildTop(QWidget* parent)
{
    auto* top = new QHBoxLayout;
    static_cast<QVBoxLayout*>(parent->layout())->addLayout(top);
    edtDate1 = new DateBox(QStringLiteral("開始日期"), parent);
    edtDate1->setObjectName(QStringLiteral("edtDate1"));
    edtDate2 = new DateBox(QStringLiteral("結束日期"), parent);
    edtDate2->setObjectName(QStringLiteral("edtDate2"));
    top->addWidget(new QLabel(QStringLiteral("日期範圍："), parent));
    top->addWidget(edtDate1);
    top->addWidget(new QLabel(QStringLiteral("到"), parent));
    top->addWidget(edtDate2);
    for (QDateEdit* e : {edtDate1, edtDate2}) {
        e->setDisplayFormat(kShownDateFormat);
        e->setCalendarPopup(true);
        connect(e, &QDateEdit::dateChanged, this, [this] { changed(); });
    }

    auto* periods = new QGroupBox(parent);
    auto* prow = new QHBoxLayout(periods);
    m_periods = new QButtonGroup(this);
    const QStringList names = {QStringLiteral("年"), QStringLiteral("季"), QStringLiteral("月"), QStringLiteral("週"),
                               QStringLiteral("日")};
    const QStringList objects = {QStringLiteral("rdoYear"), QStringLiteral("rdoQuarter"), QStringLiteral("rdoMonth"),
                                 QStringLiteral("rdoWeek"), QStringLiteral("rdoDay")};
    for (int i = 0; i < names.size(); ++i) {
        auto* b = new QRadioButton(names[i], periods);
        b->setObjectName(objects[i]);
        m_periods->addButton(b, i);
        periodButtons << b;
        prow->addWidget(b);
    }
    periodButtons[int(TimeRank::Period::Month)]->setChecked(true);
    top->addWidget(periods);

    auto* which = new QGroupBox(parent);
    auto* wrow = new QHBoxLayout(which);
    rdoThis = new QRadioButton(QStringLiteral("本次"), which);
    rdoThis->setObjectName(QStringLiteral("rdoThis"));
    rdoLast = new QRadioButton(QStringLiteral("上次"), which);
    rdoLast->setObjectName(QStringLiteral("rdoLast"));
    rdoThis->setChecked(true);
    wrow->addWidget(rdoThis);
    wrow->addWidget(rdoLast);
    top->addWidget(which);

    grpAge = new QGroupBox(QStringLiteral("年齡"), parent);
    grpAge->setObjectName(QStringLiteral("grpAge"));
    auto* arow = new QHBoxLayout(grpAge);
    m_ages = new QButtonGroup(this);
    for (int w : {2, 5, 10}) {
        auto* b = new QRadioButton(QString::number(w), grpAge);
        b->setObjectName(QStringLiteral("rdoAge%1").arg(w));
        m_ages->addButton(b, w);
        ageButtons << b;
        arow->addWidget(b);
    }
    ageButtons[1]->setChecked(true);
    top->addWidget(grpAge);
    top->addStretch();

    auto refill = [this] { guarded([this] { FillDates(); }); };
    connect(m_periods, &QButtonGroup::idClicked, this, refill);
    connect(rdoThis, &QRadioButton::clicked, this, refill);
    connect(rdoLast, &QRadioButton::clicked, this, refill);
    connect(m_ages, &QButtonGroup::idClicked, this, refill);
}

QPushButton* TTimeRank::optionButton(const QString& name, const QStringList& values)
{
    auto* b = new QPushButton(values.first(), centralWidget());
    b->setObjectName(name);
    b->setProperty(kValues, values);
    connect(b, &QPushButton::clicked, this, [this, b] { cycle(b); });
    return b;
}

int TTimeRank::optionIndex(QPushButton* button) const
{
    return int(std::max<qsizetype>(0, valuesOf(button).indexOf(button->text())));
}

void TTimeRank::cycle(QPushButton* button)
{
    const QStringList values = valuesOf(button);
    button->setText(values.value((optionIndex(button) + 1) % values.size()));
    if (button == btnAge)
        grpAge->setVisible(optionIndex(btnAge) == 1);
    changed();
}

void TTimeRank::changed()
{
    btnFind->setEnabled(true);
}

void TTimeRank::resetOptions()
{
    for (QPushButton* b : {btnClass, btnAdult, btnVol, btnAge, btnSex, btnTop, btnInStore})
        b->setText(valuesOf(b).first());
    grpAge->hide();
}

void TTimeRank::showEvent(QShowEvent* event)
{
    Tfm_Base::showEvent(event);
    if (event->spontaneous())
        return;
    resetOptions();
    guarded([this] { FillDates(); });
    btnFind->setEnabled(true);
}

void TTimeRank::FillDates()
{
    const auto period = TimeRank::Period(std::max(0, m_periods->checkedId()));
    const auto [from, to] = TimeRank::periodDates(period, rdoLast->isChecked(), Clock::today());
    edtDate1->setDate(from);
    edtDate2->setDate(to);
    changed();
}

TimeRank::Options TTimeRank::options() const
{
    TimeRank::Options o;
    auto at = [this](QPushButton* b) { return optionIndex(b); };
    o.byClass = at(btnClass) == 0;
    o.withAdult = at(btnAdult) == 1;
    o.volumesApart = at(btnVol) == 0;
    o.byAge = at(btnAge) == 1;
    o.sex = TimeRank::Sex(at(btnSex));
    o.inStore = TimeRank::InStore(at(btnInStore));
    o.limit = QList<int>{10, 20, 50}.value(at(btnTop), 10);
    o.ageWidth = std::max(2, m_ages->checkedId());
    return o;
}

void TTimeRank::Search()
{
    if (!checkDateRange(edtDate1, edtDate2, windowTitle()))
        return;
    const TimeRank::Options o = options();
    std::vector<QVector<QVariant>> rows;
    std::vector<TimeRank::Tie> ties;
    const WorkProgress progress(edtDate1->date().daysTo(edtDate2->date()) > 366); // a year takes a second
    for (const TimeRank::Row& r : TimeRank::run(db(), o, edtDate1->date(), edtDate2->date(), &m_reads, &ties))
        rows.push_back({r.className, r.code, r.bookName, r.vol, r.over18, r.band, r.count, r.rank});
    qryRank->setRows({QStringLiteral("Class_Name"), QStringLiteral("Book_Code"), QStringLiteral("Book_Name"),
                      QStringLiteral("Book_Vol"), QStringLiteral("Book_Over_18"), QStringLiteral("Guest_Age"),
                      QStringLiteral("Count"), QStringLiteral("Rank_1")},
                     {FieldKind::Text, FieldKind::Text, FieldKind::Text, FieldKind::Text, FieldKind::Boolean,
                      FieldKind::Integer, FieldKind::Integer, FieldKind::Integer},
                     std::move(rows));
    m_used = o;
    m_usedFrom = edtDate1->date();
    m_usedTo = edtDate2->date();
    qryRank->open();

    dxDBGrid1->column(QStringLiteral("Guest_Age_View"))->visible(o.byAge);
    dxDBGrid1->column(QStringLiteral("Rank_0"))->visible(!o.byClass);
    dxDBGrid1->column(QStringLiteral("Rank_1"))->visible(o.byClass);
    dxDBGrid1->column(QStringLiteral("Book_Vol"))->visible(o.volumesApart);
    dxDBGrid1->column(QStringLiteral("Book_Code"))->visible(o.volumesApart);
    // The cut leaves out rows as many as it must: say so where the last rank shown is shared.
    // With many rank groups (classes by age bands) the first three are named and the rest counted;
    // the tip of the line names them all.
    QStringList said;
    for (const TimeRank::Tie& t : ties)
        said << TimeRank::tieText(t);
    QString line = QStringList(said.mid(0, 3)).join(QStringLiteral("；"));
    if (said.size() > 3)
        line += QStringLiteral("；另有 %1 組同分未列出").arg(said.size() - 3);
    labTies->setText(line);
    labTies->setToolTip(said.size() > 3 ? QStringList(said.mid(0, 40)).join(QLatin1Char('\n')) +
                                              (said.size() > 40 ? QStringLiteral("\n…") : QString())
                                        : QString());
    labTies->setVisible(!said.isEmpty());
    btnFind->setEnabled(false);
}
