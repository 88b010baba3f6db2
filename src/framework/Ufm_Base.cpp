// The root window: closing, destruction, actions, key navigation and modal showing.
#include "framework/Ufm_Base.h"

#include "framework/AltLetters.h"
#include "framework/DBGrid.h"
#include "framework/ShopApplication.h"
#include "framework/UFDlg_ProcBar.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QTextEdit>
#include <QTimer>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

std::function<void(Tfm_Base*)>& modalDriver()
{
    static std::function<void(Tfm_Base*)> driver;
    return driver;
}

const char* const kExempt = "bookrental_noKeyNavigation";

bool insideItemView(QWidget* w, QWidget* window)
{
    for (QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
        if (qobject_cast<QAbstractItemView*>(p))
            return true;
    return false;
}

// What a closed window held goes back to the system, not only to the allocator: its rows were
// many small blocks that would otherwise keep the process's resident size up. Once per turn of
// the event loop, however many windows close together.
void giveBackMemory()
{
#ifdef __GLIBC__
    static bool pending = false;
    if (pending || !QCoreApplication::instance())
        return;
    pending = true;
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
        pending = false;
        malloc_trim(0);
    });
#endif
}

} // namespace

Tfm_Base::Tfm_Base(QWidget* owner) : QMainWindow(owner, Qt::Window)
{
    setAttribute(Qt::WA_DeleteOnClose, true);
    ActionList1 = new QActionGroup(this);
    ActionList1->setObjectName(QStringLiteral("ActionList1"));
    ActionList1->setExclusionPolicy(QActionGroup::ExclusionPolicy::None);
    m_surface = new QWidget(this);
    m_surface->setObjectName(QStringLiteral("surface"));
    setCentralWidget(m_surface);
    AltLetters::keepChordsOutOfBoxes();
}

Tfm_Base::~Tfm_Base()
{
    if (!m_released) {
        m_released = true;
        emit released();
    }
    giveBackMemory();
    // The owned windows go down with this one; they are still whole here, so their
    // FormDestroy can run before Qt deletes them.
    const auto owned = findChildren<Tfm_Base*>(Qt::FindDirectChildrenOnly);
    for (Tfm_Base* w : owned)
        w->runFormDestroy();
}

void Tfm_Base::MsgBox(const QString& text, const QString& caption, const QString& kind)
{
    Prompts::msgBox(text, caption, kind);
}

void Tfm_Base::ShowProgress(quint8 percent)
{
    TFDlg_ProcBar::showProgress(percent);
}

PasswordChange Tfm_Base::AskPasswordChange(const QString& caption, const QString& prompt, const QString& initialNew,
                                           const QString& oldPassword)
{
    return Prompts::askPasswordChange(caption, prompt, initialNew, oldPassword);
}

QString Tfm_Base::AskPassword(const QString& initialText)
{
    return Prompts::askPassword(initialText);
}

QString Tfm_Base::GetVersionText()
{
    // Always four parts, even when the build gave fewer.
    QStringList parts = QStringLiteral(BOOKRENTAL_VERSION).split(QLatin1Char('.'));
    while (parts.size() < 4)
        parts << QString();
    parts = parts.mid(0, 4);
    for (QString& p : parts)
        p = QString::number(p.toUShort());
    return parts.join(QLatin1Char('.'));
}

QAction* Tfm_Base::createAction(const QString& objectName, const QString& caption, const QKeySequence& shortcut,
                                std::function<void()> handler)
{
    auto* a = new QAction(caption, this);
    a->setObjectName(objectName);
    a->setIconText(caption); // the button shows the caption with its mnemonic
    a->setShortcut(shortcut);
    // The key belongs to this window and its controls only: a window-wide context would also
    // let the keys of an owner act while one of its tool windows is in front, and two windows
    // with the same key (the pay window over the desk) would then both lose it.
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    ActionList1->addAction(a);
    addAction(a);
    connect(a, &QAction::triggered, this, [this, handler = std::move(handler)] {
        // A cell still being typed in keeps its text for the command.
        for (DBGrid* grid : findChildren<DBGrid*>())
            if (grid->window() == this)
                grid->commitEditor();
        if (handler)
            guarded(handler);
    });
    return a;
}

void Tfm_Base::exitWindow()
{
    close();
    guarded([this] { Action4_ExitExecute(); });
}

void Tfm_Base::setKeyNavigation(KeyNav mode)
{
    if (mode == m_keyNav)
        return;
    if (m_keyNav == KeyNav::Off)
        qApp->installEventFilter(this);
    else if (mode == KeyNav::Off)
        qApp->removeEventFilter(this);
    m_keyNav = mode;
}

void Tfm_Base::exemptFromKeyNavigation(QWidget* field, bool exempt)
{
    field->setProperty(kExempt, exempt);
}

void Tfm_Base::setModalDriver(std::function<void(Tfm_Base*)> driver)
{
    modalDriver() = std::move(driver);
}

int Tfm_Base::showModal()
{
    QPointer<Tfm_Base> self(this);
    int result = 0;
    QObject guard;
    connect(this, &Tfm_Base::hidden, &guard, [this, &result] { result = m_modalResult; });
    if (isVisible())
        hide();
    m_modalResult = 0;
    m_inModal = true;
    setWindowModality(Qt::ApplicationModal);
    if (modalDriver()) {
        bringToFront(this);
        modalDriver()(this);
        if (self && isVisible())
            hide();
    } else {
        QEventLoop loop;
        connect(this, &Tfm_Base::hidden, &loop, &QEventLoop::quit);
        connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
        bringToFront(this);
        loop.exec(QEventLoop::DialogExec);
    }
    if (self) {
        m_inModal = false;
        setWindowModality(Qt::NonModal);
    }
    return result;
}

void Tfm_Base::setModalResult(int result)
{
    m_modalResult = result;
    close();
}

void Tfm_Base::closeEvent(QCloseEvent* event)
{
    CloseAction action = CloseAction::Free;
    // A failure in the window's closing work ends the close: the window stays as it was.
    if (!guarded([&] { FormClose(action); }))
        action = CloseAction::None;
    if (action == CloseAction::None) {
        event->ignore();
        return;
    }
    setAttribute(Qt::WA_DeleteOnClose, action == CloseAction::Free);
    event->accept();
    if (action == CloseAction::Free && !m_released) {
        m_released = true;
        emit released();
    }
}

void Tfm_Base::hideEvent(QHideEvent* event)
{
    QMainWindow::hideEvent(event);
    if (!event->spontaneous()) {
        emit hidden();
        giveBackMemory(); // what a window only hidden let go of (its rows, its kept reads)
    }
}

void Tfm_Base::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        QWidget* under = childAt(event->position().toPoint());
        if (!under || (m_surface && under == m_surface)) {
            event->accept();
            exitWindow();
            return;
        }
    }
    QMainWindow::mouseReleaseEvent(event);
}

namespace {

// Keeps a window within the free area of its screen (without the panels): a window larger than it
// is made smaller, its middle scrolling when its controls cannot shrink that far, and moved onto it.
void fitToScreen(QMainWindow* window)
{
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // Room for the title bar and borders the window manager adds.
    const QSize room = area.size() - QSize(8, 36);
    if (!window->testAttribute(Qt::WA_Resized))
        window->adjustSize();
    const QSize least = window->minimumSizeHint().expandedTo(window->minimumSize());
    QWidget* content = window->centralWidget();
    if ((least.width() > room.width() || least.height() > room.height()) && content &&
        !qobject_cast<QScrollArea*>(content)) {
        // The controls keep their sizes and the middle of the window scrolls.
        auto* scroll = new QScrollArea;
        scroll->setObjectName(QStringLiteral("FitScroll"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        window->takeCentralWidget();
        scroll->setWidget(content);
        window->setCentralWidget(scroll);
        window->setMinimumSize(window->minimumSize().boundedTo(room));
    }
    const QSize size = window->size().boundedTo(room);
    if (size != window->size())
        window->resize(size);
    QRect frame(window->pos(), size + QSize(8, 36));
    if (frame.right() > area.right())
        frame.moveRight(area.right());
    if (frame.bottom() > area.bottom())
        frame.moveBottom(area.bottom());
    if (frame.left() < area.left())
        frame.moveLeft(area.left());
    if (frame.top() < area.top())
        frame.moveTop(area.top());
    if (frame.topLeft() != window->pos())
        window->move(frame.topLeft());
}

} // namespace

bool Tfm_Base::event(QEvent* event)
{
    if (event->type() == QEvent::DeferredDelete)
        runFormDestroy();
    // Every window opens within the screen's free area, whatever size it asked for.
    if (event->type() == QEvent::Show && !event->spontaneous() && isWindow())
        fitToScreen(this);
    return QMainWindow::event(event);
}

void Tfm_Base::runFormDestroy()
{
    if (m_destroyRan)
        return;
    m_destroyRan = true;
    if (!m_released) {
        m_released = true;
        emit released();
    }
    guarded([this] { FormDestroy(); });
}

bool Tfm_Base::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && m_keyNav != KeyNav::Off && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        if (w == QApplication::focusWidget() && w->window() == this) {
            auto* key = static_cast<QKeyEvent*>(event);
            if ((key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && navigateByKey(w, key->key()))
                return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

bool Tfm_Base::navigateByKey(QWidget* focus, int key)
{
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    const bool up = key == Qt::Key_Up;
    const bool down = key == Qt::Key_Down;
    const bool useEnter = m_keyNav == KeyNav::Enter || m_keyNav == KeyNav::Both;
    const bool useArrows = m_keyNav == KeyNav::Arrows || m_keyNav == KeyNav::Both;
    if (!(enter && useEnter) && !((up || down) && useArrows))
        return false;
    if (focus->property(kExempt).toBool())
        return false;
    // A cell editor of a grid keeps its own keys: Enter there finishes the edit.
    if (insideItemView(focus, this))
        return false;
    if (auto* view = qobject_cast<QAbstractItemView*>(focus)) {
        if (!enter)
            return false; // arrows move between rows as always
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &tab);
        return true;
    }
    // A memo keeps Enter for its line breaks and the arrows for its lines: only an arrow that
    // would leave its text moves to the next or previous field.
    if (qobject_cast<QPlainTextEdit*>(focus) || qobject_cast<QTextEdit*>(focus)) {
        if (enter)
            return false;
        auto* plain = qobject_cast<QPlainTextEdit*>(focus);
        QTextCursor cursor = plain ? plain->textCursor() : static_cast<QTextEdit*>(focus)->textCursor();
        if (cursor.movePosition(up ? QTextCursor::Up : QTextCursor::Down))
            return false;
        focusNextPrevChild(down);
        return true;
    }
    // Every other box moves on, date and number boxes too, whose arrows would otherwise change
    // the value (a combo box with its list open has the focus in the list, another window).
    if (qobject_cast<QComboBox*>(focus) || qobject_cast<QLineEdit*>(focus) || qobject_cast<QAbstractSpinBox*>(focus) ||
        qobject_cast<QCheckBox*>(focus)) {
        focusNextPrevChild(!up);
        return true;
    }
    return false;
}

void centreOnScreen(QWidget* window, QWidget* owner)
{
    QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    if (!window->testAttribute(Qt::WA_Resized))
        window->adjustSize();
    const QRect area = screen->availableGeometry();
    window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
}


void bringToFront(QWidget* window)
{
    if (window->isMinimized())
        window->showNormal();
    else
        window->show();
    window->raise();
    window->activateWindow();
}
