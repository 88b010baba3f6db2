// Bad input in every window the registry opens: each input box of the window gets
// each value of a table of bad values and is left by Tab and by Enter. Nothing may
// crash, no message may show the engine's own text, every question is answered
// "no" (so nothing is saved on the window's behalf) and the shop must still pass
// its check afterwards. Windows registered later are covered without a change here.
#include "app/RegisterWindows.h"
#include "core/ShopCheck.h"
#include "db/Schema.h"
#include "desk/UF00_Main.h"
#include "framework/Ufm_Base.h"
#include "framework/WindowRegistry.h"
#include "support/TestShop.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

namespace {

// Answers "no" and "cancel" to everything and keeps what was shown.
class SayNo : public PromptHandler {
public:
    QStringList shown;
    Answer show(const QString& kind, const QString& text, const QString& caption, Buttons b) override
    {
        shown << kind + QLatin1Char('|') + caption + QLatin1Char('|') + text;
        return b == Buttons::YesNo ? Answer::No : b == Buttons::OkCancel ? Answer::Cancel : Answer::Ok;
    }
    QString askPassword(const QString&) override { return Prompts::kCancel; }
    PasswordChange askPasswordChange(const QString&, const QString&, const QString&, const QString&) override
    {
        return {};
    }
};

// Texts only the engine writes.
const QRegularExpression
    kEngineText(QStringLiteral("constraint failed|SQLITE|syntax error|no such (table|column)|datatype mismatch|near \"|"
                               "NOT NULL|UNIQUE constraint|malformed|misuse|unrecognized token|injected engine"),
                QRegularExpression::CaseInsensitiveOption);

QStringList badValues()
{
    return {QStringLiteral("'"),
            QStringLiteral("x' OR '1'='1"),
            QStringLiteral("'; DROP TABLE Guest;--"),
            QString(10000, QLatin1Char('9')),
            QStringLiteral("abc"),
            QStringLiteral("99999999999"),
            QStringLiteral("-1"),
            QStringLiteral("2026-02-30"),
            QStringLiteral("📚😀"),
            QString()};
}

QList<QWidget*> inputBoxes(QWidget* window)
{
    QList<QWidget*> out;
    for (QLineEdit* e : window->findChildren<QLineEdit*>())
        if (e->isVisibleTo(window) && e->isEnabled() && !e->isReadOnly())
            out << e;
    for (QPlainTextEdit* e : window->findChildren<QPlainTextEdit*>())
        if (e->isVisibleTo(window) && e->isEnabled() && !e->isReadOnly())
            out << e;
    return out;
}

void type(QWidget* box, const QString& value)
{
    box->setFocus();
    if (auto* e = qobject_cast<QLineEdit*>(box)) {
        e->selectAll();
        e->insert(value); // through the box's validator and mask, as typing would
    } else if (auto* p = qobject_cast<QPlainTextEdit*>(box)) {
        p->selectAll();
        p->insertPlainText(value);
    }
}

// Every row of every table: equal dumps mean nothing was written.
QString dump(Database& db)
{
    QString out;
    for (const Schema::Table& t : Schema::tables()) {
        Statement st(db, QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(t.name));
        st.bind({});
        while (st.step()) {
            out += t.name;
            for (int c = 0; c < st.columnCount(); ++c)
                out += QLatin1Char('|') + st.value(c).toString();
            out += QLatin1Char('\n');
        }
    }
    return out;
}

} // namespace

class TestBadInput : public QObject {
    Q_OBJECT
private slots:
    void everyBoxOfEveryWindow();
};

void TestBadInput::everyBoxOfEveryWindow()
{
    TestShop s;
    s.addGuest(QStringLiteral("G1"), QStringLiteral("王小明"), 300);
    s.addBook(QStringLiteral("B1"), QStringLiteral("書一"), 1);
    s.addLoan(QStringLiteral("G1"), QStringLiteral("B1"), 1, 1);
    SayNo answers;
    Prompts::setHandler(&answers);
    registerWindows();
    // Modal windows and dialogs return at once: no test waits on a window.
    Tfm_Base::setModalDriver([](Tfm_Base* w) { w->close(); });
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (QWidget* m = QApplication::activeModalWidget())
            m->close();
    });
    closer.start(20);
    auto desk = std::make_unique<TF00_Main>();
    desk->show();

    const QStringList windows = registeredWindows();
    QVERIFY(!windows.isEmpty());
    int boxes = 0, entries = 0, messages = 0;
    QStringList perWindow;
    for (const QString& name : windows) {
        const QString before = dump(s.db());
        QPointer<QWidget> w = openWindow(name, desk.get());
        if (!w)
            continue; // a window that cannot open without its caller's data said so through the prompts
        const int count = int(inputBoxes(w).size());
        perWindow << QStringLiteral("%1 %2").arg(name).arg(count);
        for (int i = 0; i < count; ++i) {
            for (const QString& value : badValues()) {
                for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Return}) {
                    if (!w)
                        w = openWindow(name, desk.get());
                    if (!w)
                        break;
                    const QList<QWidget*> now = inputBoxes(w);
                    if (i >= now.size())
                        break;
                    QPointer<QWidget> box = now.at(i);
                    type(box, value);
                    if (box)
                        QTest::keyClick(box, key);
                    QCoreApplication::processEvents();
                    ++entries;
                }
            }
            ++boxes;
        }
        if (w)
            w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (const QString& m : std::as_const(answers.shown))
            QVERIFY2(!m.contains(kEngineText), qPrintable(name + QStringLiteral(": ") + m.left(300)));
        messages += int(answers.shown.size());
        answers.shown.clear();
        const ShopCheck::Report r = ShopCheck::run(s.db());
        QVERIFY2(r.ok(), qPrintable(name + QStringLiteral("\n") + r.text()));
        QVERIFY2(dump(s.db()) == before, qPrintable(name + QStringLiteral(" wrote rows it was not asked to save")));
    }
    qInfo("%lld windows, %d input boxes, %d entries, %d messages (%s)", qlonglong(windows.size()), boxes, entries,
          messages, qPrintable(perWindow.join(QStringLiteral(", "))));
    desk.reset();
    Tfm_Base::setModalDriver({});
    Prompts::setHandler(&s.prompts);
}

QTEST_MAIN(TestBadInput)
#include "test_bad_input.moc"
