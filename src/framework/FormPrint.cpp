// One window's figures on paper.
#include "framework/FormPrint.h"

#include "framework/PdfText.h"

#include <QAbstractSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>

namespace {

QString shownText(const QWidget* w)
{
    if (const auto* e = qobject_cast<const QLineEdit*>(w))
        return e->text();
    if (const auto* l = qobject_cast<const QLabel*>(w))
        return l->text();
    if (const auto* s = qobject_cast<const QAbstractSpinBox*>(w))
        return s->text();
    return {};
}

QString captionOf(const QLayoutItem* item)
{
    const auto* l = item ? qobject_cast<const QLabel*>(item->widget()) : nullptr;
    QString t = l ? l->text() : QString();
    if (t.endsWith(QChar(0xFF1A)) || t.endsWith(QLatin1Char(':')))
        t.chop(1);
    return t.remove(QLatin1Char('&'));
}

} // namespace

QList<FormSection> formSections(const QWidget* surface)
{
    QList<const QGroupBox*> groups;
    for (const QGroupBox* g : surface->findChildren<QGroupBox*>())
        if (!g->isHidden())
            groups << g;
    std::stable_sort(groups.begin(), groups.end(), [surface](const QGroupBox* a, const QGroupBox* b) {
        const QPoint pa = a->mapTo(surface, QPoint()), pb = b->mapTo(surface, QPoint());
        return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
    });
    QList<FormSection> out;
    for (const QGroupBox* g : groups) {
        const auto* form = qobject_cast<const QFormLayout*>(g->layout());
        if (!form)
            continue;
        FormSection s{g->title().remove(QLatin1Char('&')), {}};
        for (int r = 0; r < form->rowCount(); ++r) {
            const QLayoutItem* field = form->itemAt(r, QFormLayout::FieldRole);
            if (field && field->widget() && !field->widget()->isHidden())
                s.rows.append({captionOf(form->itemAt(r, QFormLayout::LabelRole)), shownText(field->widget())});
        }
        out << s;
    }
    return out;
}

bool printForm(QPrinter* printer, const QList<FormSection>& sections, const PrintHeading& heading)
{
    printer->setPageSize(QPageSize(QPageSize::A4));
    printer->setPageOrientation(QPageLayout::Portrait);
    printer->setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
    QPainter p;
    if (!p.begin(printer))
        return false;
    const QRectF page = printer->pageLayout().paintRectPixels(printer->resolution());
    QFont title = printFont(16), bold = printFont(11);
    title.setBold(true);
    bold.setBold(true);
    const QFont body = printFont(11);
    const QFontMetricsF tfm(title, printer), bfm(body, printer);
    const qreal line = bfm.height() * 1.6, pad = bfm.height() * 0.5;

    p.setFont(title);
    p.drawText(QRectF(0, 0, page.width(), tfm.height()), Qt::AlignCenter, heading.title);
    qreal y = tfm.height() + pad;
    p.setFont(body);
    if (!heading.subtitle.isEmpty()) {
        p.drawText(QRectF(0, y, page.width(), line), Qt::AlignCenter, heading.subtitle);
        y += line;
    }
    p.drawText(QRectF(0, y, page.width(), line), Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral("列印日期：%1").arg(heading.printedAt.toString(QStringLiteral("yyyy/MM/dd HH:mm"))));
    y += line + pad;

    // Up to three sections side by side; more go on in further rows of boxes.
    const int across = int(qMin<qsizetype>(3, qMax<qsizetype>(1, sections.size())));
    const qreal gap = pad * 2, boxW = (page.width() - gap * (across - 1)) / across;
    for (int first = 0; first < sections.size(); first += across) {
        qreal tallest = 0;
        for (int i = first; i < qMin<qsizetype>(first + across, sections.size()); ++i) {
            const FormSection& s = sections[i];
            const qreal x = (i - first) * (boxW + gap);
            const QRectF box(x, y, boxW, line * (s.rows.size() + 1) + pad);
            tallest = qMax(tallest, box.height());
            p.setPen(QPen(Qt::gray, 0));
            p.drawRect(box);
            p.fillRect(QRectF(x, y, boxW, line), QColor(0xEE, 0xEE, 0xEE));
            p.setPen(Qt::black);
            p.setFont(bold);
            p.drawText(QRectF(x + pad, y, boxW - 2 * pad, line), Qt::AlignLeft | Qt::AlignVCenter, s.title);
            p.setFont(body);
            for (int r = 0; r < s.rows.size(); ++r) {
                const QRectF row(x + pad, y + line * (r + 1), boxW - 2 * pad, line);
                p.drawText(row, Qt::AlignLeft | Qt::AlignVCenter, s.rows[r].first);
                p.drawText(row, Qt::AlignRight | Qt::AlignVCenter, s.rows[r].second);
            }
        }
        y += tallest + gap;
    }
    const bool ended = p.end();
    PdfText::afterPrint(printer);
    return ended;
}

bool printFormToPdf(const QWidget* surface, const PrintHeading& heading, const QString& path, QString* error)
{
    return printFormToPdf(formSections(surface), heading, path, error);
}

bool printFormToPdf(const QList<FormSection>& sections, const PrintHeading& heading, const QString& path,
                    QString* error)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setDocName(heading.title);
    if (!printForm(&printer, sections, heading) || !QFileInfo(path).isFile()) {
        if (error)
            *error = QStringLiteral("無法寫入檔案「%1」。").arg(path);
        return false;
    }
    return true;
}

void previewFormPrint(const QWidget* surface, const PrintHeading& heading, QWidget* parent)
{
    previewFormPrint(formSections(surface), heading, parent);
}

void previewFormPrint(const QList<FormSection>& sections, const PrintHeading& heading, QWidget* parent)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(heading.title);
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("PrintPreview"));
    dialog.setWindowTitle(QStringLiteral("預覽列印 - %1").arg(heading.title));
    dialog.resize(800, 900);
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&](QPrinter* p) { printForm(p, sections, heading); });
    dialog.exec();
}
