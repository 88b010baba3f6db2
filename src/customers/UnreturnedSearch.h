// The statements of the unreturned-book search: every open rental with its customer
// and book, narrowed by one field, by overdue rentals or by open accounts.
#pragma once

#include "db/Database.h"

namespace UnreturnedSearch {

enum class Field { Name, Code, IdNumber, Phone, BookCode, Title };

struct Query {
    QString sql;
    Params params;
};

// Columns: the loan's, the customer's contact data and the book's ("G.Name", "B.Name" and "B.Vol"
// for the names the tables share); ordered by customer, due date, book and rental.
// The list at opening: every open rental of an open account.
Query starting();
// With a value: the customers whose telephone or mobile number equals it ("電話"), or whose
// field begins with it (a quote, "%" or "_" matches itself); open accounts only unless
// includeClosed. Without a value: every open rental, closed accounts too, and with onlyOverdue
// those due today or earlier.
Query search(Field field, const QString& value, bool includeClosed, bool onlyOverdue);

} // namespace UnreturnedSearch
