// The shift record listing "員工交班記錄": every hand-over in a banded read-only grid,
// with the employees' names, the cash count total, the cash the drawer should have held and
// the difference, opened on the newest record; F6 shows only the shifts that did not add up.
#pragma once

#include "framework/Ufm_BaseISNAVGrid.h"

#include <QColor>

class TF73_ChgShiftRec : public Tfm_BaseISNAVGrid {
    Q_OBJECT
public:
    explicit TF73_ChgShiftRec(QWidget* owner = nullptr);

    Dataset* qryMain = nullptr;
    QAction* ActionMismatch = nullptr; // "只看不符(&U)" (F6), checked: only the shifts whose count differs

    // Lists every record, or only the shifts whose count differed from the expected cash.
    void showMismatchOnly(bool only);

    // The text colour of a cell that shows "0", and the backgrounds of the name and count columns.
    static QColor faintColour();
    static QColor nameBackground();
    static QColor countBackground();

private:
    void fitColumns();
};

extern TF73_ChgShiftRec* F73_ChgShiftRec;
