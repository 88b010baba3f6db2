// One control per Alt letter, and no Alt chord typed into a box.
#include "framework/AltLetters.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QAbstractSpinBox>
#include <QLineEdit>
#include <QMenuBar>
#include <QRegularExpression>
#include <QSet>

namespace AltLetters {

namespace {

// The position of the underlining "&" (a doubled "&&" is a plain ampersand); -1 when none.
qsizetype mnemonicAt(const QString& caption)
{
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption.at(i) != QLatin1Char('&'))
            continue;
        if (caption.at(i + 1) == QLatin1Char('&')) {
            ++i;
            continue;
        }
        return i;
    }
    return -1;
}

class ChordFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers mods = key->modifiers();
        if (!(mods & Qt::AltModifier) || (mods & (Qt::ControlModifier | Qt::MetaModifier)))
            return false;
        const QString text = key->text();
        if (text.isEmpty() || !text.at(0).isPrint())
            return false;
        // Only boxes that take typed text would type the letter; lists and menus answer their
        // own Alt letters (the launcher's items).
        return qobject_cast<QLineEdit*>(watched) || qobject_cast<QAbstractSpinBox*>(watched) ||
               qobject_cast<QTextEdit*>(watched) || qobject_cast<QPlainTextEdit*>(watched);
    }
};

} // namespace

QChar letterOf(const QString& caption)
{
    const qsizetype at = mnemonicAt(caption);
    return at < 0 ? QChar() : caption.at(at + 1).toUpper();
}

QString withoutLetter(const QString& caption)
{
    const qsizetype at = mnemonicAt(caption);
    if (at < 0)
        return caption;
    // "(&M)" goes whole; a letter inside a word only loses its underline.
    if (at > 0 && caption.at(at - 1) == QLatin1Char('(') && at + 2 < caption.size() &&
        caption.at(at + 2) == QLatin1Char(')'))
        return caption.left(at - 1) + caption.mid(at + 3);
    return caption.left(at) + caption.mid(at + 1);
}

void settle(QWidget* window, const QList<QAbstractButton*>& order)
{
    QSet<QChar> taken;
    if (auto* main = qobject_cast<QMainWindow*>(window))
        if (auto* bar = qobject_cast<QMenuBar*>(main->menuWidget()))
            for (QAction* a : bar->actions())
                if (const QChar c = letterOf(a->text()); !c.isNull())
                    taken.insert(c);
    for (QAction* a : window->actions()) {
        const QKeySequence k = a->shortcut();
        if (k.count() == 1 && k[0].keyboardModifiers() == Qt::AltModifier && k[0].key() < 0x80)
            taken.insert(QChar(k[0].key()).toUpper());
    }
    QList<QAbstractButton*> buttons;
    for (QAbstractButton* b : order)
        if (b)
            buttons << b;
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
        if (b->window() == window && !buttons.contains(b))
            buttons << b;
    for (QAbstractButton* b : buttons) {
        if (!b->isVisibleTo(window))
            continue;
        const QChar c = letterOf(b->text());
        if (c.isNull())
            continue;
        if (taken.contains(c)) {
            b->setText(withoutLetter(b->text())); // and with it the Alt key
            continue;
        }
        taken.insert(c);
        const QKeySequence own = QKeySequence::mnemonic(b->text());
        if (b->shortcut() != own)
            b->setShortcut(own);
    }
}

void keepChordsOutOfBoxes()
{
    static bool installed = false;
    if (installed || !qApp)
        return;
    installed = true;
    qApp->installEventFilter(new ChordFilter(qApp));
}

} // namespace AltLetters
