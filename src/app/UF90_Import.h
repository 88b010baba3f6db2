// The import window "匯入資料": books or customers from a CSV or .xlsx file. The clerk picks the
// file, sees which field each column fills (and chooses where the captions did not tell), checks
// the rows, sees the first rows as they will be stored and the refused ones with their reasons
// (and may save those to mend), then imports the accepted rows in one transaction.
#pragma once

#include "core/DataImport.h"
#include "framework/Ufm_Base.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

class TF90_Import : public Tfm_Base {
    Q_OBJECT
public:
    explicit TF90_Import(QWidget* owner = nullptr);

    QComboBox* cboKind;
    QLineEdit* edtFile;
    QPushButton* btnBrowse;
    QTableWidget* grdMapping; // file column, field it fills, first row's cell
    QPushButton* btnCheck;
    QLabel* labSummary;
    QTableWidget* grdPreview; // the first rows as they will be stored
    QTableWidget* grdRefused; // line, reason
    QPushButton* btnSaveRefused;
    QPushButton* btnImport;
    QPushButton* btnClose;

    // Reads the file and shows its columns with the fields they fill; false (after a message)
    // when it cannot be read.
    bool OpenFile(const QString& path);
    // Checks every row with the columns as chosen; false when the choice cannot be used.
    bool CheckRows();
    // Writes the accepted rows after the clerk's answers; the outcome of the last import.
    bool ImportRows();
    // Writes the refused rows to `path` as a CSV to mend and import again.
    bool SaveRefused(const QString& path);
    const DataImport::Kind& kind() const;
    DataImport::Mapping mapping() const;
    const DataImport::Checked& checked() const { return m_checked; }
    DataImport::Outcome lastOutcome() const { return m_outcome; }

private:
    void showMapping();
    void showChecked();
    void forgetChecked();

    Sheet m_sheet;
    DataImport::Checked m_checked;
    bool m_haveChecked = false;
    DataImport::Outcome m_outcome;
};

extern TF90_Import* F90_Import;
