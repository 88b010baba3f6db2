// The date box: typing over the digits, the check of what was typed and its refusal.
#include "framework/DateBox.h"

#include "core/Prompts.h"
#include "db/Clock.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>

namespace {

// A focus change that the clerk made inside the window, not a switch to another window or a popup.
bool leftByClerk(const QFocusEvent* event)
{
    const Qt::FocusReason r = event->reason();
    return r != Qt::ActiveWindowFocusReason && r != Qt::PopupFocusReason && r != Qt::MenuBarFocusReason;
}

// The date changes once the clerk has typed it whole (or leaves the box, or presses Enter),
// never to the half-typed dates on the way ("2026/02/10" on the way to "2026/02/30").
void settle(QDateEdit* box)
{
    box->setKeyboardTracking(false);
}

bool isSeparatorKey(const QString& text)
{
    return text == QLatin1String("/") || text == QLatin1String("-") || text == QLatin1String(".");
}

} // namespace

DateBox::DateBox(QWidget* parent) : QDateEdit(parent)
{
    settle(this);
}

DateBox::DateBox(const QString& caption, QWidget* parent) : QDateEdit(parent), m_caption(caption)
{
    settle(this);
}

DateBox::DateBox(const QString& caption, const QDate& date, QWidget* parent)
    : QDateEdit(date, parent), m_caption(caption)
{
    settle(this);
}



QString DateBox::refusal() const
{
    return m_caption + QStringLiteral("不是正確的日期，請重新輸入！");
}

QList<DateBox::Part> DateBox::parts() const
{
    const QString f = displayFormat();
    QList<Part> out;
    for (int i = 0; i < f.size();) {
        const QChar c = f.at(i);
        int run = 1;
        while (i + run < f.size() && f.at(i + run) == c)
            ++run;
        if (c == QLatin1Char('y') || c == QLatin1Char('M') || c == QLatin1Char('d')) {
            // Fixed widths only: the text then has its digits where the format has its letters.
            if (run != (c == QLatin1Char('y') ? 4 : 2))
                return {};
            out.append({i, run});
        } else if (c.isLetter() || c == QLatin1Char('\'')) {
            return {}; // a time, a name of a month or day, quoted text
        }
        i += run;
    }
    return out;
}

bool DateBox::shaped(const QString& text) const
{
    const QString f = displayFormat();
    if (text.size() != f.size())
        return false;
    const QList<Part> ps = parts();
    int next = 0;
    for (int i = 0; i < text.size(); ++i) {
        const bool digit = next < ps.size() && i >= ps[next].start && i < ps[next].start + ps[next].length;
        if (digit ? !text.at(i).isDigit() : text.at(i) != f.at(i))
            return false;
        if (next < ps.size() && i == ps[next].start + ps[next].length - 1)
            ++next;
    }
    return true;
}

QDate DateBox::dateOf(const QString& text) const
{
    return QDate::fromString(text, displayFormat());
}

QString DateBox::shownText() const
{
    if (!specialValueText().isEmpty() && date() == minimumDate())
        return specialValueText();
    return textFromDateTime(dateTime());
}

QValidator::State DateBox::validate(QString& input, int& pos) const
{
    if (parts().isEmpty() || (!specialValueText().isEmpty() && input == specialValueText()))
        return QDateEdit::validate(input, pos);
    if (!shaped(input))
        return QValidator::Invalid;
    // Never corrected into another date: what is not a date in range stays as typed until
    // it is refused.
    const QDate d = dateOf(input);
    return d.isValid() && d >= minimumDate() && d <= maximumDate() ? QValidator::Acceptable
                                                                    : QValidator::Intermediate;
}

void DateBox::fixup(QString& input) const
{
    if (parts().isEmpty())
        QDateEdit::fixup(input);
}

bool DateBox::accept()
{
    if (parts().isEmpty())
        return true;
    const QString typed = lineEdit()->text();
    if (typed == shownText())
        return true;
    QString t = typed;
    int pos = 0;
    if (validate(t, pos) == QValidator::Acceptable) {
        setDate(dateOf(typed));
        return true;
    }
    lineEdit()->setText(shownText());
    if (!m_refusing) {
        m_refusing = true;
        // Told once the current event is over: a box shown from inside a focus change would fight
        // it. A grid's cell editor is gone by then; the message is still told.
        QTimer::singleShot(0, QCoreApplication::instance(), [self = QPointer<DateBox>(this), text = refusal()] {
            Prompts::msgBox(text, QStringLiteral("日期的錯誤！"), QStringLiteral("Waning"));
            if (self) {
                self->m_refusing = false;
                self->setFocus();
                self->selectAll();
            }
        });
    }
    return false;
}

int DateBox::typingAt() const
{
    const QLineEdit* e = lineEdit();
    return e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
}

void DateBox::typeDigit(QChar digit)
{
    const QList<Part> ps = parts();
    QString t = lineEdit()->text();
    if (!shaped(t)) // an empty box starts from today's date
        t = textFromDateTime(QDateTime(Clock::today(), QTime()));
    const int at = typingAt();
    int part = -1, slot = -1;
    for (int k = 0; k < ps.size() && slot < 0; ++k) {
        if (at < ps[k].start + ps[k].length) {
            part = k;
            slot = std::max(at, ps[k].start);
        }
    }
    if (slot < 0) {
        Prompts::beep(); // past the last digit
        return;
    }
    // Digits are counted from the start of a part only: a part entered in its middle is typed over.
    if (slot == ps[part].start) {
        m_typedPart = part;
        m_typed.clear();
    }
    if (m_typedPart == part)
        m_typed += digit;
    t[slot] = digit;
    const bool last = part == ps.size() - 1 && slot == ps[part].start + ps[part].length - 1;
    int next = slot + 1;
    if (next == ps[part].start + ps[part].length && part + 1 < ps.size())
        next = ps[part + 1].start;
    {
        // The spin box would take the date on the way each time the cursor enters another part.
        const QSignalBlocker quiet(lineEdit());
        lineEdit()->setText(t);
        lineEdit()->setCursorPosition(next);
    }
    if (last)
        accept(); // the whole date is typed: an impossible one is told at once
}

void DateBox::skipToNextPart()
{
    const QList<Part> ps = parts();
    if (m_typedPart >= 0 && m_typedPart < ps.size()) {
        // The separator ends the part being typed. Ended early, its digits stand right-aligned
        // ("2" then "/" is "02"); already filled, the separator is the clerk's own.
        const int k = m_typedPart;
        const Part p = ps[k];
        const bool filled = m_typed.size() >= p.length;
        QString t = lineEdit()->text();
        m_typedPart = -1;
        const QSignalBlocker quiet(lineEdit());
        if (!filled && shaped(t)) {
            t.replace(p.start, p.length, m_typed.rightJustified(p.length, QLatin1Char('0')));
            lineEdit()->setText(t);
        }
        m_typed.clear();
        if (!filled)
            lineEdit()->setCursorPosition(k + 1 < ps.size() ? ps[k + 1].start : p.start + p.length);
        return;
    }
    const int at = typingAt();
    for (int k = 0; k + 1 < ps.size(); ++k) {
        if (at < ps[k].start + ps[k].length) {
            const QSignalBlocker quiet(lineEdit());
            lineEdit()->setCursorPosition(ps[k + 1].start);
            return;
        }
    }
}

void DateBox::stepBack()
{
    const QList<Part> ps = parts();
    const int at = typingAt();
    int to = -1;
    for (const Part& p : ps)
        for (int i = p.start; i < p.start + p.length; ++i)
            if (i < at)
                to = i;
    m_typedPart = -1;
    m_typed.clear();
    const QSignalBlocker quiet(lineEdit());
    lineEdit()->deselect();
    if (to >= 0)
        lineEdit()->setCursorPosition(to);
}

void DateBox::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    if (parts().isEmpty() || isReadOnly() || mods != Qt::NoModifier) {
        QDateEdit::keyPressEvent(event);
        return;
    }
    const QString text = event->text();
    if (text.size() == 1 && text.at(0).isDigit() && text.at(0).unicode() < 128) {
        typeDigit(text.at(0));
        event->accept();
        return;
    }
    if (isSeparatorKey(text)) {
        skipToNextPart();
        event->accept();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Backspace:
        stepBack();
        event->accept();
        return;
    case Qt::Key_Delete:
        event->accept(); // digits are typed over, never removed
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!accept()) {
            event->accept();
            return;
        }
        break;
    default:
        m_typedPart = -1;
        m_typed.clear();
        break;
    }
    QDateEdit::keyPressEvent(event);
}

void DateBox::focusOutEvent(QFocusEvent* event)
{
    m_typedPart = -1;
    m_typed.clear();
    if (!isReadOnly() && leftByClerk(event))
        accept();
    QDateEdit::focusOutEvent(event);
}
