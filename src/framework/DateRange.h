// The check every window with a period of two date boxes makes before it searches.
#pragma once

#include <QString>

class QDateEdit;

// An inverted period (the end before the start) would only give an empty list: says so, puts
// the focus on the end date and returns false. A period in order returns true.
bool checkDateRange(const QDateEdit* from, QDateEdit* to, const QString& caption);

// The message of an inverted period.
QString invertedRangeText();
