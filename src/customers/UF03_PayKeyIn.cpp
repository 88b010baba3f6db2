// The manual-amount dialog: typed money, proposed points, and the confirmation.
#include "customers/UF03_PayKeyIn.h"

#include "customers/Payments.h"
#include "framework/HomeField.h"
#include "framework/OkCancelButtons.h"
#include "framework/RoundedCorners.h"
#include "framework/ShopApplication.h"

#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

TF03_PayKeyIn* F03_PayKeyIn = nullptr;

QLineEdit* newWholeNumberBox(const QString& objectName, QWidget* parent)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(objectName);
    // Nine digits at most: more than the journal takes is still typed whole, and refused
    // with a message when booked, instead of being cut or wrapped.
    box->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), box));
    box->setAlignment(Qt::AlignRight);
    return box;
}

qint64 wholeNumberOf(const QLineEdit* box)
{
    return box->text().toLongLong();
}

namespace {

// A focus change that the user made inside the window, not one from switching windows or a popup.
bool leftByUser(const QEvent* event)
{
    const auto reason = static_cast<const QFocusEvent*>(event)->reason();
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

} // namespace

TF03_PayKeyIn::TF03_PayKeyIn(QWidget* owner) : Tfm_Base(owner)
{
    setObjectName(QStringLiteral("F03_PayKeyIn"));
    setWindowTitle(QStringLiteral("   自行輸入金額"));
    setWindowFlag(Qt::WindowStaysOnTopHint, true);

    auto* grid = new QGridLayout(surface());
    grid->setContentsMargins(24, 20, 24, 16);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(10);
    edtMoney = newWholeNumberBox(QStringLiteral("edtMoney"), surface());
    edtPiece = newWholeNumberBox(QStringLiteral("edtPiece"), surface());
    grid->addWidget(new QLabel(QStringLiteral("金額："), surface()), 0, 0, Qt::AlignRight);
    grid->addWidget(edtMoney, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("產生點數："), surface()), 1, 0, Qt::AlignRight);
    grid->addWidget(edtPiece, 1, 1);

    QHBoxLayout* buttons = makeOkCancelRow(surface(), btnOK, btnCancel);
    // Enter on a focused button presses it, as in a dialog.
    btnOK->setAutoDefault(true);
    btnCancel->setAutoDefault(true);
    grid->addLayout(buttons, 2, 0, 1, 2);

    setTabOrder(edtMoney, edtPiece);
    setTabOrder(edtPiece, btnOK);
    setTabOrder(btnOK, btnCancel);
    setKeyNavigation(KeyNav::Enter);
    edtMoney->installEventFilter(this);

    connect(btnOK, &QPushButton::clicked, this, [this] { guarded([this] { confirm(); }); });
    // Points the clerk types stand for the amount shown at that moment.
    connect(edtPiece, &QLineEdit::textEdited, this, [this] {
        m_pointsFor = edtMoney->text().isEmpty() ? std::nullopt : std::optional<qint64>(wholeNumberOf(edtMoney));
    });
    connect(btnCancel, &QPushButton::clicked, this, &TF03_PayKeyIn::exitWindow);
    HomeField::closeOnEscape(this);
    resize(300, 160);
    keepRoundedCorners(this);
}

bool TF03_PayKeyIn::proposePoints()
{
    if (edtMoney->text().isEmpty())
        return false;
    const qint64 amount = wholeNumberOf(edtMoney);
    const auto rate = Payments::coveringRate(amount);
    if (!rate)
        return false;
    edtPiece->setText(QString::number(Payments::proposedPoints(amount, *rate)));
    m_pointsFor = amount;
    return true;
}

void TF03_PayKeyIn::confirm()
{
    // "確定" also comes by its Alt key and by Enter without the amount box being left: the
    // points must stand for the amount shown now, never for one typed before it.
    const qint64 amount = wholeNumberOf(edtMoney);
    if (amount == 0) {
        MsgBox(QStringLiteral("請輸入金額！"), QStringLiteral("金額的錯誤！"), QStringLiteral("Waning"));
        edtMoney->setFocus(Qt::OtherFocusReason);
        edtMoney->selectAll();
        return;
    }
    if (m_pointsFor != amount && !proposePoints() && m_pointsFor) {
        MsgBox(QStringLiteral("產生點數是依照之前的金額算的，沒有方案涵蓋金額 %1，請輸入這筆的產生點數！").arg(amount),
               QStringLiteral("產生點數"), QStringLiteral("Waning"));
        edtPiece->setFocus(Qt::OtherFocusReason);
        edtPiece->selectAll();
        return;
    }
    emit confirmed(amount, wholeNumberOf(edtPiece));
}

bool TF03_PayKeyIn::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edtMoney && event->type() == QEvent::FocusOut && leftByUser(event))
        guarded([this] { proposePoints(); });
    return Tfm_Base::eventFilter(watched, event);
}

void TF03_PayKeyIn::showEvent(QShowEvent* event)
{
    Tfm_Base::showEvent(event);
    edtMoney->setFocus(Qt::OtherFocusReason);
}
