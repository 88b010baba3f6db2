// The input method in each window's boxes: off where a scanner or the clerk types a barcode, a
// code, an amount or a password (composing keys there would swallow them), on where Chinese is
// typed (names, addresses, notes).
#include "app/RegisterWindows.h"
#include "desk/UF00_Main.h"
#include "framework/WindowRegistry.h"
#include "support/TestShop.h"

#include <QTest>

class TestInputMethod : public QObject {
    Q_OBJECT
private slots:
    void boxes_data();
    void boxes();
};

void TestInputMethod::boxes_data()
{
    QTest::addColumn<QString>("window"); // a registered window, or "" for the desk itself
    QTest::addColumn<QStringList>("off");
    QTest::addColumn<QStringList>("on");
    QTest::newRow("desk") << "" << QStringList{"edtName"} << QStringList{};
    QTest::newRow("customer registration")
        << "TF01_NewGuest" << QStringList{} << QStringList{"Name", "ADDR", "ADDR2", "PS"};
    QTest::newRow("employees") << "TF00_Work" << QStringList{"IDNO"} << QStringList{"Name", "Add", "PS"};
    QTest::newRow("shift close") << "TF61_ChgShifts1"
                                 << QStringList{"edtWorkOver", "edtWorkTake", "edtPassword", "edt2000", "edt1000",
                                                "edt500",      "edt100",      "edt50",       "edt10",   "edt1"}
                                 << QStringList{};
}

void TestInputMethod::boxes()
{
    QFETCH(QString, window);
    QFETCH(QStringList, off);
    QFETCH(QStringList, on);
    TestShop shop;
    registerWindows();
    TF00_Main desk;
    QWidget* w = window.isEmpty() ? &desk : openWindow(window, &desk);
    QVERIFY(w);
    auto check = [w](const QStringList& names, bool enabled) {
        for (const QString& name : names) {
            const QList<QWidget*> boxes = w->findChildren<QWidget*>(name);
            QVERIFY2(!boxes.isEmpty(), qPrintable(name));
            for (QWidget* box : boxes)
                QVERIFY2(box->testAttribute(Qt::WA_InputMethodEnabled) == enabled,
                         qPrintable(name + " " + box->metaObject()->className()));
        }
    };
    check(off, false);
    check(on, true);
    if (w != &desk)
        w->close();
}

QTEST_MAIN(TestInputMethod)
#include "test_input_method.moc"
