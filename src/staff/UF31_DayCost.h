// The daily income listing "每日收入明細": one DayCost row per day in bands, the
// recomputation of a day or a month, and the day's money journal.
#pragma once

#include "db/Dataset.h" // Ufm_BaseISNAV.h needs the whole class
#include "framework/FormPrint.h"
#include "framework/Ufm_BaseISNAVGrid.h"

class TF31_DayCost : public Tfm_BaseISNAVGrid {
    Q_OBJECT
public:
    explicit TF31_DayCost(QWidget* owner = nullptr);

    // Below this width the columns keep their own widths and the grid scrolls sideways.
    static constexpr int kStretchWidth = 700;

    Dataset* qryMain = nullptr;
    // "列印此日(&Y)" (F6): the current row's day on one sheet, apart from the list's own printout.
    QAction* ActionPrintDay = nullptr;

    // The current row's day laid out for paper: its heading and its figures by group.
    PrintHeading dayHeading() const;
    QList<FormSection> daySections() const;

protected:
    void Action2Execute() override;    // recompute the current row's day
    void Action3Execute() override;    // recompute the current row's month
    void Action4Execute() override;    // the current row's day in the money journal
    void ActionMenuExecute() override; // the newest day
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QDate currentDay() const;
    bool m_shownOnce = false;
};

extern TF31_DayCost* F31_DayCost;
