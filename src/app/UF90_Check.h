// The check window "檢查資料": runs the check of the open shop file and lists what it found.
#pragma once

#include "framework/Ufm_Base.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

class TF90_Check : public Tfm_Base {
    Q_OBJECT
public:
    explicit TF90_Check(QWidget* owner = nullptr);

    QLabel* labResult;
    QPlainTextEdit* memFindings;
    QPushButton* btnCheck;
    QPushButton* btnClose;

    void RunCheck();
};

extern TF90_Check* F90_Check;
