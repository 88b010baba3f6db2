// The receipt's pages on a till roll.
#include "desk/UReceiptPrint.h"

#include "core/Prompts.h"
#include "db/Database.h"
#include "desk/DeskReceipt.h"
#include "desk/DeskSession.h"
#include "framework/PdfText.h"

#include <QAction>
#include <QActionGroup>
#include <QFileInfo>
#include <QMenu>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QToolBar>

namespace {

const QString kShopTitle = QStringLiteral("租書系統");
constexpr qreal kMarginMm = 4;
constexpr qreal kFontPt = 8.5; // a wide character about 3 mm: 32 columns on 58 mm, 48 on 80 mm
constexpr qreal kLineMm = 4.2;

QFont receiptFont()
{
    QFont f(QStringLiteral("Noto Sans Mono CJK TC"));
    f.setStyleHint(QFont::Monospace);
    f.setPointSizeF(kFontPt);
    return f;
}

} // namespace

int ReceiptPrint::widthFor(int rollMm)
{
    return rollMm <= 58 ? 32 : 48;
}

bool ReceiptPrint::print(QPrinter* printer, const QStringList& lines, int rollMm)
{
    const qreal length = 2 * kMarginMm + kLineMm * (lines.size() + 1);
    printer->setPageSize(QPageSize(QSizeF(rollMm, length), QPageSize::Millimeter,
                                   QStringLiteral("收據 %1 mm").arg(rollMm), QPageSize::ExactMatch));
    printer->setPageOrientation(QPageLayout::Portrait);
    printer->setPageMargins(QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm), QPageLayout::Millimeter);
    QPainter p;
    if (!p.begin(printer))
        return false;
    p.setFont(receiptFont());
    const qreal dotsPerMm = printer->resolution() / 25.4;
    const qreal line = kLineMm * dotsPerMm;
    const qreal width = (rollMm - 2 * kMarginMm) * dotsPerMm;
    for (int i = 0; i < lines.size(); ++i)
        p.drawText(QRectF(0, i * line, width, line), Qt::AlignLeft | Qt::AlignVCenter, lines[i]);
    const bool ended = p.end();
    PdfText::afterPrint(printer);
    return ended;
}

bool ReceiptPrint::toPdf(const Receipt& receipt, int rollMm, const QString& path, QString* error)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    if (!print(&printer, DeskReceipt::text(receipt, kShopTitle, widthFor(rollMm)), rollMm) ||
        !QFileInfo(path).isFile()) {
        if (error)
            *error = QStringLiteral("無法寫入檔案「%1」。").arg(path);
        return false;
    }
    return true;
}

void ReceiptPrint::preview(const Receipt& receipt, QWidget* parent)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("收據"));
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("ReceiptPreview"));
    dialog.setWindowTitle(QStringLiteral("列印收據"));
    dialog.resize(600, 700);
    int roll = 80;
    if (auto* bar = dialog.findChild<QToolBar*>()) {
        bar->addSeparator();
        auto* rolls = new QActionGroup(&dialog);
        for (int mm : {58, 80}) {
            QAction* a = bar->addAction(QStringLiteral("%1 mm").arg(mm));
            a->setCheckable(true);
            a->setChecked(mm == roll);
            rolls->addAction(a);
            QObject::connect(a, &QAction::triggered, &dialog, [&dialog, &roll, mm] {
                roll = mm;
                dialog.findChild<QPrintPreviewWidget*>()->updatePreview();
            });
        }
    }
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&receipt, &roll](QPrinter* p) {
        print(p, DeskReceipt::text(receipt, kShopTitle, widthFor(roll)), roll);
    });
    dialog.exec();
}

void ReceiptPrint::addMenuEntry(QMenu* menu, DeskSession& session, QWidget* desk)
{
    QAction* a = menu->addAction(QStringLiteral("列印收據"));
    a->setObjectName(QStringLiteral("ActionReceipt"));
    QObject::connect(a, &QAction::triggered, desk, [&session, desk] {
        Database& db = session.qryGuest().database();
        QString customer = session.customerOpen() ? session.guest().GuestCode : session.history()[0].code;
        if (customer.isEmpty())
            customer = DeskReceipt::lastSettledCustomer(db);
        const Receipt receipt = customer.isEmpty() ? Receipt() : DeskReceipt::lastVisit(db, customer);
        if (receipt.isEmpty()) {
            Prompts::msgBox(QStringLiteral("沒有結帳過的交易，沒有收據可以列印。"), QStringLiteral("列印收據"),
                            QStringLiteral("Inf"));
            return;
        }
        preview(receipt, desk);
    });
}
