// The rules of the employee editor, without a widget: the defaults of a new
// employee, the checks before a row is saved or deleted, and the leaving date
// stamped when the resigned box is ticked.
#pragma once

#include "db/Dataset.h"

#include <QString>

namespace WorkerRules {

// The journal and the loans keep the on-duty code in 20 characters: a longer code could never be on duty.
inline constexpr int kMaxCodeLength = 20;

// Fills the defaults of a row just appended to the Worker table, in this order: hiring date
// today, birthday 2000 days before, level "員工" (20), not resigned, sex unknown ("n").
void fillNewRow(Dataset& worker);

// Before every save of a Worker row: the password typed twice must match exactly, then the code
// must be given, fit and be nobody else's, and the employee on duty keeps the code. A refusal is
// shown to the user and the save abandoned (Abort); the row stays in edit.
void checkBeforePost(Dataset& worker, const QString& confirmation, const QString& dutyCode);

// The resigned box was ticked on a row being edited: an empty leaving date becomes today.
void stampLeaving(Dataset& worker);

// Before a delete: the employee on duty stays (shown to the user, Abort).
void checkDelete(const Dataset& worker, const QString& dutyCode);

} // namespace WorkerRules
