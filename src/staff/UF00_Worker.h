// The employee editor "員工資料": keeps the Worker table, one employee per row, with
// the password typed twice; opened from the desk's menu.
#pragma once

#include "framework/Ufm_BaseISNAV.h"

class DBCheckBox;
class DBDateEdit;
class DBEdit;
class DBValueChoice;
class QLineEdit;

class TF00_Work : public Tfm_BaseISNAV {
    Q_OBJECT
public:
    explicit TF00_Work(QWidget* owner = nullptr);

    Dataset* tabWork = nullptr;

    DBEdit* edtCode = nullptr;   // CODE
    DBEdit* edtPswd = nullptr;   // PSWD
    QLineEdit* edtPwd = nullptr; // the password again, never stored
    DBValueChoice* cbSex = nullptr;
    DBValueChoice* cbLV = nullptr;
    DBCheckBox* chkLeft = nullptr; // flgLV
    DBDateEdit* edtLDate = nullptr;

protected:
    void Action2Execute() override;
    void Action3Execute() override;
    void Action4Execute() override;
    void ActionMenuExecute() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildFields();
};

extern TF00_Work* F00_Work;
