// Real dialogs behind the prompt seam.
#include "framework/QtPrompts.h"

#include "framework/HomeField.h"
#include "framework/Ufm_pwdInput.h"
#include "framework/Ufm_pwnEzInput.h"

#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>

namespace {

QMessageBox::Icon iconOf(const QString& kind)
{
    if (kind == QLatin1String("Waning"))
        return QMessageBox::Warning;
    if (kind == QLatin1String("Inf"))
        return QMessageBox::Information;
    if (kind == QLatin1String("Err"))
        return QMessageBox::Critical;
    return QMessageBox::NoIcon;
}

// Gives the window that was in front before a box its place back once the box is gone. Left to
// the window system, a tool window (the pay window over the desk) lost it to its owner, and the
// next key (F12) then acted on the desk.
class FrontKeeper {
public:
    FrontKeeper() : m_window(QApplication::activeWindow()), m_focus(QApplication::focusWidget()) {}
    ~FrontKeeper()
    {
        if (!m_window || !m_window->isVisible())
            return;
        m_window->raise();
        m_window->activateWindow();
        // A window with a home field (the desk's input box) takes the keys there, text selected.
        if (HomeField::focus(m_window))
            return;
        if (m_focus && m_focus->window() == m_window && m_focus->isVisible() && m_focus->isEnabled())
            m_focus->setFocus(Qt::OtherFocusReason);
    }
    QWidget* window() const { return m_window; }

private:
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_focus;
};
// While a box is up its keys are its own, but a plain letter or digit answers nothing: a box
// would take a letter as its button's Alt letter ("否(N)"), and a scan typed into it would answer
// the question and leave the rest of its code for the window behind.
class PlainKeysEaten : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier))
            return false;
        const QString text = key->text();
        return !text.isEmpty() && text.at(0).isPrint() && key->key() != Qt::Key_Space;
    }
};

// Texts written for another system end lines with "\n\r" or "\r\n": one line break each.
QString oneBreakPerLine(QString text)
{
    text.replace(QLatin1String("\n\r"), QLatin1String("\n"));
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// A message box is as wide as its text needs, not as its title: widen it so the window
// manager shows the whole caption beside its buttons.
void fitCaption(QMessageBox& box, const QString& caption)
{
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return;
    QFont titleFont = box.font();
    titleFont.setBold(true);
    constexpr int kTitleButtons = 140; // the title bar's own buttons and margins
    const int width = QFontMetrics(titleFont).horizontalAdvance(caption) + kTitleButtons;
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

// Shows a reused dialog over the window it asks for, stacked above it.
void placeOver(QDialog* dialog)
{
    QWidget* owner = QApplication::activeWindow();
    if (owner == dialog)
        owner = nullptr;
    dialog->setParent(owner, dialog->windowFlags());
    const QRect over =
        owner ? owner->frameGeometry() : (dialog->screen() ? dialog->screen()->availableGeometry() : QRect());
    if (over.isValid())
        dialog->move(over.center() - dialog->rect().center());
}

// Ends the tie to the owner, so a reused dialog never goes down with a window that closes.
void release(QDialog* dialog)
{
    dialog->setParent(nullptr, dialog->windowFlags());
}

} // namespace

QtPrompts::QtPrompts() = default;

QtPrompts::~QtPrompts()
{
    delete m_ez;
    delete m_change;
}

Answer QtPrompts::show(const QString& kind, const QString& text, const QString& caption, Buttons buttons)
{
    const FrontKeeper front;
    QMessageBox box(iconOf(kind), caption, oneBreakPerLine(text), QMessageBox::NoButton, front.window());
    box.setWindowModality(Qt::ApplicationModal);
    // Its parent may be no window at all (none active just after a modal one closed): above the
    // windows that stay on top (the pay window, book registration) it is seen all the same.
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // Every question's default is its safe answer: a scanner's Enter never says yes to throwing
    // work away, closing the program or deleting a record.
    switch (buttons) {
    case Buttons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case Buttons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Cancel);
        box.setEscapeButton(QMessageBox::Cancel);
        break;
    case Buttons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::No);
        box.setEscapeButton(QMessageBox::No);
        break;
    }
    PlainKeysEaten eater;
    box.installEventFilter(&eater);
    fitCaption(box, caption);
    box.exec();
    switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::Ok:
        return Answer::Ok;
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    default:
        // Closed without a button: the safe answer of the question.
        return buttons == Buttons::YesNo ? Answer::No : buttons == Buttons::Ok ? Answer::Ok : Answer::Cancel;
    }
}

QString QtPrompts::askPassword(const QString& initialText)
{
    const FrontKeeper front;
    Tfm_pwnEzInput* dialog = passwordDialog();
    placeOver(dialog);
    const QString answer = dialog->ask(initialText);
    release(dialog);
    return answer;
}

PasswordChange QtPrompts::askPasswordChange(const QString& caption, const QString& prompt, const QString& initialNew,
                                            const QString& oldPassword)
{
    const FrontKeeper front;
    Tfm_pwdInput* dialog = passwordChangeDialog();
    placeOver(dialog);
    const PasswordChange answer = dialog->ask(caption, prompt, initialNew, oldPassword);
    release(dialog);
    return answer;
}

void QtPrompts::beep()
{
    QApplication::beep();
}

Tfm_pwnEzInput* QtPrompts::passwordDialog()
{
    if (!m_ez) {
        m_ez = new Tfm_pwnEzInput;
        m_ez->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    }
    return m_ez;
}

Tfm_pwdInput* QtPrompts::passwordChangeDialog()
{
    if (!m_change) {
        m_change = new Tfm_pwdInput;
        m_change->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    }
    return m_change;
}
