// Real dialogs behind the prompt seam.
#include "framework/QtPrompts.h"

#include "framework/Ufm_pwdInput.h"
#include "framework/Ufm_pwnEzInput.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>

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
        if (m_focus && m_focus->window() == m_window && m_focus->isVisible() && m_focus->isEnabled())
            m_focus->setFocus(Qt::OtherFocusReason);
    }
    QWidget* window() const { return m_window; }

private:
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_focus;
};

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
    QMessageBox box(iconOf(kind), caption, text, QMessageBox::NoButton, front.window());
    box.setWindowModality(Qt::ApplicationModal);
    // Its parent may be no window at all (none active just after a modal one closed): above the
    // windows that stay on top (the pay window, book registration) it is seen all the same.
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    switch (buttons) {
    case Buttons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case Buttons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case Buttons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    }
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
    return passwordDialog()->ask(initialText);
}

PasswordChange QtPrompts::askPasswordChange(const QString& caption, const QString& prompt, const QString& initialNew,
                                            const QString& oldPassword)
{
    const FrontKeeper front;
    return passwordChangeDialog()->ask(caption, prompt, initialNew, oldPassword);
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
