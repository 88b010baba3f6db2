// The new-reservation window "預約系統_新增資料": searches the catalogue, collects books
// in a pick list and writes one reservation per book for the list window's customer.
// Closing only hides it; every showing starts afresh.
#pragma once

#include "catalogue/BookSearch.h"
#include "framework/Ufm_Base.h"
#include "reservations/Reservations.h"

class DBGrid;
class Dataset;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

class TSubbook_New : public Tfm_Base {
    Q_OBJECT
public:
    explicit TSubbook_New(QWidget* owner = nullptr);

    // Shows the window ready for reservations of the customer: empty pick list, today as the
    // day the reservations are made, six days later as the day wanted.
    void start(const Reservations::Customer& customer);

    void Search();
    void AddCurrent();
    void AddAll();
    void RemoveSelected();
    void ClearAll();
    // Writes the pick list's reservations and closes; a refused write keeps the window open.
    void Write();

    const Reservations::PickList& pickList() const { return m_pick; }

    Dataset* qryBook = nullptr;
    QComboBox* dxImageEdit1 = nullptr;
    QLineEdit* dxEdit1 = nullptr;
    QPushButton* btnOK = nullptr;
    QLineEdit* edtGuestCode = nullptr;
    QLineEdit* edtGuestName = nullptr;
    QLineEdit* edtGuestTel = nullptr;
    DBGrid* dxDBGrid1 = nullptr;
    QPushButton* btnAddAll = nullptr;
    QPushButton* btnAdd = nullptr;
    QPushButton* btnRemove = nullptr;
    QPushButton* btnClear = nullptr;
    QListWidget* lstPick = nullptr;
    QLineEdit* edtSubDate2 = nullptr;
    QLineEdit* edtSubDate = nullptr;
    QPushButton* btnWrite = nullptr;
    QPushButton* btnCancel = nullptr;

signals:
    // Reservations were written: the list window shows them.
    void written();

protected:
    void FormClose(CloseAction& action) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildTop();
    QWidget* buildPickArea();
    void showPickList();
    void focusPickList(bool selectFirst);

    Reservations::PickList m_pick;
    Reservations::Customer m_customer;
};

extern TSubbook_New* Subbook_New;
