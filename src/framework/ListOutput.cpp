// Printing and exporting a list outside the grid window base.
#include "framework/ListOutput.h"

#include "core/Prompts.h"
#include "db/Clock.h"
#include "framework/GridExport.h"
#include "framework/GridPrint.h"

#include <QDir>
#include <QFileDialog>

void printList(const DBGrid& grid, const QString& title, const QString& subtitle, QWidget* parent)
{
    previewGridPrint(grid, {title, subtitle, Clock::now()}, parent);
}

void exportListCsv(const DBGrid& grid, const QString& title, QWidget* parent)
{
    const QString suggested = QDir::home().filePath(title + QStringLiteral(".csv"));
    const QString path =
        QFileDialog::getSaveFileName(parent, QStringLiteral("匯出 CSV"), suggested, QStringLiteral("CSV 檔 (*.csv)"));
    if (path.isEmpty())
        return;
    QString error;
    if (!writeGridCsv(grid, path, &error))
        Prompts::msgBox(error, QStringLiteral("匯出 CSV"), QStringLiteral("Err"));
}
