// The daily income listing.
#include "staff/UF31_DayCost.h"

#include "core/UCustomDB.h"
#include "customers/UF61_GuestCostRec.h"
#include "db/Clock.h"
#include "framework/DBGrid.h"
#include "framework/ShopApplication.h"
#include "staff/DailyIncome.h"

#include <QResizeEvent>
#include <QShowEvent>

TF31_DayCost* F31_DayCost = nullptr;

namespace {

const QColor kInfoTip(0xFF, 0xFF, 0xE1);
// A zero is drawn faint, so the days' real figures stand out.
const QColor kFaint(0xB9, 0xD1, 0xEA);

struct DayFigure {
    const char* field;
    const char* caption;
};
struct DayGroup {
    const char* title;
    std::initializer_list<DayFigure> figures;
};
// The day's sheet: the grid's bands, with the cash of the day in a box of its own.
const DayGroup kDayGroups[] = {
    {"當日收入",
     {{"money", "繳款"}, {"CostIn", "內閱"}, {"CostOut", "外借"}, {"money2", "物品"}, {"OverMoney", "逾期金"}}},
    {"租還書數量", {{"RetBook", "借書"}, {"BackBook", "還書"}, {"InBook", "店閱"}, {"GuestNum", "來客"}}},
    {"分類金額", {{"ComMon", "漫畫"}, {"FicMon", "小說"}, {"MegMon", "雜誌"}, {"OthMon", "其它"}}},
    {"當日現金", {{"realMoney", "現金收"}}},
};

} // namespace

TF31_DayCost::TF31_DayCost(QWidget* owner) : Tfm_BaseISNAVGrid(owner)
{
    setObjectName(QStringLiteral("F31_DayCost"));
    setWindowTitle(QStringLiteral("每日收入明細"));
    setCaption(Action2, QStringLiteral("重算此日(&I)"));
    setCaption(Action3, QStringLiteral("重算此月份(&M)"));
    setCaption(Action4, QStringLiteral("此日交易明細"));
    setButtonVisible(Action5, false);
    ActionPrintDay = addBarAction(
        QStringLiteral("ActionPrintDay"), QStringLiteral("列印此日(&Y)"), Qt::Key_F6,
        [this] {
            if (currentDay().isValid())
                previewFormPrint(daySections(), dayHeading(), this);
        },
        ActionPrint);

    qryMain = new Dataset(db(), this);
    qryMain->setObjectName(QStringLiteral("qryMain"));
    qryMain->setReadOnly(true);
    qryMain->setTable(QStringLiteral("DayCost"), QString(), QStringLiteral("DayDate, rowid"));
    qryMain->afterScroll = [this](Dataset& d) { ShowRecordStatus(d, 1); };

    DBGrid* g = dxDBGrid1;
    g->setEditable(false);
    g->setRowSelect(true);
    g->setFixedFirstBand(true);
    g->addColumn(QStringLiteral("DayDate"), QStringLiteral("日期")).date().band(QStringLiteral(" ")).tint(kInfoTip);
    const std::pair<const char*, const char*> bands[] = {
        {"money", "繳款"},       {"CostIn", "內閱"},  {"CostOut", "外借"},  {"money2", "物品"}, {"OverMoney", "逾期金"},
        {"realMoney", "現金收"}, {"RetBook", "借書"}, {"BackBook", "還書"}, {"InBook", "店閱"}, {"GuestNum", "來客"},
        {"ComMon", "漫畫"},      {"FicMon", "小說"},  {"MegMon", "雜誌"},   {"OthMon", "其它"}};
    for (int i = 0; i < int(std::size(bands)); ++i) {
        const QString band = i < 6    ? QStringLiteral("當日收入")
                             : i < 10 ? QStringLiteral("租還書數量")
                                      : QStringLiteral("分類金額");
        g->addColumn(QString::fromLatin1(bands[i].first), QString::fromUtf8(bands[i].second))
            .number()
            .band(band)
            .width(54);
    }
    g->addColumn(QStringLiteral("NO"), QStringLiteral("編號")).hide();
    g->onCellText([this](int recNo, const QString& field) {
        if (recNo < 1 || field.compare(QLatin1String("DayDate"), Qt::CaseInsensitive) == 0)
            return QColor();
        const QVariant v = qryMain->valueAt(recNo, qryMain->fieldIndex(field));
        return !v.isNull() && v.toDouble() == 0 ? kFaint : QColor();
    });
    setDataSource(qryMain);
    qryMain->open();
    resize(1060, 600);
}

QDate TF31_DayCost::currentDay() const
{
    return qryMain->recNo() > 0 ? qryMain->date(QStringLiteral("DayDate")) : QDate();
}

PrintHeading TF31_DayCost::dayHeading() const
{
    return {QStringLiteral("租書系統"),
            QStringLiteral("%1　%2").arg(windowTitle(), currentDay().toString(QStringLiteral("yyyy/MM/dd"))),
            Clock::now()};
}

QList<FormSection> TF31_DayCost::daySections() const
{
    QList<FormSection> out;
    for (const DayGroup& g : kDayGroups) {
        FormSection s{QString::fromUtf8(g.title), {}};
        for (const DayFigure& f : g.figures)
            s.rows.append({QString::fromUtf8(f.caption),
                           QString::number(qryMain->recNo() > 0 ? qryMain->number(QString::fromLatin1(f.field)) : 0)});
        out << s;
    }
    return out;
}

void TF31_DayCost::Action2Execute()
{
    const QDate day = currentDay();
    if (!day.isValid())
        return;
    DailyIncome::RecomputeDay(db(), day);
    qryMain->refresh(); // stays on the same day
}

void TF31_DayCost::Action3Execute()
{
    const QDate day = currentDay();
    if (!day.isValid())
        return;
    DailyIncome::RecomputeMonth(db(), day, [](int percent) { ShowProgress(quint8(percent)); });
    qryMain->refresh();
}

void TF31_DayCost::Action4Execute()
{
    const QDate day = currentDay();
    if (!day.isValid())
        return;
    TF61_GuestCostRec* journal = TF61_GuestCostRec::ensure(this);
    if (journal->ShowDay(day))
        bringToFront(journal);
    else
        MsgBox(QStringLiteral("無此日交易明細！"), QStringLiteral("空白！"), QStringLiteral("Waning"));
}

void TF31_DayCost::ActionMenuExecute()
{
    qryMain->last();
}

void TF31_DayCost::showEvent(QShowEvent* event)
{
    Tfm_BaseISNAVGrid::showEvent(event);
    if (event->spontaneous() || m_shownOnce)
        return;
    m_shownOnce = true;
    // Today's figures are recomputed before they are seen, not after.
    guarded([this] {
        DailyIncome::RecomputeDay(db(), Clock::today());
        qryMain->refresh();
        qryMain->last();
    });
}

void TF31_DayCost::resizeEvent(QResizeEvent* event)
{
    Tfm_BaseISNAVGrid::resizeEvent(event);
    dxDBGrid1->setFitWidth(event->size().width() >= kStretchWidth);
}
