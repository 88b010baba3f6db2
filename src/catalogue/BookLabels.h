// The labels of books: the book code for the barcode, the title with its volume, and the
// name of its class; and the books a clerk prints labels for (registered on a day, a range).
#pragma once

#include "core/Labels.h"
#include "db/Database.h"

#include <QDate>
#include <QList>

namespace BookLabels {

// The labels of the given codes, in their order; `unknown` receives the codes no book has.
QList<Label> labels(Database& db, const QStringList& codes, QStringList* unknown = nullptr);
// The codes of the books stocked on the day (進書日), in the order of their codes.
QStringList stockedOn(Database& db, const QDate& day);
// The codes from `from` to `to`, both included, in order (compared as the table compares them).
QStringList between(Database& db, const QString& from, const QString& to);

} // namespace BookLabels
