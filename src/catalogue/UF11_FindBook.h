// The book search "尋找書本": the catalogue found by one column, the details and the
// rental history of the current book; registers, corrects and deletes books, opens the
// per-book rental chart and hands a book to the desk. Closing only hides it.
#pragma once

#include "catalogue/BookSearch.h"
#include "framework/Ufm_BaseISNAVGrid.h"

class DBGrid;
class QComboBox;
class QLineEdit;
class QPushButton;

class TF11_FindBook : public Tfm_BaseISNAVGrid {
    Q_OBJECT
public:
    explicit TF11_FindBook(QWidget* owner = nullptr);

    // The search of the value box over the chosen column (button "OK").
    void Search();
    // Hides the window and hands the book of the list's row to the desk (Tab or a double click).
    void ChooseForDesk(int recNo);
    BookSearch::Field chosenField() const;
    // The code of the current book; empty with none. The per-book chart reads it.
    QString currentCode() const;

    Dataset* qryBook = nullptr;
    Dataset* qryRent = nullptr;
    DBGrid* dxDBGrid2 = nullptr;
    QComboBox* dxImageEdit1 = nullptr;
    QLineEdit* dxEdit1 = nullptr;
    QPushButton* btnOK = nullptr;
    QAction* ActionBookGraph = nullptr;

protected:
    void Action2Execute() override;
    void Action3Execute() override;
    void Action4Execute() override;
    void Action5Execute() override;
    void ActionMenuExecute() override;
    void FormClose(CloseAction& action) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildSearchBar();
    void buildList();
    void buildBottom();
    void applyFilter(const BookSearch::Filter& filter);
    void showHistory();
    void openGraph();

    bool m_shownOnce = false;
};

extern TF11_FindBook* F11_FindBook;
