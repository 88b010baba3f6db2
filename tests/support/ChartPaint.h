// Paints the chart views of a window at once, as the screen does once the event loop runs: a chart
// that was rebuilt under a view must still be whole when the view paints it.
#pragma once

#include <QCoreApplication>
#include <QGraphicsView>
#include <QWidget>

inline void paintCharts(QWidget* window)
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (QGraphicsView* view : window->findChildren<QGraphicsView*>())
        if (view->isVisible())
            view->grab();
}

#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QStringList>

// The texts a chart view shows now: axis labels, legend, titles and value labels.
inline QStringList sceneTexts(QGraphicsView* view)
{
    QStringList out;
    for (QGraphicsItem* item : view->scene()->items(Qt::AscendingOrder)) {
        if (!item->isVisible())
            continue;
        if (auto* t = qgraphicsitem_cast<QGraphicsTextItem*>(item))
            out << t->toPlainText();
        else if (auto* s = qgraphicsitem_cast<QGraphicsSimpleTextItem*>(item))
            out << s->text();
    }
    return out;
}
