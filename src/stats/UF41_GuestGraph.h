// "客戶資料分析": every customer in a list and, for the customer under the cursor, three pies of
// the classes of the books the customer rented, at three levels of the class tree; F2 opens the
// customer's period analysis.
#pragma once

#include "framework/Ufm_BaseISNAVGrid.h"

class Dataset;
class QChartView;
class QTimer;

class TF41_GuestGraph : public Tfm_BaseISNAVGrid {
    Q_OBJECT
public:
    explicit TF41_GuestGraph(QWidget* owner = nullptr);
    ~TF41_GuestGraph() override;

    // Puts the list on the customer and opens the customer's period analysis.
    void SetCustomer(const QString& code, const QString& name);
    // The class levels of the three pies, in digits of the class number.
    static constexpr int kLevels[3] = {1, 3, 5};

    Dataset* qryMain = nullptr;
    QChartView* chtGraph[3] = {}; // "書本類別圖", "喜好分類", "喜好分類2"
    QTimer* tmrTurn = nullptr;
    QAction* ActionPrintChart = nullptr; // "列印圖表…": the three pies as drawn
    qreal angle() const { return m_angle; }

protected:
    void Action2Execute() override;

private:
    void drawPies();
    void openPeriod(const QString& code, const QString& name);

    qreal m_angle = 0;
};

extern TF41_GuestGraph* F41_GuestGraph;
