// The Alt letters a window shows on its buttons: each belongs to one control, and each control
// that shows a letter in brackets answers it.
#pragma once

#include <QAbstractButton>
#include <QKeySequence>
#include <QMap>
#include <QRegularExpression>
#include <QStringList>
#include <QWidget>

// What is wrong with the letters of the window's visible buttons (nothing when all is well).
inline QStringList letterFaults(QWidget* window)
{
    QStringList faults;
    QMap<QChar, QString> owner;
    static const QRegularExpression bracketed("\\((&?)([A-Za-z0-9])\\)");
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
        if (!b->isVisibleTo(window) || b->window() != window)
            continue;
        const QRegularExpressionMatch m = bracketed.match(b->text());
        if (!m.hasMatch())
            continue;
        const QChar letter = m.captured(2).at(0).toUpper();
        if (m.captured(1).isEmpty() || b->shortcut() != QKeySequence(Qt::ALT | Qt::Key(letter.unicode())))
            faults << QStringLiteral("%1 does not answer Alt+%2").arg(b->text()).arg(letter);
        if (owner.contains(letter))
            faults << QStringLiteral("%1 and %2 share %3").arg(owner[letter], b->text()).arg(letter);
        owner.insert(letter, b->text());
    }
    return faults;
}
