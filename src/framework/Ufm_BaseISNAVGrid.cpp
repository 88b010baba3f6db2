// The grid window base.
#include "framework/Ufm_BaseISNAVGrid.h"

#include "db/Clock.h"
#include "framework/DBGrid.h"
#include "framework/GridExport.h"
#include "framework/GridPrint.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QVBoxLayout>

namespace {

void exportXlsx(QWidget* window, const DBGrid& grid)
{
    const QString title = window->windowTitle().trimmed();
    const QString suggested = QDir::home().filePath(title + QStringLiteral(".xlsx"));
    QString path = QFileDialog::getSaveFileName(window, QStringLiteral("匯出 Excel"), suggested,
                                                QStringLiteral("Excel 活頁簿 (*.xlsx)"));
    if (path.isEmpty())
        return;
    if (!path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
        path += QStringLiteral(".xlsx");
    QString error;
    if (!writeGridXlsx(grid, title, path, &error))
        Tfm_Base::MsgBox(error, QStringLiteral("匯出 Excel"), QStringLiteral("Err"));
}

} // namespace

Tfm_BaseISNAVGrid::Tfm_BaseISNAVGrid(QWidget* owner) : Tfm_BaseISNAV(owner)
{
    dxDBGrid1 = new DBGrid(Panel1);
    dxDBGrid1->setObjectName(QStringLiteral("dxDBGrid1"));
    panelLayout()->addWidget(dxDBGrid1, 1);

    ActionPrint = addBarAction(
        QStringLiteral("ActionPrint"), QStringLiteral("列印(&P)…"), QKeySequence(Qt::CTRL | Qt::Key_P),
        [this] { previewGridPrint(*dxDBGrid1, printHeading(), this); }, Action12_Close);
    ActionExportCsv = addBarAction(
        QStringLiteral("ActionExportCsv"), QStringLiteral("匯出 CSV…"), QKeySequence(), [this] { exportCsv(); },
        Action12_Close);
    // "匯出 Excel…": the grid as an Excel workbook, beside the CSV.
    addBarAction(
        QStringLiteral("ActionExportXlsx"), QStringLiteral("匯出 Excel…"), QKeySequence(),
        [this] { exportXlsx(this, *dxDBGrid1); }, Action12_Close);
}

void Tfm_BaseISNAVGrid::setDataSource(Dataset* dataset)
{
    Tfm_BaseISNAV::setDataSource(dataset);
    dxDBGrid1->setDataset(dataset);
}

PrintHeading Tfm_BaseISNAVGrid::printHeading() const
{
    return {windowTitle().trimmed(), printSubtitle(), Clock::now()};
}

void Tfm_BaseISNAVGrid::exportCsv()
{
    const QString suggested = QDir::home().filePath(windowTitle().trimmed() + QStringLiteral(".csv"));
    const QString path =
        QFileDialog::getSaveFileName(this, QStringLiteral("匯出 CSV"), suggested, QStringLiteral("CSV 檔 (*.csv)"));
    if (path.isEmpty())
        return;
    QString error;
    if (!writeGridCsv(*dxDBGrid1, path, &error))
        MsgBox(error, QStringLiteral("匯出 CSV"), QStringLiteral("Err"));
}


