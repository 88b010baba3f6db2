// The page of printed charts.
#include "framework/ChartPrint.h"

#include <QFileInfo>
#include <QGraphicsView>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QWidget>

namespace {

void preparePrinter(QPrinter& printer, const QString& title)
{
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setPageMargins(QMarginsF(12, 12, 12, 12), QPageLayout::Millimeter);
    printer.setDocName(title);
}

} // namespace

bool printCharts(const QList<QWidget*>& charts, const PrintHeading& heading, QPrinter* printer)
{
    QPainter p;
    if (!p.begin(printer))
        return false;
    const QRectF page = printer->pageLayout().paintRectPixels(printer->resolution());
    QFont title = printFont(14);
    title.setBold(true);
    const QFont body = printFont(9);
    const qreal titleH = QFontMetricsF(title, printer).height();
    const qreal lineH = QFontMetricsF(body, printer).height() * 1.5;
    qreal y = 0;
    p.setFont(title);
    p.drawText(QRectF(0, y, page.width(), titleH), Qt::AlignHCenter | Qt::AlignVCenter, heading.title);
    y += titleH;
    p.setFont(body);
    if (!heading.subtitle.isEmpty()) {
        p.drawText(QRectF(0, y, page.width(), lineH), Qt::AlignHCenter | Qt::AlignVCenter, heading.subtitle);
        y += lineH;
    }
    p.drawText(QRectF(0, y, page.width(), lineH), Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral("列印日期：%1").arg(heading.printedAt.toString(QStringLiteral("yyyy/MM/dd HH:mm"))));
    y += lineH;

    // The charts one under the other (side by side when they are wider than high together, as the
    // three pies are), each keeping the shape it has on screen.
    QList<QWidget*> shown;
    for (QWidget* w : charts)
        if (w && w->isVisible())
            shown << w;
    if (shown.isEmpty()) {
        p.end();
        return true;
    }
    const bool across = shown.size() > 1 && shown.first()->width() <= shown.first()->height() * 1.5;
    const QRectF area(0, y, page.width(), page.height() - y);
    for (int i = 0; i < shown.size(); ++i) {
        const qreal n = shown.size();
        const QRectF slot =
            across ? QRectF(area.left() + area.width() * i / n, area.top(), area.width() / n, area.height())
                   : QRectF(area.left(), area.top() + area.height() * i / n, area.width(), area.height() / n);
        QWidget* w = shown[i];
        const QSizeF size = QSizeF(w->size()).scaled(slot.size(), Qt::KeepAspectRatio);
        const QRectF target(slot.center() - QPointF(size.width() / 2, size.height() / 2), size);
        if (auto* view = qobject_cast<QGraphicsView*>(w)) {
            // The scene itself: lines and text stay sharp on paper.
            view->render(&p, target, view->viewport()->rect(), Qt::KeepAspectRatio);
        } else {
            p.save();
            p.translate(target.topLeft());
            p.scale(target.width() / w->width(), target.height() / w->height());
            w->render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
            p.restore();
        }
    }
    p.end();
    return true;
}

bool printChartsToPdf(const QList<QWidget*>& charts, const PrintHeading& heading, const QString& path, QString* error)
{
    QPrinter printer(QPrinter::HighResolution);
    preparePrinter(printer, heading.title);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    if (!printCharts(charts, heading, &printer) || !QFileInfo(path).isFile()) {
        if (error)
            *error = QStringLiteral("無法寫入檔案「%1」。").arg(path);
        return false;
    }
    return true;
}

void previewChartPrint(const QList<QWidget*>& charts, const PrintHeading& heading, QWidget* parent)
{
    QPrinter printer(QPrinter::HighResolution);
    preparePrinter(printer, heading.title);
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("PrintPreview"));
    dialog.setWindowTitle(QStringLiteral("預覽列印 - %1").arg(heading.title));
    dialog.resize(900, 700);
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&](QPrinter* printerShown) { printCharts(charts, heading, printerShown); });
    dialog.exec();
}
