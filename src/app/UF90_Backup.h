// The backup window "備份資料": writes a copy of the shop now, to the backups folder
// beside the shop file or to a folder the clerk chooses (a USB stick).
#pragma once

#include "framework/Ufm_Base.h"

class QLineEdit;
class QProgressBar;
class QPushButton;

class TF90_Backup : public Tfm_Base {
    Q_OBJECT
public:
    explicit TF90_Backup(QWidget* owner = nullptr);

    QLineEdit* edtFolder;
    QPushButton* btnBrowse;
    QProgressBar* barProgress;
    QPushButton* btnBackup;
    QPushButton* btnClose;

    // Takes the copy into the folder of edtFolder; the new file's path, or empty when it failed.
    QString BackupNow();
};

extern TF90_Backup* F90_Backup;
