// What a data grid shows, taken row by row in the order the grid shows them, and the CSV file
// written from it. Printing (GridPrint) lays out the same snapshot, so paper, PDF and file agree.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class DBGrid;

struct ShownColumn {
    QString caption;
    QString band;
    Qt::Alignment align;
};

// One row of the grid as shown. A group line (a row of the view that belongs to no record, such
// as the heading of a group of rows) has only its text in texts[0].
struct ShownRow {
    QStringList texts;  // what each cell shows: formats, lookups and check marks applied
    QStringList values; // the same cells for a file: dates yyyy-MM-dd, amounts as plain numbers
    bool groupLine = false;
};

struct GridSnapshot {
    QList<ShownColumn> columns;
    QList<ShownRow> rows;
    bool hasBands() const;
};

// Reads every row the grid shows, visible columns only, in the order shown (a sorted or grouped
// grid gives its rows in that order). The new unsaved row is left out. `progress` hears
// (rows read, rows in all) now and then on a long list.
GridSnapshot snapshotGrid(const DBGrid& grid, const std::function<void(int, int)>& progress = {});

// A field as CSV wants it: quoted when it holds a comma, a quote or a line break.
QString csvField(const QString& value);
// The captions line and one line per record (group lines are left out: each record carries the
// grouped column itself), CRLF line ends, UTF-8 with a byte-order mark so that a spreadsheet
// reads the Chinese text as such.
QByteArray gridCsv(const GridSnapshot& snapshot);
// Writes the grid's CSV to `path`; on failure returns false and a message for the clerk.
bool writeGridCsv(const DBGrid& grid, const QString& path, QString* error);
