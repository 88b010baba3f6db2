#include "app/Application.h"

#include "app/AutoBackup.h"
#include "app/CommandLine.h"
#include "app/CopyCommand.h"
#include "app/ImportCommand.h"
#include "app/LabelCommand.h"
#include "app/RegisterWindows.h"
#include "app/ServerShop.h"
#include "app/ShopLock.h"
#include "db/PgConnection.h"
#include "core/Backups.h"
#include "core/Counter.h"
#include "core/Prompts.h"
#include "core/UCustomDB.h"
#include "core/UDMMain.h"
#include "core/Ufm_command.h"
#include "db/Clock.h"
#include "desk/UF00_Main.h"
#include "framework/BusyProgress.h"
#include "framework/ChineseTexts.h"
#include "framework/QtPrompts.h"
#include "framework/ShopApplication.h"
#include "staff/ShiftClose.h"

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QMessageBox>
#include <QPointer>

#include <cstdio>
#include <memory>

namespace {

bool haveDisplay()
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return true;
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

} // namespace

QString noDisplayHint(const QString& command, QString shop)
{
    if (shop.contains(QLatin1Char(' ')) || shop.contains(QLatin1Char('\'')))
        shop = QLatin1Char('\'') + shop.replace(QLatin1Char('\''), QStringLiteral("'\\''")) + QLatin1Char('\'');
    return QStringLiteral("租書系統需要圖形畫面，但這裡沒有（DISPLAY 沒有設定）。\n"
                          "可以改在虛擬畫面上啟動（需要 xvfb 套件），例如：\n"
                          "  xvfb-run -a %1 %2\n")
        .arg(command, shop);
}

int runApplication(int argc, char** argv)
{
    // The options that only answer (or a refused command line) end here: no window, no file.
    const CommandLine::Options options = CommandLine::parse(CommandLine::fromArgv(argc, argv));
    int status = 0;
    if (runImportCommand(argc, argv, &status) || runLabelCommand(argc, argv, &status) ||
        runCopyCommand(argc, argv, &status) ||
        CommandLine::answer(options, &status))
        return status;
    if (!haveDisplay()) {
        const QString command = argc > 0 ? QFile::decodeName(argv[0]) : QStringLiteral("bookrental");
        std::fprintf(stderr, "%s", noDisplayHint(command, options.shopPath).toLocal8Bit().constData());
        return 2;
    }
    // Without TZ the C library looks at /etc/localtime again on every local-time
    // conversion; naming it once makes reading stored moments several times faster.
    if (qEnvironmentVariableIsEmpty("TZ") && QFile::exists(QStringLiteral("/etc/localtime")))
        qputenv("TZ", ":/etc/localtime");
    ShopApplication app(argc, argv);
    if (!useChineseTexts(app))
        std::fprintf(stderr, "Qt's Chinese translations (qtbase_zh_TW, package qt6-translations-l10n) were not found: "
                             "Qt's own buttons and dialogs stay in English.\n");
    QtPrompts prompts;
    Prompts::setHandler(&prompts);
    BusyProgress::install();
    registerWindows();
    // The name gives the window class ("bookrental", as the desktop entry's StartupWMClass says); an
    // empty display name keeps it out of the window titles.
    QApplication::setApplicationName(QStringLiteral("bookrental"));
    QApplication::setApplicationDisplayName(QString());
    QGuiApplication::setDesktopFileName(QStringLiteral(BOOKRENTAL_APP_ID));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/bookrental.svg")));
    const QString path = options.shopPath;

    // A second program on the same file would remove the first one's pending rentals: refuse it
    // before the file is opened. The lock outlives every connection to the file (declared first).
    // A server takes several programs at once and keeps its own files.
    const bool onServer = Pg::isServerUri(path);
    ShopLock lock(onServer ? QString() : path);
    const auto askTakeOver = [](const QString& question) {
        // Taking over from a computer that may still be working can damage the file: "否" is the default.
        QMessageBox box(QMessageBox::Warning, Prompts::kAppTitle, question, QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::No);
        return box.exec() == QMessageBox::Yes;
    };
    if (const ShopLock::Result locked = onServer ? ShopLock::Result::Locked : lock.tryLock(askTakeOver);
        locked != ShopLock::Result::Locked) {
        std::fprintf(stderr, "%s\n", qPrintable(lock.message()));
        Prompts::msgBox(lock.message(), Prompts::kAppTitle,
                        locked == ShopLock::Result::Declined ? QStringLiteral("Inf") : QStringLiteral("Err"));
        Prompts::setHandler(nullptr);
        return 1;
    }
    Counter::set(options.counter.isEmpty() ? Counter::defaultName() : options.counter, onServer);
    if (onServer)
        ServerShop::askTheClerk();
    if (!onServer && lock.created())
        Schema::expectNewShop(path);
    // What a backup or a restore killed on its way left behind.
    if (!onServer)
        Backups::tidy(path);

    std::unique_ptr<TCustomerData> data;
    try {
        data = std::make_unique<TCustomerData>(path);
    } catch (const DbError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.text()));
        Prompts::msgBox(e.text(), Prompts::kAppTitle, QStringLiteral("Err"));
        Prompts::setHandler(nullptr);
        return 1;
    }
    if (onServer && !ServerShop::holdForThisCounter(data->dADOConnection1(), Counter::name())) {
        Prompts::setHandler(nullptr);
        return 1;
    }
    if (data->created())
        Prompts::msgBox(QStringLiteral("已建立新的資料庫：\n%1")
                            .arg(onServer ? data->dADOConnection1().path() : QDir(path).absolutePath()),
                        Prompts::kAppTitle,
                        QStringLiteral("Inf"));
    TDMMain dm;
    // A clock set back would write the rows from now on into a period a hand-over already closed.
    try {
        if (const QString late = ShiftClose::clockWarning(data->dADOConnection1(), Clock::now()); !late.isEmpty())
            Prompts::msgBox(late, Prompts::kAppTitle, QStringLiteral("Waning"));
    } catch (const DbError&) {
        // The desk's own start says what is wrong with the file.
    }
    // The desk is the main window: closing it ends the program. It is deleted before the
    // holders it works on.
    QPointer<TF00_Main> desk;
    try {
        desk = new TF00_Main;
    } catch (const std::exception& e) {
        // The desk could not even start (its first statements failed): say why and end.
        std::fprintf(stderr, "%s\n", e.what());
        Prompts::msgBox(QString::fromUtf8(e.what()), Prompts::kAppTitle, QStringLiteral("Err"));
        Prompts::setHandler(nullptr);
        return 1;
    }
    QObject::connect(desk, &QObject::destroyed, &app, &QCoreApplication::quit);
    Tcommand cmd;
    desk->show();
    desk->activateWindow(); // the clerk types at once, also where no window manager hands out the focus
    // On a server too: each counter keeps the server's dumps on its own computer.
    AutoBackup backups(data->dADOConnection1().path());
    backups.startDaily();
    const int rc = app.exec();
    delete desk.data();
    backups.atClose();
    Prompts::setHandler(nullptr);
    return rc;
}
