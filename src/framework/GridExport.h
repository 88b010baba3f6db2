// What a data grid shows, taken record by record in the order the grid shows them, and the CSV and
// Excel files written from it. Printing (GridPrint) lays out the same snapshot, so paper, PDF and
// files agree.
#pragma once

#include "core/CsvText.h"
#include "framework/DatasetModel.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>

class DBGrid;

struct ShownColumn {
    QString caption;
    QString band;
    Qt::Alignment align;
    ColumnKind kind = ColumnKind::Text;
    QString format;        // the column's display format (numbers, amounts, dates)
    bool fileOnly = false; // the grouped column the grid hides: in files, named by the headings on paper
    bool withTime() const;  // a date column that shows the time of day too
};

// One row of the grid as shown. A group line (the heading of a group of rows, no record) has only
// its text in texts[0].
struct ShownRow {
    QStringList texts;  // what each cell shows: formats, lookups and check marks applied
    QStringList values; // the same cells for a file: dates yyyy-MM-dd (HH:mm), amounts as plain numbers
    QVariantList data;  // the same cells typed: double, QDate, QDateTime or QString; empty: no value
    bool groupLine = false;
};

struct GridSnapshot {
    QList<ShownColumn> columns;
    QList<ShownRow> rows;
    bool hasBands() const;
};

// Reads every record of the grid's dataset through the dataset (rows of closed groups and rows not
// fetched yet included), the visible columns in the order shown and the grouped column, in the
// order the grid shows them, each group after its heading line. The new unsaved row is left out.
// `progress` hears (rows read, rows in all) now and then on a long list.
GridSnapshot snapshotGrid(const DBGrid& grid, const std::function<void(int, int)>& progress = {});

// The captions line and one line per record (group lines are left out: each record carries the
// grouped column itself), CRLF line ends, UTF-8 with a byte-order mark so that a spreadsheet
// reads the Chinese text as such. Text cells never start a formula; numbers stay plain.
QByteArray gridCsv(const GridSnapshot& snapshot);
// Writes the grid's CSV to `path`; on failure returns false and a message for the clerk.
bool writeGridCsv(const DBGrid& grid, const QString& path, QString* error);

// An Excel workbook of the snapshot: the title in the first row, the captions, then one row per
// record (no group lines; the grouped column present), text as text, numbers and amounts as numbers
// with the list's format, dates as dates, columns as wide as their contents.
bool writeXlsx(const GridSnapshot& snapshot, const QString& title, const QString& path, QString* error);
bool writeGridXlsx(const DBGrid& grid, const QString& title, const QString& path, QString* error);
// The list's display format in Excel's terms ("NT$,0;-NT$,0" → "\"NT$\"#,##0;-\"NT$\"#,##0").
QString excelNumberFormat(const QString& displayFormat, ColumnKind kind);
