// "員工業績期間分析圖": one employee's cash and account changes over time, per day, month or
// year, or per day of a range, on the chart window base.
#pragma once

#include "framework/Ufm_BaseISChart.h"

class TF35_1WorkChart : public Tfm_BaseISChart {
    Q_OBJECT
public:
    explicit TF35_1WorkChart(QWidget* owner = nullptr);

    // The employee whose totals are drawn (kept in ChartKey); draws them at once.
    void SetWorker(const QString& code);

protected:
    void PeriodChanged() override { draw(); }
    void RangeConfirmed() override { draw(); }
    QString printSubtitle() const override;

private:
    void draw();
};

extern TF35_1WorkChart* F35_1WorkChart;
