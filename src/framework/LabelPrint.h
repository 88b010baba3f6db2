// Labels and cards on paper: each label's code as a Code 128 barcode (made by libzint) with its
// characters under it, a heading and smaller lines, laid out on an A4 sheet of labels (rows,
// columns, margins, the first free label) or one label per page on a label printer's roll or a
// card. The same pages go to the print preview, a printer or a PDF file.
#pragma once

#include "core/Labels.h"

#include <QList>
#include <QRectF>

class QPainter;
class QPrinter;
class QWidget;

struct LabelLayout {
    bool sheet = true; // an A4 sheet of labels; else one label per page (roll, card)
    int rows = 8;
    int columns = 3;
    double topMm = 10;   // above the first row and below the last
    double sideMm = 7;   // left of the first column and right of the last
    double gapMm = 2.5;  // between labels, both ways
    int firstFree = 1;   // the first label of the first sheet still on it, counted along the rows
    double pageWidthMm = 60; // roll or card page
    double pageHeightMm = 40;

    // The default sheet of book labels, and a member card (85.6 x 54 mm, the size of a bank card).
    static LabelLayout bookDefault();
    static LabelLayout cardDefault();
    // What the clerk chose last for this kind ("books", "cards"), or the default.
    static LabelLayout remembered(const QString& kind);
    void remember(const QString& kind) const;

    int perPage() const { return sheet ? rows * columns : 1; }
};

namespace LabelPrint {

// Paints the barcode of `code` into the area, keeping a quiet zone on both sides; false when the
// code cannot be a Code 128 barcode (characters beyond ASCII).
bool drawBarcode(QPainter& p, const QRectF& area, const QString& code);
// Lays the labels out on the printer's pages; returns the number of pages (0 on failure).
int print(QPrinter* printer, const QList<Label>& labels, const LabelLayout& layout);
bool toPdf(const QList<Label>& labels, const LabelLayout& layout, const QString& path, QString* error);
// The print preview, with "標籤版面…" on its toolbar to set the sheet; the choice is remembered
// under `kind`.
void preview(const QList<Label>& labels, const QString& kind, const QString& title, QWidget* parent);
// The dialog of the sheet's rows, columns, margins and first free label; false when cancelled.
bool editLayout(LabelLayout* layout, QWidget* parent);

} // namespace LabelPrint
