// The loan-period window "書本可借天數設定": for a category and a band of the number of its
// books taken at once, how many days they may be kept. The desk reads these rules.
#pragma once

#include "catalogue/URuleGrid.h"

#include <QSet>

class TF82_BookRetDay : public TRuleGrid {
    Q_OBJECT
public:
    explicit TF82_BookRetDay(QWidget* owner = nullptr);

protected:
    void applyPick(const ClassPick& pick) override;
    bool isFaulty(int recNo) const override;

private:
    void findOverlaps();
    QSet<qint64> m_overlapping;
};

extern TF82_BookRetDay* F82_BookRetDay;
