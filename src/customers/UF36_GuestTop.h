// The customer spending ranking "客戶花費統計": customers ranked over a period by one
// of five measures, optionally narrowed by a search on one customer field.
#pragma once

#include "customers/SpendingRanking.h"
#include "db/Dataset.h" // Ufm_BaseISNAV.h needs the whole class
#include "framework/Ufm_BaseISNAVGrid.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

class TF36_GuestTop : public Tfm_BaseISNAVGrid {
    Q_OBJECT
public:
    explicit TF36_GuestTop(QWidget* owner = nullptr);

    // Ranks by the chosen measure over the two dates ("OK", Enter released in the value box,
    // and every change of a date or of the measure).
    void RunRanking();
    SpendingRanking::Measure chosenMeasure() const;
    SpendingRanking::Field chosenField() const;

    Dataset* qryTop = nullptr;
    QDateEdit* dxDateEdit1 = nullptr;
    QDateEdit* dxDateEdit2 = nullptr;
    QComboBox* dxImageEdit1 = nullptr;
    QComboBox* dxImageEdit2 = nullptr;
    QLineEdit* dxEdit1 = nullptr;
    QPushButton* btnEntScan = nullptr;
    QCheckBox* chkClose = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildBar();
    void buildList();
};

extern TF36_GuestTop* F36_GuestTop;
