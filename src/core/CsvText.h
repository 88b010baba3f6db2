// Texts as a CSV file and a spreadsheet want them: the export of lists and the import's file of
// refused rows write through the same two rules.
#pragma once

#include <QString>

// A field as CSV wants it: quoted when it holds a comma, a quote or a line break.
QString csvField(const QString& value);
// A text cell that a spreadsheet would take for a formula ("=", "+", "-", "@", a tab or a carriage
// return first) with an apostrophe before it, so it shows as the text it is.
QString spreadsheetText(const QString& value);
