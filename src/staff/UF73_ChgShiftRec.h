// The shift record listing "員工交班記錄": every hand-over in a banded read-only grid,
// with the employees' names and the cash count total, opened on the newest record.
#pragma once

#include "framework/Ufm_BaseISNAVGrid.h"

#include <QColor>

class TF73_ChgShiftRec : public Tfm_BaseISNAVGrid {
    Q_OBJECT
public:
    explicit TF73_ChgShiftRec(QWidget* owner = nullptr);

    Dataset* qryMain = nullptr;

    // The text colour of a cell that shows "0", and the backgrounds of the name and count columns.
    static QColor faintColour();
    static QColor nameBackground();
    static QColor countBackground();
};

extern TF73_ChgShiftRec* F73_ChgShiftRec;
