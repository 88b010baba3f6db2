// The customer import's fields and row checks.
#include "customers/GuestImport.h"

#include "customers/GuestRules.h"
#include "db/Schema.h"

namespace GuestImport {

namespace {

DataImport::Field f(const char* column, const char* caption, std::initializer_list<const char*> aliases = {})
{
    DataImport::Field field{QString::fromLatin1(column), QString::fromUtf8(caption), {}};
    for (const char* a : aliases)
        field.aliases << QString::fromUtf8(a);
    return field;
}

QString check(Database&, DataImport::Values& row, const QSet<QString>& given, bool isNew)
{
    const QString code = row.value(QStringLiteral("GuestCode")).toString();
    if (code.isEmpty())
        return QStringLiteral("請輸入客戶編號");
    if (code.size() > GuestRules::kMaxCodeLength)
        return QStringLiteral("客戶編號不可超過 %1 個字，「%2」有 %3 個字")
            .arg(GuestRules::kMaxCodeLength)
            .arg(code)
            .arg(code.size());
    if (code.compare(Schema::kShopAccount, Qt::CaseInsensitive) == 0)
        return QStringLiteral("客戶編號「%1」是店閱專用的帳號，不能匯入").arg(code);
    // The registration window stores "n" for a customer whose sex was not given.
    if (!isNew && !given.contains(QStringLiteral("SEX")))
        return {};
    const QString sex = row.value(QStringLiteral("SEX")).toString();
    if (sex.isEmpty() || sex == QStringLiteral("未知") || sex.compare(QStringLiteral("Unknown (未知)"), Qt::CaseInsensitive) == 0
        || sex.compare(QStringLiteral("n"), Qt::CaseInsensitive) == 0)
        row.insert(QStringLiteral("SEX"), QStringLiteral("n"));
    else if (sex == QStringLiteral("男") || sex == QStringLiteral("女"))
        row.insert(QStringLiteral("SEX"), sex);
    else
        return QStringLiteral("「姓別」必須是「男」、「女」或空白，檔案裡是「%1」").arg(sex);
    return {};
}

} // namespace

const DataImport::Kind& kind()
{
    static const DataImport::Kind k = [] {
        DataImport::Kind k;
        k.id = QStringLiteral("customers");
        k.table = QStringLiteral("Guest");
        k.key = QStringLiteral("GuestCode");
        k.title = QStringLiteral("客戶");
        // The registration windows' captions first, then those of the customer list and the usual words.
        k.fields = {f("GuestCode", "客戶編號", {"代碼", "客戶代碼", "會員編號"}),
                    f("Name", "姓名", {"客戶姓名", "會員姓名"}),
                    f("SEX", "姓別", {"性別"}),
                    f("TEL", "電話"),
                    f("TEL2", "手機", {"行動電話"}),
                    f("ID_number", "身份證字號", {"身分証字號", "身分證字號", "身份証字號"}),
                    f("VIP_number", "VIP卡號"),
                    f("ADDR", "地址", {"住址"}),
                    f("ADDR2", "戶藉地址", {"戶藉住址", "戶籍地址", "戶籍住址"}),
                    f("Birthday", "生日", {"出生日期"}),
                    f("Email", "E-mail", {"電子郵件", "email"}),
                    f("Leave_Mon", "現存", {"餘額", "儲值餘額"}),
                    f("Pledge_Mon", "押金"),
                    f("Entrance_fee", "入會金"),
                    f("Class", "分類"),
                    f("Papers", "證件", {"押証"}),
                    f("ID_Save", "證件儲位"),
                    f("IsClose", "關閉此帳號", {"關閉"}),
                    f("PS", "備註", {"提示"}),
                    f("Password", "密碼"),
                    f("pwdUse", "使用密碼認証"),
                    f("Total_Mon", "繳款累計"),
                    f("Pay_Num", "繳款次數"),
                    f("Last_Mon", "最後繳款日"),
                    f("Come_Date", "建檔日", {"入會日"}),
                    f("Over_Date", "帳號到期日", {"到期日"}),
                    f("Last_Rent", "最近租借日"),
                    f("Index", "索引"),
                    f("RentNo", "外借次數"),
                    f("RentInNo", "內閱次數"),
                    f("Lim_New", "新書限本"),
                    f("Lim_Comic", "漫畫限本"),
                    f("Lim_Fiction", "小說限本"),
                    f("Lim_Magazine", "雜誌限本"),
                    f("Lim_CD", "CD限本"),
                    f("Lim_OTH", "其它限本")};
        k.defaults = [](DataImport::Values& row) {
            GuestRules::fillNewRow([&row](const QString& column, const QVariant& value) { row.insert(column, value); });
        };
        k.check = check;
        k.keptWhenStored = {QStringLiteral("Leave_Mon"), QStringLiteral("Pledge_Mon"), QStringLiteral("Total_Mon"),
                            QStringLiteral("Pay_Num"), QStringLiteral("Last_Mon")};
        return k;
    }();
    return k;
}

} // namespace GuestImport
