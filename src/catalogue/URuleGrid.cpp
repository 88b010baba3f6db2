// The rule windows' shared commands.
#include "catalogue/URuleGrid.h"

#include "catalogue/UF51_ClassBook.h"
#include "core/UCustomDB.h"
#include "framework/DBGrid.h"

#include <QToolBar>

TRuleGrid::TRuleGrid(QWidget* owner, const QString& table, const QString& orderBy) : Tfm_BaseISNAVGrid(owner)
{
    setCaption(Action2, QStringLiteral("新增(&I)"));
    setCaption(Action3, QStringLiteral("修改(&M)"));
    setCaption(Action4, QStringLiteral("刪除(&D)"));

    tabRules = new Dataset(db(), this);
    tabRules->setObjectName(QStringLiteral("tabRules"));
    tabRules->setTable(table, QString(), orderBy);
    const auto showStatus = [this](Dataset& d) { ShowRecordStatus(d, 1); };
    tabRules->afterScroll = showStatus;
    tabRules->afterInsert = showStatus;
    tabRules->afterDelete = showStatus;
    connect(tabRules, &Dataset::stateChanged, this, &TRuleGrid::updateClassButton);
    dxDBGrid1->onCellBackground(
        [this](int recNo, const QString&) { return isFaulty(recNo) ? QColor(0xFF, 0xC8, 0xC8) : QColor(); });
    resize(820, 420);
}

void TRuleGrid::start()
{
    tabRules->open();
    setDataSource(tabRules);
    updateClassButton();
}

QWidget* TRuleGrid::classButton() const
{
    return actionBar()->widgetForAction(Action5);
}

void TRuleGrid::updateClassButton()
{
    if (QWidget* b = classButton())
        b->setEnabled(tabRules->isEditing());
}

QVariant TRuleGrid::valueAt(int recNo, const QString& field) const
{
    return tabRules->valueAt(recNo, tabRules->fieldIndex(field));
}

void TRuleGrid::Action2Execute()
{
    if (tabRules->isEditing())
        return;
    tabRules->append();
    dxDBGrid1->setFocus();
    dxDBGrid1->setCurrentField(tabRules->fieldName(1));
}

void TRuleGrid::Action3Execute()
{
    if (tabRules->isEditing() || tabRules->recNo() < 1)
        return;
    tabRules->edit();
    dxDBGrid1->setFocus();
}

void TRuleGrid::Action4Execute()
{
    if (tabRules->state() != Dataset::State::Insert && tabRules->recNo() < 1)
        return;
    if (Prompts::confirm(QStringLiteral("確定要刪除此筆記錄嗎？"), QStringLiteral("刪除"), Buttons::YesNo,
                         QStringLiteral("Inf")) != Answer::Yes)
        return;
    tabRules->remove();
}

void TRuleGrid::Action5Execute()
{
    const ClassPick pick = TF51_ClassBook::Pick(this);
    if (pick.code == 0)
        return;
    if (!tabRules->isEditing()) {
        MsgBox(QStringLiteral("視窗傳遞變數錯誤!"), QStringLiteral("Error!"), QStringLiteral("Err"));
        return;
    }
    applyPick(pick);
    dxDBGrid1->viewport()->update();
}

void TRuleGrid::ActionMenuExecute()
{
    dxDBGrid1->setFocus();
    dxDBGrid1->setCurrentField(tabRules->fieldName(1));
    tabRules->first();
}

void TRuleGrid::FormClose(CloseAction&)
{
    tabRules->cancel();
}
