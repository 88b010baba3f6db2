// The base of chart windows of money or counts over time: the analysis period
// "分析期間" (a date range, or every day, month or year) with the grouping expression it
// gives for a date column, the date range bar, and the chart with its paging, value
// labels and 2D/3D actions.
#pragma once

#include "framework/Ufm_BaseIS.h"

class PagedChart;
class QButtonGroup;
class QDateEdit;
class QGroupBox;
class QPushButton;
class QRadioButton;
class QToolBar;

class Tfm_BaseISChart : public Tfm_BaseIS {
    Q_OBJECT
public:
    enum class Period { Range, Daily, Monthly, Yearly };

    explicit Tfm_BaseISChart(QWidget* owner = nullptr);

    // The grouping of the date column: its value, as text, is the point's key and sorts in time
    // order ("2004-03-05", "2004-03", "2004"). Built from fixed pieces only.
    static QString groupExpr(Period period, const QString& dateField);

    // The date column the grouping is built on ("RDate" unless a window sets another), a key
    // value for the window (the employee chart keeps its employee code here), and the current
    // grouping expression, rebuilt whenever the period changes.
    QString ChartDateField = QStringLiteral("RDate");
    QString ChartKey;
    QString ChartGroupExpr;

    Period period() const { return m_period; }
    // Applies the period as a click on its button does.
    void setPeriod(Period period);
    QDate fromDate() const;
    QDate toDate() const;
    void setRange(const QDate& from, const QDate& to);

    QGroupBox* RadioGroup1 = nullptr; // "分析期間"
    QList<QRadioButton*> periodButtons;
    QToolBar* DateBar = nullptr; // "日期輸入工具列"
    QDateEdit* edtDate1 = nullptr;
    QDateEdit* edtDate2 = nullptr;
    QPushButton* btnOK = nullptr;
    PagedChart* Chart1 = nullptr;
    QAction* Action6 = nullptr;
    QAction* ActionPrint = nullptr; // "列印(&P)…": the chart as drawn

protected:
    // The line under the printout's title: the period and the points shown; windows add their key.
    virtual QString printSubtitle() const;
    // After the period changed (the expression and the bar are already set): rerun the query.
    virtual void PeriodChanged() {}
    // "確定(&O)" of the date range bar.
    virtual void RangeConfirmed() {}

    void Action2Execute() override;
    void Action3Execute() override;
    void Action4Execute() override;
    void Action5Execute() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void applyPeriod(Period period);

    QButtonGroup* m_periods = nullptr;
    Period m_period = Period::Range;
};
