// The shift close "結帳交班": the cash count by denomination, the employee handing
// over and the one taking over with a password; "換班(&S)" writes the shift record,
// hands the desk over and shows the record.
#pragma once

#include "framework/Ufm_BaseIS.h"
#include "staff/ShiftClose.h"

#include <array>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;

class TF61_ChgShifts1 : public Tfm_BaseIS {
    Q_OBJECT
public:
    explicit TF61_ChgShifts1(QWidget* owner = nullptr);

    // The employee on duty: the desk's, or (without a desk) the one a starting desk would take.
    static ShiftClose::Duty currentDuty();

    // The seven cash boxes, 2000 down to 1.
    std::array<QLineEdit*, 7> edtCash{};
    QLabel* labTotal = nullptr;
    // What the drawer should hold: one label per line of the shift's cash, the expected sum
    // last, and the count's difference from it ("短少" or "溢收", red when not 0).
    std::vector<QLabel*> labCash;
    QLabel* labExpected = nullptr;
    QLabel* labDiff = nullptr;
    QLineEdit* edtWorkOver = nullptr;
    QLineEdit* edtWorkTake = nullptr;
    QLineEdit* edtPassword = nullptr;
    QPushButton* btnChange = nullptr;

    // "換班(&S)": the whole hand-over; false when it was refused (and said why).
    bool ChangeShift();

    // An amount as the shift windows and the sheet write every amount: "NT$1,500".
    static QString money(qint64 amount);

protected:
    void Action2Execute() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void leaveCash(int index);
    void leaveWorkOver();
    void leaveWorkTake();
    void leavePassword();
    void showTotal();
    void showCashFlow();
    // Selects the box's text, with the focus back in it when asked, after the current event.
    void selectBox(QLineEdit* box, bool refocus);

    QString m_dutyCode;
    QString m_acceptedOver; // a handing-over code the clerk already confirmed
    ShiftClose::CashFlow m_flow;
    bool m_pullingBack = false;
};

extern TF61_ChgShifts1* F61_ChgShifts1;
