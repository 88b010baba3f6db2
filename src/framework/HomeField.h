// Where the keys go back to: a window's home field (the desk's input box) takes the focus, its
// text selected, whenever the window becomes the active one again (a dialog or a message box over
// it closed, the clerk came back to it), whatever had the focus before. And Esc as a close key.
#pragma once

class QWidget;
class Tfm_Base;

namespace HomeField {

// Makes `field` the home field of its window.
void set(QWidget* window, QWidget* field);
// Puts the focus in the home field of `window`, its text selected; false when it has none.
bool focus(QWidget* window);

// Esc closes the window, as its cancel or close button does.
void closeOnEscape(Tfm_Base* window);

} // namespace HomeField
