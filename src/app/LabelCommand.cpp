#include "app/LabelCommand.h"

#include "app/CommandLine.h"
#include "catalogue/BookLabels.h"
#include "db/PgConnection.h"
#include "db/Schema.h"
#include "framework/LabelPrint.h"

#include <QFileInfo>
#include <QGuiApplication>

#include <cstdio>
#include <optional>
#include <cstring>

using CommandLine::say;

bool runLabelCommand(int argc, char** argv, int* status)
{
    if (argc < 2 || std::strcmp(argv[1], "--labels") != 0)
        return false;
    if (argc < 5) {
        say(stderr, QStringLiteral("用法：bookrental --labels 店的資料檔 輸出.pdf 條碼號…"));
        *status = 2;
        return true;
    }
    // Fonts and painting need a GUI application, but no screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::optional<QGuiApplication> app; // a test calls it inside its own
    if (!QCoreApplication::instance())
        app.emplace(argc, argv);
    const QString shop = QString::fromLocal8Bit(argv[2]);
    const QString out = QString::fromLocal8Bit(argv[3]);
    QStringList codes;
    for (int i = 4; i < argc; ++i)
        codes << QString::fromLocal8Bit(argv[i]);
    if (!Pg::isServerUri(shop) && !QFileInfo::exists(shop)) {
        say(stderr, QStringLiteral("找不到資料檔「%1」。").arg(shop));
        *status = 2;
        return true;
    }
    try {
        std::unique_ptr<Database> db = Schema::openShop(shop);
        QStringList unknown;
        const QList<Label> labels = BookLabels::labels(*db, codes, &unknown);
        for (const QString& code : unknown)
            say(stderr, QStringLiteral("沒有條碼號「%1」的書。").arg(code));
        if (labels.isEmpty()) {
            *status = 2;
            return true;
        }
        QString error;
        if (!LabelPrint::toPdf(labels, LabelLayout::bookDefault(), out, &error)) {
            say(stderr, error);
            *status = 2;
            return true;
        }
        say(stdout, QStringLiteral("%1 張標籤寫入「%2」。").arg(labels.size()).arg(out));
        *status = unknown.isEmpty() ? 0 : 1;
    } catch (const DbError& e) {
        say(stderr, e.text());
        *status = 2;
    }
    return true;
}
