// The turnover chart "營業額統計": the daily income records drawn as lines per day, per
// month or per year, ten points a page, newest page first.
#pragma once

#include "framework/Ufm_BaseISNAV.h"
#include "stats/Turnover.h"

class PagedChart;
class QButtonGroup;
class QGroupBox;
class QRadioButton;

class TF42_DayCostGraph : public Tfm_BaseISNAV {
    Q_OBJECT
public:
    explicit TF42_DayCostGraph(QWidget* owner = nullptr);

    // The series in their order.
    enum Series { Money, CostIn, CostOut, OverMoney, RealMoney };

    // Reads the points again with the grouping ("日期" applies it as clicked) and shows the newest page.
    void setGrouping(Turnover::Grouping grouping);
    Turnover::Grouping grouping() const { return m_grouping; }

    QGroupBox* RadioGroup1 = nullptr; // "日期"
    QList<QRadioButton*> dateButtons;
    PagedChart* DBChart1 = nullptr;
    QAction* ActionPrint = nullptr; // "列印(&P)…": the chart as drawn

protected:
    void Action2Execute() override;
    void Action3Execute() override;
    void Action4Execute() override;
    void Action5Execute() override;
    void ActionMenuExecute() override;

private:
    QButtonGroup* m_group = nullptr;
    Turnover::Grouping m_grouping = Turnover::Grouping::Day;
};

extern TF42_DayCostGraph* F42_DayCostGraph;
