// The rules behind book registration, without a widget: the defaults of a new book,
// the rental prices derived from a typed list price and the check before a book is saved.
#pragma once

#include "db/Dataset.h"

#include <functional>
#include <optional>

namespace BookRules {

// Fills the defaults of a row just appended to a BookDetail table dataset.
void fillNewRow(Dataset& book);
// The same defaults, column by column, for a row made elsewhere (an import).
void fillNewRow(const std::function<void(const QString& column, const QVariant& value)>& set);

// The new and old rental price for the list price as typed: a tenth of it, the remainder
// dropped; nothing for an empty text or one that is not a whole number.
std::optional<int> rentalFromListPrice(const QString& typed);

// Before every save of a book: an empty code or name, or a value its column cannot hold,
// is shown to the user and the save abandoned (Abort); the row stays in edit.
void checkBeforePost(Dataset& book);

} // namespace BookRules
