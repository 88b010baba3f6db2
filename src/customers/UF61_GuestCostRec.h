// The money journal listing "客戶交易明細": every journal row, or those of one day,
// with the customer's and the employee's names. Closing only hides it, so it keeps
// its listing for the next opening.
#pragma once

#include "customers/MoneyJournal.h"
#include "db/Dataset.h" // Ufm_BaseISNAV.h needs the whole class
#include "framework/Ufm_BaseISNAVGrid.h"

class QComboBox;

class TF61_GuestCostRec : public Tfm_BaseISNAVGrid {
    Q_OBJECT
public:
    explicit TF61_GuestCostRec(QWidget* owner = nullptr);

    // The window, created hidden (listing every row, on the newest) when it does not exist.
    static TF61_GuestCostRec* ensure(QWidget* owner);

    // Lists the journal rows of the day, oldest first (every row for an invalid date);
    // true when any row came back.
    bool ShowDay(const QDate& day);

    Dataset* qryGuestCost = nullptr;
    // "全部櫃台", then each counter: which counter's rows are listed.
    QComboBox* cboCounter = nullptr;

protected:
    void FormClose(CloseAction& action) override { action = CloseAction::Hide; }
    // Hidden, it lets go of its rows (the view of two million rows alone holds megabytes) and
    // keeps the day and the row it was on; shown again, it lists them as they are now.
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    MoneyJournal::NameCache m_guests, m_workers;
    QDate m_day;
    int m_keptRecNo = 0;
};

extern TF61_GuestCostRec* F61_GuestCostRec;
