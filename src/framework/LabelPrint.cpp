// Label sheets and cards: layout, barcodes from libzint, the preview and the sheet dialog.
#include "framework/LabelPrint.h"

#include "framework/GridPrint.h"
#include "framework/PdfText.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QFormLayout>
#include <QPaintDevice>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QSettings>
#include <QSpinBox>
#include <QToolBar>

#include <zint.h>

#include <algorithm>
#include <memory>

namespace {

QSettings programSettings() { return QSettings(QStringLiteral("bookrental"), QStringLiteral("bookrental")); }

constexpr double kA4Width = 210, kA4Height = 297;
constexpr double kPaddingMm = 2;

// Where label `slot` (0-based on its page) stands, in millimetres from the page's corner.
QRectF cellMm(const LabelLayout& l, int slot)
{
    if (!l.sheet)
        return QRectF(0, 0, l.pageWidthMm, l.pageHeightMm);
    const double w = (kA4Width - 2 * l.sideMm - (l.columns - 1) * l.gapMm) / l.columns;
    const double h = (kA4Height - 2 * l.topMm - (l.rows - 1) * l.gapMm) / l.rows;
    const int row = slot / l.columns, col = slot % l.columns;
    return QRectF(l.sideMm + col * (w + l.gapMm), l.topMm + row * (h + l.gapMm), w, h);
}

void paintLabel(QPainter& p, const QRectF& cell, double dotsPerMm, const Label& label)
{
    const QRectF inner = cell.adjusted(kPaddingMm * dotsPerMm, kPaddingMm * dotsPerMm, -kPaddingMm * dotsPerMm,
                                       -kPaddingMm * dotsPerMm);
    const double heightMm = inner.height() / dotsPerMm;
    const double headingPt = std::clamp(heightMm * 0.3, 7.0, 16.0);
    const double linePt = std::clamp(headingPt * 0.8, 6.0, 12.0);
    double y = inner.top();
    auto line = [&](const QString& text, double pt, bool bold) {
        QFont f = printFont(pt);
        f.setBold(bold);
        p.setFont(f);
        const QFontMetricsF fm(p.fontMetrics());
        const QString shown = fm.elidedText(text, Qt::ElideRight, inner.width());
        p.drawText(QRectF(inner.left(), y, inner.width(), fm.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
                   shown);
        y += fm.height();
    };
    if (!label.heading.isEmpty())
        line(label.heading, headingPt, true);
    for (const QString& l : label.lines)
        line(l, linePt, false);
    // The barcode takes what is left, its characters under it.
    QFont digits = printFont(linePt);
    p.setFont(digits);
    const QFontMetricsF fm(p.fontMetrics());
    const double gap = 1 * dotsPerMm;
    const QRectF codeText(inner.left(), inner.bottom() - fm.height(), inner.width(), fm.height());
    const QRectF bars(inner.left(), y + gap, inner.width(), codeText.top() - y - gap);
    if (bars.height() > 2 * dotsPerMm)
        LabelPrint::drawBarcode(p, bars, label.code);
    p.setFont(digits);
    p.drawText(codeText, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextDontClip, label.code);
}

} // namespace

LabelLayout LabelLayout::bookDefault() { return LabelLayout(); }

LabelLayout LabelLayout::cardDefault()
{
    LabelLayout l;
    l.sheet = false;
    l.pageWidthMm = 85.6;
    l.pageHeightMm = 54;
    return l;
}

LabelLayout LabelLayout::remembered(const QString& kind)
{
    LabelLayout l = kind == QLatin1String("cards") ? cardDefault() : bookDefault();
    QSettings s = programSettings();
    s.beginGroup(QStringLiteral("labels/") + kind);
    l.sheet = s.value(QStringLiteral("sheet"), l.sheet).toBool();
    l.rows = std::clamp(s.value(QStringLiteral("rows"), l.rows).toInt(), 1, 40);
    l.columns = std::clamp(s.value(QStringLiteral("columns"), l.columns).toInt(), 1, 10);
    l.topMm = s.value(QStringLiteral("top"), l.topMm).toDouble();
    l.sideMm = s.value(QStringLiteral("side"), l.sideMm).toDouble();
    l.gapMm = s.value(QStringLiteral("gap"), l.gapMm).toDouble();
    l.firstFree = std::clamp(s.value(QStringLiteral("firstFree"), l.firstFree).toInt(), 1, l.rows * l.columns);
    l.pageWidthMm = s.value(QStringLiteral("width"), l.pageWidthMm).toDouble();
    l.pageHeightMm = s.value(QStringLiteral("height"), l.pageHeightMm).toDouble();
    return l;
}

void LabelLayout::remember(const QString& kind) const
{
    QSettings s = programSettings();
    s.beginGroup(QStringLiteral("labels/") + kind);
    s.setValue(QStringLiteral("sheet"), sheet);
    s.setValue(QStringLiteral("rows"), rows);
    s.setValue(QStringLiteral("columns"), columns);
    s.setValue(QStringLiteral("top"), topMm);
    s.setValue(QStringLiteral("side"), sideMm);
    s.setValue(QStringLiteral("gap"), gapMm);
    s.setValue(QStringLiteral("firstFree"), firstFree);
    s.setValue(QStringLiteral("width"), pageWidthMm);
    s.setValue(QStringLiteral("height"), pageHeightMm);
}

namespace LabelPrint {

bool drawBarcode(QPainter& p, const QRectF& area, const QString& code)
{
    if (code.isEmpty())
        return false;
    for (QChar c : code)
        if (c.unicode() < 32 || c.unicode() > 126)
            return false;
    std::unique_ptr<zint_symbol, void (*)(zint_symbol*)> symbol(ZBarcode_Create(), ZBarcode_Delete);
    if (!symbol)
        return false;
    symbol->symbology = BARCODE_CODE128;
    symbol->show_hrt = 0;
    const QByteArray data = code.toLatin1();
    if (ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(data.constData()), int(data.size()))
            >= ZINT_ERROR
        || ZBarcode_Buffer_Vector(symbol.get(), 0) >= ZINT_ERROR || !symbol->vector)
        return false;
    const zint_vector* v = symbol->vector;
    // A scanner needs ten modules of white on each side.
    const double modules = symbol->width;
    // Modules wider than half a millimetre only make a short code a block of black.
    const double halfMm = p.device() ? p.device()->logicalDpiX() / 25.4 * 0.5 : area.width();
    const double module = std::min(area.width() / (modules + 20), halfMm);
    const double scaleX = module * modules / v->width;
    const double left = area.left() + (area.width() - modules * module) / 2;
    const double scaleY = area.height() / v->height;
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    for (const zint_vector_rect* r = v->rectangles; r; r = r->next)
        p.drawRect(QRectF(left + r->x * scaleX, area.top() + r->y * scaleY, r->width * scaleX, r->height * scaleY));
    p.restore();
    return true;
}

int print(QPrinter* printer, const QList<Label>& labels, const LabelLayout& layout)
{
    if (layout.sheet) {
        printer->setPageSize(QPageSize(QPageSize::A4));
        printer->setPageOrientation(QPageLayout::Portrait);
    } else {
        // A page size is given upright; a card wider than high is that page turned.
        const double w = layout.pageWidthMm, h = layout.pageHeightMm;
        printer->setPageSize(QPageSize(QSizeF(std::min(w, h), std::max(w, h)), QPageSize::Millimeter,
                                       QStringLiteral("標籤 %1 x %2 mm").arg(w).arg(h), QPageSize::ExactMatch));
        printer->setPageOrientation(w > h ? QPageLayout::Landscape : QPageLayout::Portrait);
    }
    printer->setFullPage(true);
    QPainter p;
    if (!p.begin(printer))
        return 0;
    const double dotsPerMm = printer->resolution() / 25.4;
    const int perPage = layout.perPage();
    int slot = layout.sheet ? std::clamp(layout.firstFree, 1, perPage) - 1 : 0;
    int pages = 1;
    for (const Label& label : labels) {
        if (slot >= perPage) {
            printer->newPage();
            ++pages;
            slot = 0;
        }
        const QRectF mm = cellMm(layout, slot++);
        paintLabel(p, QRectF(mm.left() * dotsPerMm, mm.top() * dotsPerMm, mm.width() * dotsPerMm, mm.height() * dotsPerMm),
                   dotsPerMm, label);
    }
    const bool ended = p.end();
    PdfText::afterPrint(printer);
    return ended ? pages : 0;
}

bool toPdf(const QList<Label>& labels, const LabelLayout& layout, const QString& path, QString* error)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    if (print(&printer, labels, layout) == 0 || !QFileInfo(path).isFile()) {
        if (error)
            *error = QStringLiteral("無法寫入檔案「%1」。").arg(path);
        return false;
    }
    return true;
}

void preview(const QList<Label>& labels, const QString& kind, const QString& title, QWidget* parent)
{
    LabelLayout layout = LabelLayout::remembered(kind);
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(title);
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("LabelPreview"));
    dialog.setWindowTitle(title);
    dialog.resize(800, 900);
    if (auto* bar = dialog.findChild<QToolBar*>()) {
        bar->addSeparator();
        QAction* a = bar->addAction(QStringLiteral("標籤版面…"));
        a->setObjectName(QStringLiteral("ActionLabelLayout"));
        QObject::connect(a, &QAction::triggered, &dialog, [&dialog, &layout, kind] {
            if (editLayout(&layout, &dialog)) {
                layout.remember(kind);
                dialog.findChild<QPrintPreviewWidget*>()->updatePreview();
            }
        });
    }
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&labels, &layout](QPrinter* p) { print(p, labels, layout); });
    dialog.exec();
}

bool editLayout(LabelLayout* layout, QWidget* parent)
{
    QDialog d(parent);
    d.setObjectName(QStringLiteral("LabelLayoutDialog"));
    d.setWindowTitle(QStringLiteral("標籤版面"));
    auto* form = new QFormLayout(&d);
    auto* sheet = new QCheckBox(QStringLiteral("A4 標籤紙（不勾：標籤機捲筒或卡片，每頁一張）"), &d);
    sheet->setObjectName(QStringLiteral("chkSheet"));
    sheet->setChecked(layout->sheet);
    auto spin = [&](const char* name, int lo, int hi, int value) {
        auto* s = new QSpinBox(&d);
        s->setObjectName(QString::fromLatin1(name));
        s->setRange(lo, hi);
        s->setValue(value);
        return s;
    };
    auto mm = [&](const char* name, double lo, double hi, double value) {
        auto* s = new QDoubleSpinBox(&d);
        s->setObjectName(QString::fromLatin1(name));
        s->setRange(lo, hi);
        s->setDecimals(1);
        s->setSuffix(QStringLiteral(" mm"));
        s->setValue(value);
        return s;
    };
    QSpinBox* rows = spin("edtRows", 1, 40, layout->rows);
    QSpinBox* columns = spin("edtColumns", 1, 10, layout->columns);
    QDoubleSpinBox* top = mm("edtTop", 0, 60, layout->topMm);
    QDoubleSpinBox* side = mm("edtSide", 0, 60, layout->sideMm);
    QDoubleSpinBox* gap = mm("edtGap", 0, 30, layout->gapMm);
    QSpinBox* first = spin("edtFirstFree", 1, 400, layout->firstFree);
    QDoubleSpinBox* width = mm("edtWidth", 20, 300, layout->pageWidthMm);
    QDoubleSpinBox* height = mm("edtHeight", 10, 300, layout->pageHeightMm);
    form->addRow(sheet);
    form->addRow(QStringLiteral("列數："), rows);
    form->addRow(QStringLiteral("欄數："), columns);
    form->addRow(QStringLiteral("上下邊界："), top);
    form->addRow(QStringLiteral("左右邊界："), side);
    form->addRow(QStringLiteral("標籤間距："), gap);
    form->addRow(QStringLiteral("從第幾張標籤開始："), first);
    form->addRow(QStringLiteral("捲筒標籤寬："), width);
    form->addRow(QStringLiteral("捲筒標籤高："), height);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    if (d.exec() != QDialog::Accepted)
        return false;
    layout->sheet = sheet->isChecked();
    layout->rows = rows->value();
    layout->columns = columns->value();
    layout->topMm = top->value();
    layout->sideMm = side->value();
    layout->gapMm = gap->value();
    layout->firstFree = std::clamp(first->value(), 1, layout->rows * layout->columns);
    layout->pageWidthMm = width->value();
    layout->pageHeightMm = height->value();
    return true;
}

} // namespace LabelPrint
