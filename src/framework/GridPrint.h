// Printing what a data grid shows: a heading (the window's caption, an optional line such as the
// filter, the printing date), the bands and column captions repeated on every page, the rows in
// the order shown under their group headings, and "第 n 頁，共 m 頁" at the foot. Codes, numbers,
// amounts and dates are never broken: the columns take a smaller type to fit, long text wraps at its
// word and character boundaries, and a list still too wide goes on over further bands of pages,
// which the heading says. The same pages go to a printer, to a PDF file or into the print preview.
#pragma once

#include "framework/GridExport.h"

#include <QDateTime>

class DBGrid;
class QPrinter;
class QWidget;

struct PrintHeading {
    QString title;
    QString subtitle; // empty: no line
    QDateTime printedAt;
};

class GridPrintLayout {
public:
    GridPrintLayout(GridSnapshot snapshot, PrintHeading heading);

    // Lays the rows out on the printer's pages and paints them; returns the number of pages.
    int print(QPrinter* printer) const;
    int columnCount() const { return int(m_snap.columns.size()); }
    // Sets the sheet (A4) and its orientation: across the long side when the columns need it.
    void preparePrinter(QPrinter* printer) const;

private:
    GridSnapshot m_snap;
    PrintHeading m_heading;
};

// The font of printouts: the CJK sans-serif the program shows its windows with, Latin text in DejaVu Sans.
QFont printFont(qreal pointSize);
// The CJK family of printFont.
QString cjkPrintFamily();

// A layout of what the grid shows now (the snapshot is taken once, with the progress dialog on a
// long list).
GridPrintLayout gridPrintLayout(const DBGrid& grid, const PrintHeading& heading);
// Writes the grid to a PDF file; on failure returns false with a message for the clerk.
bool printGridToPdf(const DBGrid& grid, const PrintHeading& heading, const QString& path, QString* error);
// The print preview: page setup, any printer CUPS knows, or a PDF file.
void previewGridPrint(const DBGrid& grid, const PrintHeading& heading, QWidget* parent);
