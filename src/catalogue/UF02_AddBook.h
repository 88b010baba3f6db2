// The book registration window "新增書本": enters new books into the catalogue and
// corrects one, every book but the shop's own row; a fresh window at every opening.
#pragma once

#include "db/Dataset.h" // Ufm_BaseISNAV.h needs the whole class
#include "framework/Ufm_BaseISNAV.h"

#include <QVector>

class DBEdit;
class DBIntEdit;
class DBMoneyEdit;
class QToolButton;

class TF02_AddBook : public Tfm_BaseISNAV {
    Q_OBJECT
public:
    explicit TF02_AddBook(QWidget* owner = nullptr);

    // Creates the window when there is none (owned by `owner`) and shows it ready for entry.
    static TF02_AddBook* OpenForNew(QWidget* owner);
    // Creates the window when needed and shows it positioned on the book with that code
    // (any letter case); without such a book it stays where it was.
    static TF02_AddBook* OpenOnCode(QWidget* owner, const QString& code);

    // A new row with the defaults (the row being entered is saved first).
    void StartNew();
    // Drops an unsaved change and moves to the book; false when there is none.
    bool PositionOn(const QString& code);
    bool isPositioned() const { return m_positioned; }
    // Picks a class for the row (the class button and "分類視窗(&W)").
    void PickClass();

    Dataset* Table1 = nullptr;
    QAction* Action10 = nullptr;
    DBEdit* edtCode = nullptr;
    DBEdit* edtName = nullptr;
    DBIntEdit* edtClassNum = nullptr;
    DBMoneyEdit* edtMoney = nullptr;
    QToolButton* btnClass = nullptr;

protected:
    void Action2Execute() override;
    void FormClose(CloseAction& action) override;

private:
    void buildFields();
    void setPositioned(bool on);
    void deriveRentals(const QString& typed);
    void restoreRentals();
    // A new row holding only the defaults it was started with.
    bool isUntouchedNewRow() const;
    void dropUntouchedNewRow();

    bool m_positioned = false;
    QVector<QVariant> m_defaults;  // the new row's values as it was started
    QVariant m_newOnEntry, m_oldOnEntry; // the rental prices when the list price was entered
};

extern TF02_AddBook* F02_AddBook;
