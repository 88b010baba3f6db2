// The Alt letters of a window: each letter a caption shows does one thing, and an Alt
// chord that nothing took never types its letter into a box.
#pragma once

#include <QChar>
#include <QList>
#include <QString>

class QAbstractButton;
class QWidget;

namespace AltLetters {

// The letter a caption underlines, in upper case ("調價(&M)" → 'M'); a null QChar when none.
QChar letterOf(const QString& caption);
// The caption without its letter: "調價(&M)" → "調價", "H&ome" → "Home".
QString withoutLetter(const QString& caption);

// Gives every letter of the window one control. The menu bar's menus keep theirs, and so do the
// window's own Alt shortcuts; then each visible button, those in `order` first and the window's
// others after them, keeps its letter (and answers its Alt key) unless an earlier one has it: a
// later button with a taken letter shows none. Run it again whenever captions change.
void settle(QWidget* window, const QList<QAbstractButton*>& order = {});

// Installed once for the application: a key press with Alt and a printable letter that no
// shortcut took is dropped, so it never types into a box.
void keepChordsOutOfBoxes();

} // namespace AltLetters
