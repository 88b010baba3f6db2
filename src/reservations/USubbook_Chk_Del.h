// The delete confirmation "預約系統_刪除資料確認": shows one reservation and deletes it
// for good on "確定 [Y]". Closing only hides it; every showing reads its reservation again.
#pragma once

#include "framework/Ufm_Base.h"

class DBGrid;
class Dataset;
class QPushButton;

class TSubbook_Chk_Del : public Tfm_Base {
    Q_OBJECT
public:
    explicit TSubbook_Chk_Del(QWidget* owner = nullptr);

    // Shows the reservation with that number.
    void start(qint64 no);
    // Deletes it and closes.
    void Confirm();
    qint64 reservationNo() const { return m_no; }

    Dataset* qryDel = nullptr;
    DBGrid* dxDBGrid1 = nullptr;
    QPushButton* btnYes = nullptr;
    QPushButton* btnNo = nullptr;

signals:
    void deleted();

protected:
    void FormClose(CloseAction& action) override;

private:
    qint64 m_no = 0;
};

extern TSubbook_Chk_Del* Subbook_Chk_Del;
