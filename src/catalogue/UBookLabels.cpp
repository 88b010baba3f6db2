#include "catalogue/UBookLabels.h"

#include "catalogue/BookLabels.h"
#include "core/Prompts.h"
#include "db/Clock.h"
#include "framework/LabelPrint.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace {

const QString kCaption = QStringLiteral("列印書本標籤");
constexpr int kManyLabels = 300;

} // namespace

namespace BookLabelPrint {

bool confirmMany(int count)
{
    return count <= kManyLabels
           || Prompts::confirm(QStringLiteral("要列印 %1 張標籤嗎？").arg(count), kCaption, Buttons::YesNo) == Answer::Yes;
}

void preview(Database& db, const QStringList& codes, QWidget* parent)
{
    if (codes.isEmpty()) {
        Prompts::msgBox(QStringLiteral("沒有要列印標籤的書。"), kCaption, QStringLiteral("Inf"));
        return;
    }
    const QList<Label> labels = BookLabels::labels(db, codes);
    LabelPrint::preview(labels, QStringLiteral("books"), kCaption, parent);
}

void fromRegistration(Database& db, const QString& currentCode, QWidget* parent)
{
    const QStringList today = BookLabels::stockedOn(db, Clock::today());
    QDialog d(parent);
    d.setObjectName(QStringLiteral("BookLabelChoice"));
    d.setWindowTitle(kCaption);
    auto* grid = new QGridLayout(&d);
    auto* thisBook = new QRadioButton(QStringLiteral("這本書（%1）").arg(currentCode), &d);
    thisBook->setObjectName(QStringLiteral("rdoThis"));
    thisBook->setEnabled(!currentCode.isEmpty());
    auto* stocked = new QRadioButton(QStringLiteral("今天進書的書（%1 本）").arg(today.size()), &d);
    stocked->setObjectName(QStringLiteral("rdoToday"));
    auto* range = new QRadioButton(QStringLiteral("條碼號從："), &d);
    range->setObjectName(QStringLiteral("rdoRange"));
    auto* from = new QLineEdit(currentCode, &d);
    from->setObjectName(QStringLiteral("edtFrom"));
    auto* to = new QLineEdit(currentCode, &d);
    to->setObjectName(QStringLiteral("edtTo"));
    (currentCode.isEmpty() ? stocked : thisBook)->setChecked(true);
    QObject::connect(from, &QLineEdit::textEdited, range, [range] { range->setChecked(true); });
    QObject::connect(to, &QLineEdit::textEdited, range, [range] { range->setChecked(true); });
    grid->addWidget(thisBook, 0, 0, 1, 3);
    grid->addWidget(stocked, 1, 0, 1, 3);
    grid->addWidget(range, 2, 0);
    grid->addWidget(from, 2, 1);
    grid->addWidget(to, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("到："), &d), 3, 0, Qt::AlignRight);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
    grid->addWidget(buttons, 4, 0, 1, 3);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    if (d.exec() != QDialog::Accepted)
        return;
    QStringList codes;
    if (thisBook->isChecked())
        codes << currentCode;
    else if (stocked->isChecked())
        codes = today;
    else
        codes = BookLabels::between(db, from->text().trimmed(), to->text().trimmed());
    if (confirmMany(int(codes.size())))
        preview(db, codes, parent);
}

} // namespace BookLabelPrint
