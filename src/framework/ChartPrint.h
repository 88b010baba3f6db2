// Printing the charts of a chart window as they are drawn: the window's caption, the period shown
// and the date above them, on one landscape page, through the print preview or to a PDF file.
#pragma once

#include "framework/GridPrint.h"

#include <QList>

class QPrinter;
class QWidget;

// Paints the page on the printer; false when the printer could not be painted on.
bool printCharts(const QList<QWidget*>& charts, const PrintHeading& heading, QPrinter* printer);
// Writes the page to a PDF file; on failure returns false with a message for the clerk.
bool printChartsToPdf(const QList<QWidget*>& charts, const PrintHeading& heading, const QString& path, QString* error);
// The print preview: page setup, any printer CUPS knows, or a PDF file.
void previewChartPrint(const QList<QWidget*>& charts, const PrintHeading& heading, QWidget* parent);
