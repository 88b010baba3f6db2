// The price-tier window "書本租金設定": for a class and a band of list prices, the five
// prices its books should carry, and the two commands that re-price the books by them.
#pragma once

#include "catalogue/URuleGrid.h"

class TF81_SetBookCost : public TRuleGrid {
    Q_OBJECT
public:
    explicit TF81_SetBookCost(QWidget* owner = nullptr);

    QAction* ActionSingle = nullptr; // "單項調價(&S)"
    QAction* ActionAll = nullptr;    // "全面調價(&A)"

    // Re-prices by the current tier, or by all of them, after asking.
    void RepriceSingle();
    void RepriceAll();

protected:
    void applyPick(const ClassPick& pick) override;
    bool isFaulty(int recNo) const override;

private:
    void reprice(bool single);
};

extern TF81_SetBookCost* F81_SetBookCost;
