// "員工業績統計": every employee's journal totals for a range of days, listed in a grid and
// drawn as a bar, pie or horizontal bar chart; opens one employee's period chart.
#pragma once

#include "framework/Ufm_BaseIS.h"

#include <QDate>

class Dataset;
class DBGrid;
class QChartView;
class QDateEdit;
class QPushButton;
class QStackedWidget;
class QTimer;

class TF35_WorkFeat : public Tfm_BaseIS {
    Q_OBJECT
public:
    explicit TF35_WorkFeat(QWidget* owner = nullptr);

    // "確定(&O)": lists the range and redraws the charts.
    void Search();
    // The pie's start angle: it turns by one degree every 100 ms while shown.
    qreal pieAngle() const { return m_angle; }

    QDateEdit* edtDate1 = nullptr;
    QDateEdit* edtDate2 = nullptr;
    QPushButton* btnOK = nullptr;
    Dataset* qryWork = nullptr;
    DBGrid* dxDBGrid1 = nullptr;
    QStackedWidget* Charts = nullptr;
    QChartView* chtBar = nullptr;
    QChartView* chtPie = nullptr;
    QChartView* chtHBar = nullptr;
    QTimer* tmrPie = nullptr;
    QAction* Action6 = nullptr;
    QAction* ActionPrint = nullptr;      // "列印(&P)…" of the list
    QAction* ActionExportCsv = nullptr;  // "匯出 CSV…"
    QAction* ActionPrintChart = nullptr; // "列印圖表…": the chart shown

protected:
    void Action2Execute() override;
    void Action3Execute() override;
    void Action4Execute() override;

private:
    void showChart(QChartView* chart);
    void draw();
    void openPeriodChart();
    QString rangeText() const; // the dates of the list shown

    qreal m_angle = 15;
    QDate m_from, m_to;
};

extern TF35_WorkFeat* F35_WorkFeat;
