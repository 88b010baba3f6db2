// The unreturned-book search "未還書查詢": every open rental grouped by customer, with
// the book, the dates and the customer's contact data, narrowed by one field or to
// the overdue ones.
#pragma once

#include "customers/UnreturnedSearch.h"
#include "db/Dataset.h" // Ufm_BaseISNAV.h needs the whole class
#include "framework/Ufm_BaseISNAVGrid.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

class TF22_FindRBook : public Tfm_BaseISNAVGrid {
    Q_OBJECT
public:
    explicit TF22_FindRBook(QWidget* owner = nullptr);

    // The search of the bar ("OK", Enter in the value box, a click on "只顯示逾期").
    void RunSearch();
    UnreturnedSearch::Field chosenField() const;

    Dataset* qryRBook = nullptr;
    QComboBox* dxImageEdit1 = nullptr;
    QLineEdit* dxEdit1 = nullptr;
    QPushButton* btnEntScan = nullptr;
    QCheckBox* chkRBook = nullptr;
    QCheckBox* chkClose = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildSearchBar();
    void buildList();
    void runQuery(const UnreturnedSearch::Query& query);
};

extern TF22_FindRBook* F22_FindRBook;
