// The base of list windows: a data grid under the navigator, filling the rest of the
// client panel, bound to the same main dataset, with printing and CSV export of what it shows.
#pragma once

#include "framework/Ufm_BaseISNAV.h"

class DBGrid;
struct PrintHeading;

class Tfm_BaseISNAVGrid : public Tfm_BaseISNAV {
    Q_OBJECT
public:
    explicit Tfm_BaseISNAVGrid(QWidget* owner = nullptr);

    // Edits in place, sorts by a header click, searches as the user types, moves from cell to
    // cell with Tab and the arrows, and fits its columns to its width, unless a window changes it.
    DBGrid* dxDBGrid1 = nullptr;

    // "列印(&P)…" (Ctrl+P): the print preview of the grid; "匯出 CSV…": the grid as a CSV file.
    // Both stand on the action bar above the close button and only read.
    QAction* ActionPrint = nullptr;
    QAction* ActionExportCsv = nullptr;

    void setDataSource(Dataset* dataset) override;

    // The printout's heading: the window's caption, printSubtitle() and the time now.
    PrintHeading printHeading() const;

protected:
    // A line under the printout's title, such as the filter the list shows; none in the base.
    virtual QString printSubtitle() const { return {}; }

private:
    void exportCsv();
};
