// "列印(&P)…" and "匯出 CSV…" for a list on a window outside the grid window base: the same
// print preview and the same CSV file as every list has.
#pragma once

#include <QString>

class DBGrid;
class QWidget;

// The print preview of what the grid shows, headed by the title, the subtitle and the time now.
void printList(const DBGrid& grid, const QString& title, const QString& subtitle, QWidget* parent);
// Asks where to write the CSV of the grid (in the home folder, named after the title) and writes it.
void exportListCsv(const DBGrid& grid, const QString& title, QWidget* parent);
