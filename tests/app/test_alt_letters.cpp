// Every window opened from the desk: no two of its buttons take the same Alt letter. A shared
// letter only moves the focus between the two buttons, and neither runs.
#include "app/RegisterWindows.h"
#include "desk/UF00_Main.h"
#include "framework/Ufm_Base.h"
#include "framework/WindowRegistry.h"
#include "support/TestShop.h"

#include <QAbstractButton>
#include <QAction>
#include <QPointer>
#include <QTest>

namespace {

// The buttons of the window by the Alt key they take.
QStringList sharedLetters(QWidget* window)
{
    QMap<QKeySequence, QStringList> byKey;
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
        if (b->window() == window && b->isVisible() && !b->shortcut().isEmpty())
            byKey[b->shortcut()] << b->text();
    QStringList shared;
    for (auto it = byKey.cbegin(); it != byKey.cend(); ++it)
        if (it.value().size() > 1)
            shared << it.key().toString() + QStringLiteral(": ") + it.value().join(QStringLiteral(", "));
    return shared;
}

} // namespace

class TestAltLetters : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { registerWindows(); }
    void noSharedLetters_data();
    void noSharedLetters();
};

void TestAltLetters::noSharedLetters_data()
{
    QTest::addColumn<QString>("className");
    for (const char* name : {"TF00_FindChose", "TF83_advancePay", "TF03_PayRtMoney", "TF01_NewGuest", "TF11_FindGuest",
                             "TF00_Work", "TF61_ChgShifts1", "TF61_ChgShifts2", "TF73_ChgShiftRec", "TF11_FindBook",
                             "TSubbook_ListSB", "TF61_GuestCostRec", "TF31_DayCost", "TF22_FindRBook", "TF36_GuestTop",
                             "TF02_AddBook", "TF51_ClassBook", "TF81_SetBookCost", "TF82_BookRetDay", "TF90_Import"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestAltLetters::noSharedLetters()
{
    QFETCH(QString, className);
    TestShop shop;
    shop.addGuest("G1", "王小明", 100);
    auto desk = std::make_unique<TF00_Main>();
    desk->show();
    QStringList shared;
    // A window shown modally is looked at while it is up.
    Tfm_Base::setModalDriver([&](Tfm_Base* w) { shared << sharedLetters(w); });
    QPointer<QWidget> w = openWindow(className, desk.get());
    Tfm_Base::setModalDriver({});
    if (w && w->isVisible()) {
        shared << sharedLetters(w);
        // A button takes its letter again when its action changes.
        for (QAction* a : w->actions()) {
            a->setEnabled(!a->isEnabled());
            a->setEnabled(!a->isEnabled());
        }
        shared << sharedLetters(w);
    }
    QVERIFY2(shared.isEmpty(), qPrintable(shared.join(QStringLiteral("; "))));
    delete w.data();
    desk.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QTEST_MAIN(TestAltLetters)
#include "test_alt_letters.moc"
