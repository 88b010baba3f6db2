// The restore window "還原備份": the copies of the backups folder with their date,
// kind, size and figures; the chosen one is checked, confirmed, the current file
// kept as one more copy, and the copy restored. The program then closes so that
// every window starts again on the restored shop.
#pragma once

#include "framework/Ufm_Base.h"

#include <QStringList>

class QLabel;
class QPushButton;
class QTableWidget;

class TF90_Restore : public Tfm_Base {
    Q_OBJECT
public:
    explicit TF90_Restore(QWidget* owner = nullptr);

    QLabel* labFolder;
    QTableWidget* grdBackups;
    QPushButton* btnRestore;
    QPushButton* btnClose;

    void Reload();
    // Restores the copy of the grid's current row; true when it was restored.
    bool RestoreCurrent();
    QStringList paths() const { return m_paths; }

private:
    QStringList m_paths; // of the grid's rows
};

extern TF90_Restore* F90_Restore;
