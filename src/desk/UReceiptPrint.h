// The receipt on a till roll (58 mm or 80 mm wide, as long as the receipt): its pages, a PDF of
// it, the print preview with a choice of roll, and the desk's menu entry "列印收據".
#pragma once

#include <QString>
#include <QStringList>

class DeskSession;
class QMenu;
class QPrinter;
class QWidget;
struct Receipt;

namespace ReceiptPrint {

// Columns of text on a roll of `rollMm` millimetres (58 or 80).
int widthFor(int rollMm);
// Sets the printer's page to the roll and the receipt's length, then paints the lines.
bool print(QPrinter* printer, const QStringList& lines, int rollMm);
bool toPdf(const Receipt& receipt, int rollMm, const QString& path, QString* error);
// The print preview of the receipt; the clerk picks the roll on its toolbar.
void preview(const Receipt& receipt, QWidget* parent);
// Adds "列印收據" to the menu: the last settled visit of the open customer, or else of the last
// customer on the desk's recent list. Nothing prints unless the clerk asks.
void addMenuEntry(QMenu* menu, DeskSession& session, QWidget* desk);

} // namespace ReceiptPrint
