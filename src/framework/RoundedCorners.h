// Windows with rounded corners: the region of a rectangle from (3,3) to the
// window's width and height whose corners are quarter ellipses 30 pixels across,
// kept up to date as the window changes size.
//
// A window with a title bar keeps its top edge square and whole: the window manager
// draws the title above the window's own area, and a cut top would leave see-through
// gaps under it. Only its bottom corners are rounded.
#pragma once

#include <QRegion>
#include <QSize>

class QWidget;

QRegion roundedRegion(const QSize& size, bool underTitle = false);
// Masks the window with roundedRegion now and after every resize.
void keepRoundedCorners(QWidget* window);
