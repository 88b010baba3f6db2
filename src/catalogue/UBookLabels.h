// Printing book labels from the catalogue's windows: from book registration (this book, the
// books stocked today, a range of codes) and from the book search (the books listed).
#pragma once

#include <QStringList>

class Database;
class QWidget;

namespace BookLabelPrint {

// Asks which books, then shows the print preview of their labels.
void fromRegistration(Database& db, const QString& currentCode, QWidget* parent);
// The print preview of the labels of these books.
void preview(Database& db, const QStringList& codes, QWidget* parent);
// Asks before a long run of labels is laid out; true to go on.
bool confirmMany(int count);

} // namespace BookLabelPrint
