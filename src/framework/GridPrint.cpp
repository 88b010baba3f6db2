// The pages of a printed grid.
#include "framework/GridPrint.h"

#include "framework/DBGrid.h"
#include "framework/Ufm_Base.h"

#include <QFileInfo>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>

namespace {

constexpr int kCellFlags = Qt::TextWordWrap | Qt::TextWrapAnywhere;

struct PageGeometry {
    qreal width = 0, height = 0, pad = 0;
    QList<qreal> colX, colW;
};

} // namespace

QFont printFont(qreal pointSize)
{
    // Latin letters and digits from DejaVu Sans: set in the CJK font after a Latin letter they lose
    // their text in the PDF (a search or a copy finds "G" for "G070").
    QFont f;
    f.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans CJK TC")});
    f.setPointSizeF(pointSize);
    return f;
}

GridPrintLayout::GridPrintLayout(GridSnapshot snapshot, PrintHeading heading)
    : m_snap(std::move(snapshot)), m_heading(std::move(heading))
{
}

int GridPrintLayout::print(QPrinter* printer) const
{
    QPainter p;
    if (!p.begin(printer))
        return 0;
    const QRectF page = printer->pageLayout().paintRectPixels(printer->resolution());
    const QFont body = printFont(9), bold = [] {
        QFont f = printFont(9);
        f.setBold(true);
        return f;
    }();
    const QFont title = [] {
        QFont f = printFont(14);
        f.setBold(true);
        return f;
    }();
    p.setFont(body);
    const QFontMetricsF fm(body, printer);
    const qreal pad = fm.height() * 0.25, lineH = fm.height() + 2 * pad;

    // Each column as wide as its caption and its longest line (in the first rows), all scaled to
    // the page's width: a narrow column then wraps its text rather than cutting it.
    PageGeometry g;
    g.width = page.width();
    g.height = page.height();
    const QFontMetricsF boldFm(bold, printer);
    QList<qreal> natural;
    qreal total = 0;
    for (int i = 0; i < m_snap.columns.size(); ++i) {
        qreal w = qMax(boldFm.horizontalAdvance(m_snap.columns[i].caption), fm.horizontalAdvance(QStringLiteral("00")));
        for (int r = 0; r < qMin(int(m_snap.rows.size()), 300); ++r)
            if (!m_snap.rows[r].groupLine)
                for (const QString& line : m_snap.rows[r].texts.value(i).split(QLatin1Char('\n')))
                    w = qMax(w, fm.horizontalAdvance(line));
        w = qMin(w + 2 * pad, g.width * 0.4);
        natural << w;
        total += w;
    }
    qreal x = 0;
    for (qreal w : natural) {
        g.colX << x;
        g.colW << w * g.width / total;
        x += g.colW.last();
    }
    qreal captionRowH = lineH;
    for (int i = 0; i < m_snap.columns.size(); ++i)
        captionRowH = qMax(captionRowH, boldFm.boundingRect(QRectF(0, 0, qMax(g.colW[i] - 2 * pad, 1.0), 1e6),
                                                            kCellFlags, m_snap.columns[i].caption)
                                                .height() +
                                            2 * pad);
    auto rowHeight = [&](const ShownRow& r) {
        if (r.groupLine)
            return lineH;
        qreal h = lineH;
        for (int i = 0; i < r.texts.size() && i < g.colW.size(); ++i) {
            const QRectF b = fm.boundingRect(QRectF(0, 0, qMax(g.colW[i] - 2 * pad, 1.0), 1e6), kCellFlags, r.texts[i]);
            h = qMax(h, b.height() + 2 * pad);
        }
        return h;
    };

    const qreal headingH = QFontMetricsF(title, printer).height() + lineH * (m_heading.subtitle.isEmpty() ? 1 : 2);
    const qreal captionsH = captionRowH + (m_snap.hasBands() ? lineH : 0);
    const qreal footH = lineH * 1.5;
    const qreal bodyH = g.height - headingH - captionsH - footH;

    // Page breaks first, so that each foot can say how many pages there are.
    QList<QList<int>> pages{{}};
    QList<qreal> heights;
    qreal used = 0;
    for (int i = 0; i < m_snap.rows.size(); ++i) {
        const qreal h = qMin(rowHeight(m_snap.rows[i]), bodyH);
        heights << h;
        if (used + h > bodyH && !pages.last().isEmpty()) {
            pages << QList<int>{};
            used = 0;
        }
        pages.last() << i;
        used += h;
    }

    const QString printed = m_heading.printedAt.toString(QStringLiteral("yyyy/MM/dd HH:mm"));
    const QPen grid(QColor(0x80, 0x80, 0x80), 0);
    for (int n = 0; n < pages.size(); ++n) {
        if (n > 0)
            printer->newPage();
        qreal y = 0;
        p.setFont(title);
        const qreal titleH = QFontMetricsF(title, printer).height();
        p.drawText(QRectF(0, y, g.width, titleH), Qt::AlignHCenter | Qt::AlignVCenter, m_heading.title);
        y += titleH;
        p.setFont(body);
        if (!m_heading.subtitle.isEmpty()) {
            p.drawText(QRectF(0, y, g.width, lineH), Qt::AlignHCenter | Qt::AlignVCenter, m_heading.subtitle);
            y += lineH;
        }
        p.drawText(QRectF(0, y, g.width, lineH), Qt::AlignRight | Qt::AlignVCenter,
                   QStringLiteral("列印日期：%1").arg(printed));
        y += lineH;

        p.setPen(grid);
        p.setFont(bold);
        if (m_snap.hasBands()) {
            // Neighbouring columns of one band share one box.
            for (int i = 0; i < m_snap.columns.size();) {
                int j = i + 1;
                while (j < m_snap.columns.size() && m_snap.columns[j].band == m_snap.columns[i].band)
                    ++j;
                const QRectF box(g.colX[i], y, g.colX[j - 1] + g.colW[j - 1] - g.colX[i], lineH);
                p.fillRect(box, QColor(0xE8, 0xE8, 0xE8));
                p.drawRect(box);
                p.setPen(Qt::black);
                p.drawText(box, Qt::AlignCenter, m_snap.columns[i].band);
                p.setPen(grid);
                i = j;
            }
            y += lineH;
        }
        for (int i = 0; i < m_snap.columns.size(); ++i) {
            const QRectF box(g.colX[i], y, g.colW[i], captionRowH);
            p.fillRect(box, QColor(0xF2, 0xF2, 0xF2));
            p.drawRect(box);
            p.setPen(Qt::black);
            p.drawText(box.adjusted(pad, 0, -pad, 0), Qt::AlignCenter | kCellFlags, m_snap.columns[i].caption);
            p.setPen(grid);
        }
        y += captionRowH;

        p.setFont(body);
        for (int i : pages[n]) {
            const ShownRow& r = m_snap.rows[i];
            const qreal h = heights[i];
            if (r.groupLine) {
                const QRectF box(0, y, g.width, h);
                p.fillRect(box, QColor(0xF7, 0xF7, 0xF0));
                p.drawRect(box);
                p.setPen(Qt::black);
                p.setFont(bold);
                p.drawText(box.adjusted(pad, 0, -pad, 0), Qt::AlignLeft | Qt::AlignVCenter, r.texts.value(0));
                p.setFont(body);
                p.setPen(grid);
            } else {
                for (int c = 0; c < g.colW.size(); ++c) {
                    const QRectF box(g.colX[c], y, g.colW[c], h);
                    p.drawRect(box);
                    p.setPen(Qt::black);
                    Qt::Alignment a = m_snap.columns[c].align & Qt::AlignHorizontal_Mask;
                    p.drawText(box.adjusted(pad, pad, -pad, -pad),
                               int(a ? a : Qt::AlignLeft) | Qt::AlignVCenter | kCellFlags, r.texts.value(c));
                    p.setPen(grid);
                }
            }
            y += h;
        }
        p.setPen(Qt::black);
        p.drawText(QRectF(0, g.height - lineH, g.width, lineH), Qt::AlignHCenter | Qt::AlignVCenter,
                   QStringLiteral("第 %1 頁，共 %2 頁").arg(n + 1).arg(pages.size()));
    }
    p.end();
    return int(pages.size());
}

GridPrintLayout gridPrintLayout(const DBGrid& grid, const PrintHeading& heading)
{
    const bool longList = grid.model()->rowCount() > 2000;
    GridSnapshot snap = snapshotGrid(grid, [longList](int done, int total) {
        if (longList && total > 0)
            Tfm_Base::ShowProgress(quint8(qMin(99, done * 100 / total)));
    });
    if (longList)
        Tfm_Base::ShowProgress(100);
    return GridPrintLayout(std::move(snap), heading);
}

static void preparePrinter(QPrinter& printer, int columns)
{
    printer.setPageSize(QPageSize(QPageSize::A4));
    // A grid of many columns goes across the long side of the sheet.
    printer.setPageOrientation(columns > 7 ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setPageMargins(QMarginsF(12, 12, 12, 12), QPageLayout::Millimeter);
}

bool printGridToPdf(const DBGrid& grid, const PrintHeading& heading, const QString& path, QString* error)
{
    const GridPrintLayout layout = gridPrintLayout(grid, heading);
    QPrinter printer(QPrinter::HighResolution);
    preparePrinter(printer, layout.columnCount());
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setDocName(heading.title);
    if (layout.print(&printer) == 0 || !QFileInfo(path).isFile()) {
        if (error)
            *error = QStringLiteral("無法寫入檔案「%1」。").arg(path);
        return false;
    }
    return true;
}

void previewGridPrint(const DBGrid& grid, const PrintHeading& heading, QWidget* parent)
{
    const GridPrintLayout layout = gridPrintLayout(grid, heading);
    QPrinter printer(QPrinter::HighResolution);
    preparePrinter(printer, layout.columnCount());
    printer.setDocName(heading.title);
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("PrintPreview"));
    dialog.setWindowTitle(QStringLiteral("預覽列印 - %1").arg(heading.title));
    dialog.resize(900, 700);
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&layout](QPrinter* p) { layout.print(p); });
    dialog.exec();
}
