// The home field of a window and the Esc key that closes one.
#include "framework/HomeField.h"

#include "framework/Ufm_Base.h"

#include <QAction>
#include <QEvent>
#include <QLineEdit>
#include <QPointer>

namespace HomeField {

namespace {

// Lives on the window: remembers its home field and hears the window become active.
class Home : public QObject {
public:
    explicit Home(QWidget* window) : QObject(window) { setObjectName(QStringLiteral("bookrental_homeField")); }
    QPointer<QWidget> field;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ActivationChange && watched == parent() &&
            static_cast<QWidget*>(watched)->isActiveWindow())
            focus(static_cast<QWidget*>(watched));
        return false;
    }
};

Home* homeOf(QWidget* window)
{
    return window ? window->findChild<Home*>(QStringLiteral("bookrental_homeField"), Qt::FindDirectChildrenOnly)
                  : nullptr;
}

} // namespace

void set(QWidget* window, QWidget* field)
{
    Home* home = homeOf(window);
    if (!home) {
        home = new Home(window);
        window->installEventFilter(home);
    }
    home->field = field;
}

bool focus(QWidget* window)
{
    Home* home = homeOf(window);
    QWidget* field = home ? home->field.data() : nullptr;
    if (!field || !field->isVisible() || !field->isEnabled())
        return false;
    field->setFocus(Qt::OtherFocusReason);
    if (auto* line = qobject_cast<QLineEdit*>(field))
        line->selectAll();
    return true;
}

void closeOnEscape(Tfm_Base* window)
{
    auto* esc = new QAction(window);
    esc->setObjectName(QStringLiteral("ActionEscape"));
    esc->setShortcut(QKeySequence(Qt::Key_Escape));
    esc->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    window->addAction(esc);
    QObject::connect(esc, &QAction::triggered, window, &Tfm_Base::exitWindow);
}

} // namespace HomeField
