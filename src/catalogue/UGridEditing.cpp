// The cell editor's text handed to the model, through the delegate as the view itself does.
#include "catalogue/UGridEditing.h"

#include "framework/DBGrid.h"

#include <QAbstractItemDelegate>

void commitCellEditor(DBGrid* grid)
{
    if (!grid || !grid->isEditingCell())
        return;
    const QModelIndex idx = grid->currentIndex();
    QWidget* editor = idx.isValid() ? grid->indexWidget(idx) : nullptr;
    QAbstractItemDelegate* delegate = idx.isValid() ? grid->itemDelegateForIndex(idx) : nullptr;
    if (!editor || !delegate)
        return;
    emit delegate->commitData(editor);
    emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
}
