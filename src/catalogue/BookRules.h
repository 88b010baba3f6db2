// The rules behind book registration, without a widget: the defaults of a new book,
// the rental prices derived from a typed list price, the check before a book is saved,
// a changed code carried to the book's loans and reservations, and the question before a
// book that still has them is deleted.
#pragma once

#include "db/Dataset.h"

#include <functional>
#include <optional>

namespace BookRules {

// Fills the defaults of a row just appended to a BookDetail table dataset.
void fillNewRow(Dataset& book);
// The same defaults, column by column, for a row made elsewhere (an import).
void fillNewRow(const std::function<void(const QString& column, const QVariant& value)>& set);

// The list price and the five rental and overdue prices: whole numbers a 16-bit column holds,
// never below 0 (a negative rental would credit the customer).
inline constexpr int kLowestPrice = 0;
inline constexpr int kHighestPrice = 32767;
// The price columns of BookDetail with the captions of book registration.
const QList<QPair<QString, QString>>& priceFields();

// The new and old rental price for the list price as typed: a tenth of it, the remainder
// dropped; nothing for an empty text or one that is not a list price (not a whole number,
// below 0 or above the highest price).
std::optional<int> rentalFromListPrice(const QString& typed);

// Before every save of a book: an empty code or name, a price below 0, or a value its column
// cannot hold is shown to the user and the save abandoned (Abort); the row stays in edit.
// A changed code is then checked and confirmed (confirmCodeMove).
void checkBeforePost(Dataset& book);

// A book's code changed in a pending edit: the stored code, the new one, and the rows that hold
// the stored one.
struct CodeMove {
    QString from, to;
    qint64 loans = 0;        // every loan of the book
    qint64 out = 0;          // of them, not yet returned
    qint64 unsettled = 0;    // of them, new rentals of a visit the desk has not settled ("Ret")
    qint64 reservations = 0;
    qint64 rows() const { return loans + reservations; }
};
// What saving the current row would move; none when its code is not changed.
std::optional<CodeMove> codeMove(const Dataset& book);
// Refuses a change of code while the book is on a desk's unsettled line, and asks, with the
// counts, before the book's loans and reservations are moved to the new code (Abort on No).
void confirmCodeMove(Dataset& book);
// Carries a changed code to the loans and reservations that hold the stored one, inside the
// save's transaction.
void carryCode(Dataset& book);

// Before a book is deleted: when loans not yet returned or reservations still name it, asks a
// second time with their counts; Abort when the clerk does not confirm.
void confirmDelete(Database& db, const QString& code);

} // namespace BookRules
