// The check window "檢查資料": runs the check of the open shop file and lists what it found.
#pragma once

#include "framework/Ufm_Base.h"

#include <atomic>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QThread;

class TF90_Check : public Tfm_Base {
    Q_OBJECT
public:
    explicit TF90_Check(QWidget* owner = nullptr);
    ~TF90_Check() override;

    QLabel* labResult;
    QPlainTextEdit* memFindings;
    QPushButton* btnCheck;
    QPushButton* btnClose;

    // Starts the check; checked() tells when its findings are shown.
    void RunCheck();

signals:
    void checked();

private:
    QThread* m_thread = nullptr;
    std::atomic<bool> m_stop{false};
};

extern TF90_Check* F90_Check;
