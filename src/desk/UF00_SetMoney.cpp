// The price adjustment window. It follows its line by the loan's key, so a desk
// that moved on (another row, a reset, another customer) is never adjusted by it.
#include "desk/UF00_SetMoney.h"

#include "db/Database.h"
#include "desk/DeskSession.h"
#include "framework/DatasetModel.h"
#include "framework/OkCancelButtons.h"
#include "framework/RoundedCorners.h"

#include <QAction>
#include <QCalendarWidget>
#include "framework/DateBox.h"
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

TF00_SetMoney* F00_SetMoney = nullptr;

namespace {

QVariant cell(const Dataset& d, int recNo, const char* field)
{
    return d.valueAt(recNo, d.fieldIndex(QLatin1String(field)));
}

} // namespace

TF00_SetMoney::TF00_SetMoney(QWidget* owner, DeskSession* session, int recNo) : Tfm_Base(owner), m_session(session)
{
    setObjectName(QStringLiteral("F00_SetMoney"));
    setWindowTitle(QStringLiteral("    調價"));
    // A dialog, not a tool window: the desk's window-wide keys never act through it.
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    const Dataset& lines = session->qryBook();
    m_idno = cell(lines, recNo, "idno").toLongLong();

    labCode = new QLabel(cell(lines, recNo, "Book_Code").toString(), surface());
    labCode->setObjectName(QStringLiteral("labCode"));
    labName = new QLabel(cell(lines, recNo, "Name").toString(), surface());
    labName->setObjectName(QStringLiteral("labName"));
    QFont title = labName->font();
    title.setBold(true);
    title.setPointSizeF(title.pointSizeF() * 1.3);
    labName->setFont(title);
    labVol = new QLabel(cell(lines, recNo, "Vol").toString(), surface());
    labVol->setObjectName(QStringLiteral("labVol"));
    edtPiece = new QLineEdit(cell(lines, recNo, "piece").toString(), surface());
    edtPiece->setObjectName(QStringLiteral("edtPiece"));
    // Digits of any length, so a barcode scanned here by mistake arrives whole and is refused,
    // instead of being cut to a price that fits.
    edtPiece->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,18}")), edtPiece));
    edtIDate = new DateBox(QStringLiteral("還書日"), session->lineDue(recNo), surface()); // a renewal shows its own due date
    edtIDate->setObjectName(QStringLiteral("edtIDate"));
    edtIDate->setDisplayFormat(kShownDateFormat);
    MonthCalendar1 = new QCalendarWidget(surface());
    MonthCalendar1->setObjectName(QStringLiteral("MonthCalendar1"));
    MonthCalendar1->setSelectedDate(edtIDate->date());
    QHBoxLayout* buttons = makeOkCancelRow(surface(), btnOK, btnCancel);

    auto* fields = new QGridLayout;
    const std::pair<QString, QWidget*> rows[] = {
        {QStringLiteral("代碼："), labCode},    {QStringLiteral("書名："), labName},
        {QStringLiteral("集數："), labVol},     {QStringLiteral("價格："), edtPiece},
        {QStringLiteral("還書日："), edtIDate},
    };
    int r = 0;
    for (const auto& [text, w] : rows) {
        fields->addWidget(new QLabel(text, surface()), r, 0, Qt::AlignRight);
        fields->addWidget(w, r++, 1);
    }
    fields->setRowStretch(r, 1);
    auto* layout = new QGridLayout(surface());
    layout->setContentsMargins(18, 18, 18, 14);
    layout->addLayout(fields, 0, 0);
    layout->addWidget(MonthCalendar1, 0, 1);
    layout->addLayout(buttons, 1, 0, 1, 2);

    connect(MonthCalendar1, &QCalendarWidget::clicked, edtIDate, &QDateEdit::setDate);
    connect(btnOK, &QPushButton::clicked, this, &TF00_SetMoney::Ok);
    connect(btnCancel, &QPushButton::clicked, this, &QWidget::close);
    // Esc cancels, as "取消(&C)" does.
    auto* esc = new QAction(this);
    esc->setShortcut(QKeySequence(Qt::Key_Escape));
    esc->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(esc);
    connect(esc, &QAction::triggered, this, &QWidget::close);
    connect(session, &DeskSession::changed, this, &TF00_SetMoney::followDesk);
    edtPiece->installEventFilter(this);
    edtIDate->installEventFilter(this);
    // Up and Down move between the fields and never step the date's year or day.
    setTabOrder(edtPiece, edtIDate);
    setTabOrder(edtIDate, btnOK);
    setTabOrder(btnOK, btnCancel);
    setKeyNavigation(KeyNav::Arrows);

    adjustSize();
    keepRoundedCorners(this);
    edtPiece->setFocus();
    edtPiece->selectAll();
}

int TF00_SetMoney::rowOfLoan() const
{
    const Dataset& lines = m_session->qryBook();
    if (!m_session->customerOpen() || !lines.isOpen() || m_idno == 0)
        return 0;
    for (int r = 1; r <= lines.recordCount(); ++r)
        if (cell(lines, r, "idno").toLongLong() == m_idno)
            return r;
    return 0;
}

// The line went away (settled, reset, another customer): nothing is left to adjust.
void TF00_SetMoney::followDesk()
{
    if (isVisible() && rowOfLoan() == 0)
        close();
}

void TF00_SetMoney::Ok()
{
    const int recNo = rowOfLoan();
    if (recNo == 0) {
        close();
        return;
    }
    const QString price = edtPiece->text().trimmed();
    if (m_session->SetLinePrice(recNo, price.isEmpty() ? QVariant(0) : QVariant(price), edtIDate->date())) {
        close();
        return;
    }
    edtPiece->setFocus(); // refused: the next try replaces what was there
    edtPiece->selectAll();
}

bool TF00_SetMoney::eventFilter(QObject* watched, QEvent* event)
{
    // Releasing Enter in the price or the date box acts as OK.
    if (event->type() == QEvent::FocusOut && watched == edtPiece && edtPiece->text().isEmpty())
        edtPiece->setText(QStringLiteral("0")); // an empty price is no price: 0
    // Only the release of an Enter pressed here counts: the press that closed a refusal box
    // leaves its release to the field, and that must not confirm (and refuse) once more.
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) &&
        (watched == edtPiece || watched == edtIDate)) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !key->isAutoRepeat()) {
            if (event->type() == QEvent::KeyPress) {
                m_enterDown = watched;
                return true;
            }
            const bool ours = m_enterDown == watched;
            m_enterDown = nullptr;
            if (ours)
                Ok();
            return true;
        }
    }
    return Tfm_Base::eventFilter(watched, event);
}
