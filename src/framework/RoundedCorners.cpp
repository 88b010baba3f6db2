// The rounded window region and the filter that reapplies it on resize.
#include "framework/RoundedCorners.h"

#include <QEvent>
#include <QPainterPath>
#include <QPolygonF>
#include <QWidget>

#include <algorithm>

namespace {

bool hasTitle(const QWidget* w)
{
    return !(w->windowFlags() & Qt::FramelessWindowHint);
}

class RoundCornerFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            if (auto* w = qobject_cast<QWidget*>(watched))
                w->setMask(roundedRegion(w->size(), hasTitle(w)));
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

QRegion roundedRegion(const QSize& size, bool underTitle)
{
    constexpr int kInset = 3;
    constexpr qreal kRadius = 15; // corners 30 pixels across
    if (size.width() <= kInset || size.height() <= kInset)
        return QRegion();
    QPainterPath path;
    if (!underTitle) {
        path.addRoundedRect(QRectF(kInset, kInset, size.width() - kInset, size.height() - kInset), kRadius, kRadius);
        return QRegion(path.toFillPolygon().toPolygon());
    }
    path.addRoundedRect(QRectF(0, 0, size.width(), size.height()), kRadius, kRadius);
    const int squareTop = std::min(size.height(), int(2 * kRadius));
    return QRegion(path.toFillPolygon().toPolygon()) | QRegion(0, 0, size.width(), squareTop);
}

void keepRoundedCorners(QWidget* window)
{
    window->installEventFilter(new RoundCornerFilter(window));
    window->setMask(roundedRegion(window->size(), hasTitle(window)));
}
