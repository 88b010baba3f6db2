// The reservation list "預約系統": reservations filtered by customer, show state and
// lending time, ticked fulfilled in place; the place a customer is chosen for new
// reservations and from where the new-reservation and delete windows are opened.
#pragma once

#include "framework/Ufm_BaseISNAVGrid.h"
#include "reservations/Reservations.h"

class QComboBox;
class QLineEdit;
class QPushButton;

class TSubbook_ListSB : public Tfm_BaseISNAVGrid {
    Q_OBJECT
public:
    explicit TSubbook_ListSB(QWidget* owner = nullptr);

    // Finds the customer of the customer text and lists the reservations the filter asks for.
    void RefreshList();
    // The customer new reservations are written for; empty while none was found.
    const Reservations::Customer& chosenCustomer() const { return m_customer; }
    // False while the new-reservation or delete window is open.
    bool isUsable() const { return !m_childOpen; }

    Dataset* qrySubBook = nullptr;
    QLineEdit* edtGuest = nullptr;
    QPushButton* btnFind = nullptr;
    QComboBox* cboShow = nullptr;
    QComboBox* cboTime = nullptr;

protected:
    void Action2Execute() override;
    void Action3Execute() override;
    void FormClose(CloseAction& action) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildFilterBar();
    void buildList();
    void apply(const Reservations::ListFilter& filter);
    void setChildOpen(bool open);
    void updateActions();

    Reservations::Customer m_customer;
    Reservations::ListFilter m_filter;
    bool m_childOpen = false;
};

extern TSubbook_ListSB* Subbook_ListSB;
