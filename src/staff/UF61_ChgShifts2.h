// The hand-over summary "交班表": one shift record with its cash count, the cash
// taken and the books, read-only; "確定(&O)" closes it.
#pragma once

#include "framework/FormPrint.h"
#include "framework/Ufm_Base.h"

#include <vector>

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
    // Who handed over to whom and the shift's period.
    QLabel* labWorkOver = nullptr;
    QLabel* labWorkTake = nullptr;
    QLabel* labStart = nullptr;
    QLabel* labEnd = nullptr;
    // The drawer: the shift's cash line by line, what it should hold, the count and the difference.
    std::vector<QLabel*> labCash;
    QLabel* labCount = nullptr;
    QLabel* labDiff = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnPrint = nullptr; // "列印(&P)": the summary on one sheet

    // The sheet: every group of the window and a line for each signature.
    QList<FormSection> sheet() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build();
    void showDrawer();
};

extern TF61_ChgShifts2* F61_ChgShifts2;
