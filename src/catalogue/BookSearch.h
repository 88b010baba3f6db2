// The statements behind the book search, without a widget: the list found by one
// column, the rental history of a book, and what still names a book before it is deleted.
#pragma once

#include "db/Dataset.h"

#include <QString>

namespace BookSearch {

// The columns of BookDetail the search bar offers, in the order of its drop-down.
enum class Field { Code, Name, Author, Publish };
QString columnOf(Field field);

// A where clause over BookDetail with its parameters and order, for Dataset::setTable.
struct Filter {
    QString where;
    QString orderBy;
    Params params;
};

// The books whose column begins with `text`, ordered by code. The text is a pattern: "%" stands
// for any run of characters and "_" for any one, so "%海" finds 海 anywhere; every other character
// (a quote too) is matched as itself. An empty text lists every book.
Filter search(Field field, const QString& text);

// The rental history of the book bound as :code, newest rental first, with the customer's name
// (column "Name"); rentals whose customer is gone are left out.
QString historySql();

// What still names a book: loans not yet returned and reservations.
struct Ties {
    qint64 openLoans = 0;
    qint64 reservations = 0;
    bool any() const { return openLoans > 0 || reservations > 0; }
};
Ties tiesOf(Database& db, const QString& code);

} // namespace BookSearch
