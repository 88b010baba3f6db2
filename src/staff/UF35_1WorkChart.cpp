// The employee period chart. With "期間" it draws the days of the range bar; the other periods
// group the employee's whole journal.
#include "staff/UF35_1WorkChart.h"

#include "core/UCustomDB.h"
#include "framework/PagedChart.h"
#include "framework/WorkProgress.h"
#include "staff/WorkFeatRules.h"

TF35_1WorkChart* F35_1WorkChart = nullptr;

TF35_1WorkChart::TF35_1WorkChart(QWidget* owner) : Tfm_BaseISChart(owner)
{
    setObjectName(QStringLiteral("F35_1WorkChart"));
    setWindowTitle(QStringLiteral("員工業績期間分析圖"));
    ChartDateField = QStringLiteral("costDate");
    ChartGroupExpr = groupExpr(period(), ChartDateField);
}

void TF35_1WorkChart::SetWorker(const QString& code)
{
    ChartKey = code;
    const QVariant name = db().scalar(QStringLiteral("SELECT Name FROM Worker WHERE CODE = :Code"), {{"Code", code}});
    setPanelText(0, code + QStringLiteral("　") + name.toString());
    draw();
}

QString TF35_1WorkChart::printSubtitle() const
{
    return panelText(0) + QStringLiteral("　") + Tfm_BaseISChart::printSubtitle();
}

void TF35_1WorkChart::draw()
{
    const WorkProgress progress(period() != Period::Range); // the employee's whole journal
    const std::vector<WorkFeat::Point> points = period() == Period::Range
                                                    ? WorkFeat::byDay(db(), ChartKey, fromDate(), toDate())
                                                    : WorkFeat::byPeriod(db(), ChartKey, ChartGroupExpr);
    QStringList labels;
    QVector<QVector<double>> values(2);
    for (const WorkFeat::Point& p : points) {
        labels << periodLabel(p.key);
        values[0] << double(p.totCost);
        values[1] << double(p.totPiece);
    }
    Chart1->setPoints(labels, values);
}
