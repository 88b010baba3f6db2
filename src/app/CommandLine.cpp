#include "app/CommandLine.h"

#include "app/CheckCommand.h"
#include "core/Counter.h"
#include "framework/Ufm_Base.h"

#include <cstdio>

namespace CommandLine {

namespace {

// The options Qt itself reads from the command line (given with one dash or two): they are passed on.
const QStringList kQtWithValue{
    QStringLiteral("platform"), QStringLiteral("platformpluginpath"), QStringLiteral("platformtheme"),
    QStringLiteral("plugin"),   QStringLiteral("qwindowgeometry"),    QStringLiteral("qwindowicon"),
    QStringLiteral("qwindowtitle"), QStringLiteral("session"),        QStringLiteral("display"),
    QStringLiteral("geometry"), QStringLiteral("style"),              QStringLiteral("stylesheet"),
    QStringLiteral("name"),     QStringLiteral("title"),              QStringLiteral("qmljsdebugger")};
const QStringList kQtAlone{QStringLiteral("reverse"), QStringLiteral("widgetcount"), QStringLiteral("nograb"),
                           QStringLiteral("dograb"), QStringLiteral("sync")};

void put(std::FILE* to, const QString& text)
{
    std::fputs(text.toUtf8().constData(), to);
    std::fflush(to);
}

} // namespace

void say(std::FILE* to, const QString& line)
{
    put(to, line + QLatin1Char('\n'));
}

QStringList fromArgv(int argc, char** argv)
{
    QStringList out;
    for (int i = 0; i < argc; ++i)
        out << QString::fromLocal8Bit(argv[i]);
    return out;
}

Options parse(const QStringList& args)
{
    Options o;
    bool fileGiven = false, optionsEnded = false;
    const auto refuse = [&o](const QString& why) {
        o.action = Action::Refuse;
        o.error = why;
        return o;
    };
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args.at(i);
        if (optionsEnded || !a.startsWith(QLatin1Char('-')) || a == QLatin1String("-")) {
            if (a.isEmpty())
                return refuse(QStringLiteral("資料檔的名稱是空白的。"));
            if (fileGiven)
                return refuse(QStringLiteral("只能指定一個資料檔：%1").arg(a));
            o.shopPath = a;
            fileGiven = true;
            continue;
        }
        if (a == QLatin1String("--")) {
            optionsEnded = true;
        } else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            o.action = Action::Help;
            return o;
        } else if (a == QLatin1String("--version")) {
            o.action = Action::Version;
            return o;
        } else if (a == QLatin1String("--check")) {
            o.action = Action::Check;
        } else if (a == QLatin1String("--counter") || a.startsWith(QLatin1String("--counter="))) {
            if (a.contains(QLatin1Char('=')))
                o.counter = a.section(QLatin1Char('='), 1);
            else if (++i < args.size())
                o.counter = args.at(i);
            else
                return refuse(QStringLiteral("選項 %1 後面少了它的值。").arg(a));
            if (const QString e = Counter::nameError(o.counter); !e.isEmpty())
                return refuse(e);
        } else {
            QString qt = a.mid(a.startsWith(QLatin1String("--")) ? 2 : 1);
            const bool inlineValue = qt.contains(QLatin1Char('='));
            qt = qt.section(QLatin1Char('='), 0, 0);
            if (kQtAlone.contains(qt) && !inlineValue)
                continue;
            if (kQtWithValue.contains(qt)) {
                if (!inlineValue && ++i >= args.size())
                    return refuse(QStringLiteral("選項 %1 後面少了它的值。").arg(a));
                continue;
            }
            return refuse(QStringLiteral("不認得的選項：%1").arg(a));
        }
    }
    return o;
}

QString usage()
{
    return QStringLiteral("用法：\n"
                          "  bookrental [資料檔]            開啟租書系統（不指定時為目前資料夾的 BookDB.mdb；\n"
                          "                                 檔案不存在時建立新的資料庫）\n"
                          "  bookrental postgresql://帳號@主機/資料庫\n"
                          "                                 開啟資料庫伺服器上的商店（密碼取自 ~/.pgpass 或 PGPASSWORD，\n"
                          "                                 沒有時會詢問）\n"
                          "  bookrental --counter 名稱 [資料檔]\n"
                          "                                 以指定的櫃台名稱開啟（不指定時為這台電腦的名稱）；同一家店在\n"
                          "                                 伺服器上可由幾個櫃台同時使用，每個櫃台有自己的值班與交班\n"
                          "  bookrental --check [資料檔]    檢查資料檔，不需要圖形畫面；結束狀態 0 表示資料一致，\n"
                          "                                 1 表示發現錯誤，2 表示無法檢查\n"
                          "  bookrental --import books|customers 檔案 資料檔\n"
                          "                                 從 CSV 或 .xlsx 匯入書本或客戶（全部或全不）；結束狀態 0 表示\n"
                          "                                 全部匯入，1 表示有資料被拒絕而沒有寫入，2 表示無法匯入\n"
                          "  bookrental --labels 資料檔 輸出.pdf 條碼…\n"
                          "                                 把指定書本的條碼標籤寫成 PDF\n"
                          "  bookrental --copy 來源 目的    把資料檔複製到伺服器上空的資料庫，或把伺服器上的資料\n"
                          "                                 複製成新的資料檔（伺服器寫成 postgresql://帳號@主機/資料庫）\n"
                          "  bookrental --help              顯示這段說明\n"
                          "  bookrental --version           顯示版本\n"
                          "名稱以「-」開頭的資料檔，寫在「--」之後：bookrental -- -店.mdb\n");
}

QString versionText()
{
    return QStringLiteral("租書系統 %1\n").arg(Tfm_Base::GetVersionText());
}

bool answer(const Options& options, int* status)
{
    switch (options.action) {
    case Action::Run:
        return false;
    case Action::Check:
        *status = runCheckCommand(options.shopPath);
        return true;
    case Action::Help:
        put(stdout, usage());
        *status = 0;
        return true;
    case Action::Version:
        put(stdout, versionText());
        *status = 0;
        return true;
    case Action::Refuse:
        put(stderr, options.error + QLatin1Char('\n') + usage());
        *status = 2;
        return true;
    }
    return false;
}

} // namespace CommandLine
