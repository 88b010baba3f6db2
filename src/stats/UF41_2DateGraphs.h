// The period analysis of one customer: loans and spending day by day, two line charts
// paged together.
#pragma once

#include "framework/Ufm_BaseIS.h"

class PagedChart;
class QLabel;

class TF41_2DateGraphs : public Tfm_BaseIS {
    Q_OBJECT
public:
    explicit TF41_2DateGraphs(QWidget* owner = nullptr);

    // Puts the customer's name in the header and draws the customer's days.
    void SetCustomer(const QString& code, const QString& name);
    QString customerCode() const { return m_code; }

    enum LoanSeries { Overdue, Loans, InStore };
    enum CostSeries { Cash, Pieces };

    QLabel* labName = nullptr;
    PagedChart* chtLoans = nullptr; // "每日租借本數"
    PagedChart* chtCost = nullptr;  // "每日花費"
    QAction* ActionPrint = nullptr; // "列印…" (Ctrl+P): both charts as drawn

protected:
    void Action2Execute() override;
    void Action3Execute() override;

private:
    QString m_code;
};

extern TF41_2DateGraphs* F41_2DateGraphs;
