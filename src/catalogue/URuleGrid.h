// The base of the two rule windows of the catalogue (price tiers and loan periods): one
// grid over the rule table edited in place, add, modify, delete with its question, the
// class window (F5) whose button is usable only while a row is being entered or changed,
// Home, and rows drawn in red when their band makes no sense.
#pragma once

#include "db/Dataset.h" // Ufm_BaseISNAV.h needs the whole class
#include "framework/Ufm_BaseISNAVGrid.h"

struct ClassPick;

class TRuleGrid : public Tfm_BaseISNAVGrid {
    Q_OBJECT
public:
    // `orderBy` orders the rows of `table`.
    TRuleGrid(QWidget* owner, const QString& table, const QString& orderBy);

    Dataset* tabRules = nullptr;
    // The class window's button on the action bar.
    QWidget* classButton() const;

protected:
    void Action2Execute() override; // a new row
    void Action3Execute() override; // the current row into edit
    void Action4Execute() override; // delete the current row after asking
    void Action5Execute() override; // pick a class for the row being entered or changed
    void ActionMenuExecute() override;
    // A row still being entered or changed when the window closes is not saved.
    void FormClose(CloseAction& action) override;

    // Writes the pick into the row being entered or changed.
    virtual void applyPick(const ClassPick& pick) = 0;
    // Rows drawn in red (recNo 1..count, -1 for the new row).
    virtual bool isFaulty(int recNo) const = 0;
    QVariant valueAt(int recNo, const QString& field) const;
    // Once the columns are declared: opens the table and binds it.
    void start();

private:
    void updateClassButton();
};
