// Taking a grid's rows as shown, and the CSV export.
#include "framework/GridExport.h"

#include "framework/DBGrid.h"

#include <QAbstractProxyModel>
#include <QDate>
#include <QHeaderView>
#include <QSaveFile>

namespace {

QString fileValue(const DatasetModel& m, int row, int col)
{
    const QVariant v = m.editValue(row, col);
    switch (m.kindOf(col)) {
    case ColumnKind::Date:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case ColumnKind::Number:
    case ColumnKind::Money:
        return v.toString();
    case ColumnKind::Check:
        return v.toBool() ? QStringLiteral("是") : QStringLiteral("否");
    default:
        return m.displayText(row, col);
    }
}

} // namespace

bool GridSnapshot::hasBands() const
{
    for (const ShownColumn& c : columns)
        if (!c.band.isEmpty())
            return true;
    return false;
}

GridSnapshot snapshotGrid(const DBGrid& grid, const std::function<void(int, int)>& progress)
{
    GridSnapshot out;
    const DatasetModel& m = *grid.datasetModel();
    const QHeaderView* header = grid.horizontalHeader();
    QList<int> cols;
    for (int v = 0; v < header->count(); ++v) {
        const int c = header->logicalIndex(v);
        const GridColumn* gc = m.column(c);
        if (grid.isColumnHidden(c) || !gc)
            continue;
        cols << c;
        out.columns << ShownColumn{gc->caption(), gc->band(), gc->alignment()};
    }
    // The view may show the records through a model of its own (grouping, for one): its rows are
    // taken in its order and mapped back; a row that maps to no record is a group line.
    const QAbstractItemModel* view = grid.model();
    const auto* proxy = qobject_cast<const QAbstractProxyModel*>(view);
    const int total = view->rowCount();
    for (int r = 0; r < total; ++r) {
        if (progress && r % 500 == 0)
            progress(r, total);
        int row = r;
        if (proxy) {
            const QModelIndex src = proxy->mapToSource(view->index(r, cols.value(0)));
            row = src.isValid() ? src.row() : -1;
        }
        ShownRow shown;
        if (row < 0 || (!cols.isEmpty() && grid.columnSpan(r, cols.first()) > 1)) {
            shown.groupLine = true;
            shown.texts << view->index(r, cols.value(0)).data().toString();
            out.rows << shown;
            continue;
        }
        if (m.recNoOfRow(row) < 0)
            continue;
        for (int c : cols) {
            shown.texts << m.displayText(row, c);
            shown.values << fileValue(m, row, c);
        }
        out.rows << shown;
    }
    if (progress)
        progress(total, total);
    return out;
}

QString csvField(const QString& value)
{
    static const QString special = QStringLiteral(",\"\r\n");
    for (QChar ch : value) {
        if (special.contains(ch)) {
            QString quoted = value;
            quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            return QLatin1Char('"') + quoted + QLatin1Char('"');
        }
    }
    return value;
}

QByteArray gridCsv(const GridSnapshot& snapshot)
{
    QString text;
    auto line = [&text](const QStringList& fields) {
        QStringList quoted;
        for (const QString& f : fields)
            quoted << csvField(f);
        text += quoted.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    };
    QStringList captions;
    for (const ShownColumn& c : snapshot.columns)
        captions << c.caption;
    line(captions);
    for (const ShownRow& r : snapshot.rows)
        if (!r.groupLine)
            line(r.values);
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

bool writeGridCsv(const DBGrid& grid, const QString& path, QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(gridCsv(snapshotGrid(grid))) < 0 || !file.commit()) {
        if (error)
            *error = QStringLiteral("無法寫入檔案「%1」：%2").arg(path, file.errorString());
        return false;
    }
    return true;
}
