// The pages of a printed grid.
#include "framework/GridPrint.h"

#include "framework/DBGrid.h"
#include "framework/PdfText.h"
#include "framework/Ufm_Base.h"

#include <QFileInfo>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>

namespace {

constexpr qreal kBodyPt = 9;
constexpr qreal kSmallestPt = 7;

// Numbers, amounts, dates and check marks are shown on one line; text may wrap.
bool oneLine(ColumnKind k) { return k != ColumnKind::Text && k != ColumnKind::Lookup; }

bool isWide(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x2E80 && u <= 0xA4CF) || (u >= 0xAC00 && u <= 0xD7A3) || (u >= 0xF900 && u <= 0xFAFF) ||
           (u >= 0xFE30 && u <= 0xFE4F) || (u >= 0xFF00 && u <= 0xFF60) || c.isSurrogate();
}

// The widest piece of a text that must stay on one line: a run without spaces, where the line may
// break only around wide (CJK) characters.
qreal longestRun(const QString& s, const QFontMetricsF& fm)
{
    qreal best = 0;
    QString run;
    auto flush = [&] {
        if (!run.isEmpty())
            best = qMax(best, fm.horizontalAdvance(run));
        run.clear();
    };
    for (QChar c : s) {
        if (c.isSpace()) {
            flush();
        } else if (isWide(c) && !c.isSurrogate()) {
            flush();
            best = qMax(best, fm.horizontalAdvance(c));
        } else {
            run += c;
        }
    }
    flush();
    return best;
}

qreal widestLine(const QString& s, const QFontMetricsF& fm)
{
    qreal w = 0;
    for (const QString& line : s.split(QLatin1Char('\n')))
        w = qMax(w, fm.horizontalAdvance(line));
    return w;
}

// What each column needs at the body size: the width that keeps its longest piece whole, and the
// width that shows its longest line.
struct Needs {
    QList<qreal> least, natural;
};

Needs measure(const GridSnapshot& snap, const QFont& body, const QFont& bold, const QPaintDevice* device)
{
    const QFontMetricsF fm(body, device), boldFm(bold, device);
    // A text column may wrap, but never narrower than four characters: a name one character a
    // line cannot be read and runs a list over many pages.
    const qreal fourChars = fm.horizontalAdvance(QStringLiteral("字字字字"));
    Needs n;
    for (int i = 0; i < snap.columns.size(); ++i) {
        const ShownColumn& c = snap.columns[i];
        qreal least = qMax(longestRun(c.caption, boldFm), fm.horizontalAdvance(QStringLiteral("00")));
        qreal natural = qMax(widestLine(c.caption, boldFm), least);
        for (const ShownRow& r : snap.rows) {
            if (r.groupLine)
                continue;
            const QString& t = r.texts.value(i);
            const qreal line = widestLine(t, fm);
            least = qMax(least, oneLine(c.kind) ? line : qMax(longestRun(t, fm), qMin(line, fourChars)));
            natural = qMax(natural, line);
        }
        n.least << least;
        n.natural << natural;
    }
    return n;
}

// The columns of one band of pages and their widths.
struct Band {
    QList<int> columns;
    QList<qreal> widths;
};

struct Plan {
    qreal pointSize = kBodyPt;
    QList<Band> bands;
};

// Widths between each column's least and its natural width, filling the page.
QList<qreal> spread(const QList<qreal>& least, const QList<qreal>& natural, qreal width)
{
    qreal sumLeast = 0, sumNatural = 0;
    for (int i = 0; i < least.size(); ++i)
        sumLeast += least[i], sumNatural += natural[i];
    QList<qreal> out;
    for (int i = 0; i < least.size(); ++i) {
        if (sumNatural <= width)
            out << natural[i] * width / sumNatural;
        else if (sumNatural > sumLeast)
            out << least[i] + (width - sumLeast) * (natural[i] - least[i]) / (sumNatural - sumLeast);
        else
            out << least[i];
    }
    return out;
}

Plan planColumns(const Needs& needs, qreal pad, qreal width)
{
    const int n = int(needs.least.size());
    Plan plan;
    auto at = [&](qreal pt, QList<qreal>* least, QList<qreal>* natural) {
        least->clear(), natural->clear();
        qreal sum = 0;
        for (int i = 0; i < n; ++i) {
            const qreal l = needs.least[i] * pt / kBodyPt + 2 * pad;
            *least << l;
            *natural << qMax(l, qMin(needs.natural[i] * pt / kBodyPt + 2 * pad, width * 0.4));
            sum += l;
        }
        return sum;
    };
    QList<qreal> least, natural;
    for (qreal pt = kBodyPt; pt >= kSmallestPt; pt -= 1) {
        if (at(pt, &least, &natural) <= width || n <= 1 || pt == kSmallestPt) {
            plan.pointSize = pt;
            break;
        }
    }
    if (n == 0)
        return plan;
    // Too wide even in the smallest type: bands of pages, each repeating the first column.
    Band band;
    qreal used = 0;
    for (int i = 0; i < n; ++i) {
        if (!band.columns.isEmpty() && used + least[i] > width) {
            plan.bands << band;
            band = Band();
            used = 0;
            if (least[0] + least[i] <= width) {
                band.columns << 0;
                used = least[0];
            }
        }
        band.columns << i;
        used += least[i];
    }
    plan.bands << band;
    for (Band& b : plan.bands) {
        QList<qreal> l, nat;
        for (int c : b.columns)
            l << least[c], nat << natural[c];
        b.widths = spread(l, nat, width);
        // A single piece wider than the page is the one thing that still has to break.
        for (int i = 0; i < b.widths.size(); ++i)
            b.widths[i] = qMin(b.widths[i], width);
    }
    return plan;
}

QFont withSize(const QFont& f, qreal pt, bool bold)
{
    QFont out = f;
    out.setPointSizeF(pt);
    out.setBold(bold);
    return out;
}

// Draws a caption inside its box: in a smaller type when it is too wide, wrapped as a last resort.
void drawFitted(QPainter& p, const QRectF& box, const QString& text, const QFont& font)
{
    QFont f = font;
    for (qreal pt = font.pointSizeF(); pt > 5; pt -= 0.5) {
        f.setPointSizeF(pt);
        if (QFontMetricsF(f, p.device()).horizontalAdvance(text) <= box.width())
            break;
    }
    p.save();
    p.setFont(f);
    p.setClipRect(box);
    p.drawText(box, Qt::AlignCenter | Qt::TextWordWrap | Qt::TextWrapAnywhere, text);
    p.restore();
}

} // namespace

QString cjkPrintFamily() { return QStringLiteral("Noto Sans CJK TC"); }

QFont printFont(qreal pointSize)
{
    // Latin letters and digits from DejaVu Sans: set in the CJK font after a Latin letter they lose
    // their text in the PDF (a search or a copy finds "G" for "G070").
    QFont f;
    f.setFamilies({QStringLiteral("DejaVu Sans"), cjkPrintFamily()});
    f.setPointSizeF(pointSize);
    return f;
}

GridPrintLayout::GridPrintLayout(GridSnapshot snapshot, PrintHeading heading) : m_heading(std::move(heading))
{
    // The grouped column the grid hides is for files: on paper the group headings name it.
    QList<int> keep;
    for (int i = 0; i < snapshot.columns.size(); ++i)
        if (!snapshot.columns[i].fileOnly) {
            keep << i;
            m_snap.columns << snapshot.columns[i];
        }
    for (ShownRow& r : snapshot.rows) {
        if (r.groupLine || keep.size() == snapshot.columns.size()) {
            m_snap.rows << std::move(r);
            continue;
        }
        ShownRow paper;
        for (int i : keep)
            paper.texts << r.texts.value(i);
        m_snap.rows << paper;
    }
}

void GridPrintLayout::preparePrinter(QPrinter* printer) const
{
    printer->setPageSize(QPageSize(QPageSize::A4));
    printer->setPageMargins(QMarginsF(12, 12, 12, 12), QPageLayout::Millimeter);
    printer->setPageOrientation(QPageLayout::Portrait);
    // Across the long side of the sheet when the columns do not fit upright in the body type.
    const QRectF page = printer->pageLayout().paintRectPixels(printer->resolution());
    const Needs needs = measure(m_snap, printFont(kBodyPt), withSize(printFont(kBodyPt), kBodyPt, true), printer);
    const qreal pad = QFontMetricsF(printFont(kBodyPt), printer).height() * 0.25;
    qreal least = 0, natural = 0;
    for (int i = 0; i < needs.least.size(); ++i)
        least += needs.least[i] + 2 * pad, natural += qMin(needs.natural[i] + 2 * pad, page.width() * 0.4);
    if (least > page.width() || natural > page.width() * 1.3)
        printer->setPageOrientation(QPageLayout::Landscape);
}

int GridPrintLayout::print(QPrinter* printer) const
{
    QPainter p;
    if (!p.begin(printer))
        return 0;
    const QRectF page = printer->pageLayout().paintRectPixels(printer->resolution());
    const qreal width = page.width(), height = page.height();
    const QFont base = printFont(kBodyPt);
    const QFont title = withSize(base, 14, true);
    const Needs needs = measure(m_snap, base, withSize(base, kBodyPt, true), printer);
    const qreal basePad = QFontMetricsF(base, printer).height() * 0.25;
    const Plan plan = planColumns(needs, basePad, width);
    const QFont body = withSize(base, plan.pointSize, false), bold = withSize(base, plan.pointSize, true);
    const QFont headingFont = withSize(base, kBodyPt, false);
    const QFontMetricsF fm(body, printer), boldFm(bold, printer), headFm(headingFont, printer);
    const qreal pad = fm.height() * 0.25, lineH = fm.height() + 2 * pad;
    const qreal headLineH = headFm.height() * 1.5;
    const bool hasBands = m_snap.hasBands();

    auto cellFlags = [&](int column, qreal w, const QString& text) {
        const ColumnKind k = m_snap.columns[column].kind;
        if (oneLine(k) && fm.horizontalAdvance(text) <= w + 0.5)
            return int(Qt::TextSingleLine);
        // Wrapped at word and character boundaries; inside a piece only when it is wider than the page.
        return int(Qt::TextWordWrap) |
               (needs.least[column] * plan.pointSize / kBodyPt > w + 0.5 ? int(Qt::TextWrapAnywhere) : 0);
    };

    const QString printed = m_heading.printedAt.toString(QStringLiteral("yyyy/MM/dd HH:mm"));
    const QPen gridPen(QColor(0x80, 0x80, 0x80), 0);
    const int bandsOfPages = int(plan.bands.size());

    // Every band of pages: page breaks first, so that each foot can say how many pages there are.
    struct Page {
        int band;
        QList<int> rows;
        QList<qreal> heights;
    };
    // The caption row of a band: its captions wrap within their columns.
    auto captionHeight = [&](const Band& band) {
        qreal h = lineH;
        for (int i = 0; i < band.columns.size(); ++i)
            h = qMax(h, boldFm.boundingRect(QRectF(0, 0, qMax(band.widths[i] - 2 * pad, 1.0), 1e6),
                                            Qt::TextWordWrap | Qt::TextWrapAnywhere, m_snap.columns[band.columns[i]].caption)
                                .height()
                            + 2 * pad);
        return h;
    };
    QList<Page> pages;
    for (int b = 0; b < bandsOfPages; ++b) {
        const Band& band = plan.bands[b];
        const qreal captionRowH = captionHeight(band);
        const qreal headingH = QFontMetricsF(title, printer).height() +
                               headLineH * (1 + (m_heading.subtitle.isEmpty() ? 0 : 1) + (bandsOfPages > 1 ? 1 : 0));
        const qreal bodyH = height - headingH - captionRowH - (hasBands ? lineH : 0) - headLineH * 1.2;
        auto rowHeight = [&](const ShownRow& r) {
            if (r.groupLine)
                return lineH * 1.5;
            qreal h = lineH;
            for (int i = 0; i < band.columns.size(); ++i) {
                const int c = band.columns[i];
                const qreal w = qMax(band.widths[i] - 2 * pad, 1.0);
                const QString& t = r.texts.value(c);
                h = qMax(h, fm.boundingRect(QRectF(0, 0, w, 1e6), cellFlags(c, w, t), t).height() + 2 * pad);
            }
            return qMin(h, bodyH);
        };
        Page current{b, {}, {}};
        qreal used = 0;
        for (int i = 0; i < m_snap.rows.size(); ++i) {
            const qreal h = rowHeight(m_snap.rows[i]);
            // A heading stays with the first row of its group.
            const qreal keep = m_snap.rows[i].groupLine && i + 1 < m_snap.rows.size() ? lineH : 0;
            if (used + h + keep > bodyH && !current.rows.isEmpty()) {
                pages << current;
                current = Page{b, {}, {}};
                used = 0;
            }
            current.rows << i;
            current.heights << h;
            used += h;
        }
        pages << current;
    }

    for (int n = 0; n < pages.size(); ++n) {
        const Page& pg = pages[n];
        const Band& band = plan.bands[pg.band];
        QList<qreal> colX;
        qreal x = 0;
        for (qreal w : band.widths)
            colX << x, x += w;
        if (n > 0)
            printer->newPage();
        qreal y = 0;
        p.setPen(Qt::black);
        p.setFont(title);
        const qreal titleH = QFontMetricsF(title, printer).height();
        p.drawText(QRectF(0, y, width, titleH), Qt::AlignHCenter | Qt::AlignVCenter, m_heading.title);
        y += titleH;
        p.setFont(headingFont);
        if (!m_heading.subtitle.isEmpty()) {
            p.drawText(QRectF(0, y, width, headLineH), Qt::AlignHCenter | Qt::AlignVCenter, m_heading.subtitle);
            y += headLineH;
        }
        if (bandsOfPages > 1) {
            p.drawText(QRectF(0, y, width, headLineH), Qt::AlignHCenter | Qt::AlignVCenter,
                       QStringLiteral("本表欄位較多，分 %1 段列印，此為第 %2 段").arg(bandsOfPages).arg(pg.band + 1));
            y += headLineH;
        }
        p.drawText(QRectF(0, y, width, headLineH), Qt::AlignRight | Qt::AlignVCenter,
                   QStringLiteral("列印日期：%1").arg(printed));
        y += headLineH;

        p.setPen(gridPen);
        if (hasBands) {
            // Neighbouring columns of one band share one box.
            for (int i = 0; i < band.columns.size();) {
                int j = i + 1;
                const QString name = m_snap.columns[band.columns[i]].band;
                while (j < band.columns.size() && m_snap.columns[band.columns[j]].band == name)
                    ++j;
                const QRectF box(colX[i], y, colX[j - 1] + band.widths[j - 1] - colX[i], lineH);
                p.fillRect(box, QColor(0xE8, 0xE8, 0xE8));
                p.drawRect(box);
                p.setPen(Qt::black);
                drawFitted(p, box.adjusted(pad, 0, -pad, 0), name, bold);
                p.setPen(gridPen);
                i = j;
            }
            y += lineH;
        }
        const qreal captionRowH = captionHeight(band);
        p.setFont(bold);
        for (int i = 0; i < band.columns.size(); ++i) {
            const QRectF box(colX[i], y, band.widths[i], captionRowH);
            p.fillRect(box, QColor(0xF2, 0xF2, 0xF2));
            p.drawRect(box);
            p.setPen(Qt::black);
            p.drawText(box.adjusted(pad, 0, -pad, 0), Qt::AlignCenter | Qt::TextWordWrap | Qt::TextWrapAnywhere,
                       m_snap.columns[band.columns[i]].caption);
            p.setPen(gridPen);
        }
        y += captionRowH;

        for (int k = 0; k < pg.rows.size(); ++k) {
            const ShownRow& r = m_snap.rows[pg.rows[k]];
            const qreal h = pg.heights[k];
            if (r.groupLine) {
                // A heading across the page: the group's value and count, underlined.
                p.setPen(Qt::black);
                p.setFont(bold);
                const QRectF box(0, y + h - lineH, width, lineH);
                p.drawText(box.adjusted(pad, 0, -pad, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                           r.texts.value(0));
                p.setPen(QPen(Qt::black, 0));
                p.drawLine(box.bottomLeft(), box.bottomRight());
                p.setFont(body);
                p.setPen(gridPen);
            } else {
                p.setFont(body);
                for (int i = 0; i < band.columns.size(); ++i) {
                    const int c = band.columns[i];
                    const QRectF box(colX[i], y, band.widths[i], h);
                    p.drawRect(box);
                    p.setPen(Qt::black);
                    const Qt::Alignment a = m_snap.columns[c].align & Qt::AlignHorizontal_Mask;
                    const QRectF inner = box.adjusted(pad, pad, -pad, -pad);
                    const QString& t = r.texts.value(c);
                    p.drawText(inner, int(a ? a : Qt::AlignLeft) | Qt::AlignVCenter | cellFlags(c, inner.width(), t),
                               t);
                    p.setPen(gridPen);
                }
            }
            y += h;
        }
        p.setPen(Qt::black);
        p.setFont(headingFont);
        p.drawText(QRectF(0, height - headLineH, width, headLineH), Qt::AlignHCenter | Qt::AlignVCenter,
                   QStringLiteral("第 %1 頁，共 %2 頁").arg(n + 1).arg(pages.size()));
    }
    p.end();
    PdfText::afterPrint(printer);
    return int(pages.size());
}

GridPrintLayout gridPrintLayout(const DBGrid& grid, const PrintHeading& heading)
{
    const Dataset* ds = grid.dataset();
    const bool longList = ds && ds->isOpen() && ds->recordCount() > 2000;
    GridSnapshot snap = snapshotGrid(grid, [longList](int done, int total) {
        if (longList && total > 0)
            Tfm_Base::ShowProgress(quint8(qMin(99, done * 100 / total)));
    });
    if (longList)
        Tfm_Base::ShowProgress(100);
    return GridPrintLayout(std::move(snap), heading);
}

bool printGridToPdf(const DBGrid& grid, const PrintHeading& heading, const QString& path, QString* error)
{
    const GridPrintLayout layout = gridPrintLayout(grid, heading);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    layout.preparePrinter(&printer);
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
    layout.preparePrinter(&printer);
    printer.setDocName(heading.title);
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("PrintPreview"));
    dialog.setWindowTitle(QStringLiteral("預覽列印 - %1").arg(heading.title));
    dialog.resize(900, 700);
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&layout](QPrinter* p) { layout.print(p); });
    dialog.exec();
}
