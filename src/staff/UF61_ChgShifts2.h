// The hand-over summary "交班表": one shift record with its cash count, the cash
// taken and the books, read-only; "確定(&O)" closes it.
#pragma once

#include "framework/Ufm_Base.h"

class Dataset;
class QLabel;
class QPushButton;

class TF61_ChgShifts2 : public Tfm_Base {
    Q_OBJECT
public:
    // Shows the record with that NO, or the newest one for 0.
    explicit TF61_ChgShifts2(QWidget* owner = nullptr, qint64 no = 0);

    // Opens the window (or takes the open one) on the record and brings it to the front.
    static TF61_ChgShifts2* ShowRecord(QWidget* owner, qint64 no);
    void showRecord(qint64 no);

    Dataset* tabWorkClass = nullptr;
    QLabel* labTotal = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnPrint = nullptr; // "列印(&P)": the summary on one sheet

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build();
};

extern TF61_ChgShifts2* F61_ChgShifts2;
