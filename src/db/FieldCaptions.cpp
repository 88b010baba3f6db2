// Captions as the registration, setting and grid windows show them.
#include "db/FieldCaptions.h"

#include <QHash>

namespace Schema {

namespace {

struct Entry {
    const char* table;
    const char* column;
    const char* caption;
};

// clang-format off
const Entry kCaptions[] = {
    {"Guest", "GuestCode", "客戶編號"}, {"Guest", "Name", "姓名"}, {"Guest", "TEL", "電話"},
    {"Guest", "TEL2", "手機"}, {"Guest", "SEX", "姓別"}, {"Guest", "ID_number", "身份證字號"},
    {"Guest", "VIP_number", "VIP卡號"}, {"Guest", "ADDR", "地址"}, {"Guest", "ADDR2", "戶藉地址"},
    {"Guest", "Email", "E-mail"}, {"Guest", "Birthday", "生日"}, {"Guest", "Papers", "證件"},
    {"Guest", "ID_Save", "證件儲位"}, {"Guest", "Class", "分類"}, {"Guest", "Index", "索引"},
    {"Guest", "PS", "備註"}, {"Guest", "IsClose", "關閉此帳號"}, {"Guest", "Leave_Mon", "現存"},
    {"Guest", "Pledge_Mon", "押金"}, {"Guest", "Entrance_fee", "入會金"}, {"Guest", "Total_Mon", "繳款累計"},
    {"Guest", "Pay_Num", "繳款次數"}, {"Guest", "Last_Mon", "最後繳款日"}, {"Guest", "Last_Dis", "最後繳款折扣"},
    {"Guest", "Come_Date", "建檔日"}, {"Guest", "Over_Date", "帳號到期日"}, {"Guest", "Last_Rent", "最近租借日"},
    {"Guest", "RentNo", "外借次數"}, {"Guest", "RentInNo", "內閱次數"}, {"Guest", "BuyNo", "購書次數"},
    {"Guest", "Tot_Cost", "花費累計"}, {"Guest", "Tot_OverDate", "逾期累計"}, {"Guest", "Lim_Comic", "漫畫限本"},
    {"Guest", "Lim_Fiction", "小說限本"}, {"Guest", "Lim_Magazine", "雜誌限本"}, {"Guest", "Lim_CD", "CD限本"},
    {"Guest", "Lim_OTH", "其它限本"}, {"Guest", "Lim_New", "新書限本"}, {"Guest", "pwdUse", "使用密碼認証"},
    {"Guest", "Password", "密碼"},

    {"BookDetail", "Code", "條碼號"}, {"BookDetail", "Name", "書名"}, {"BookDetail", "Vol", "集數"},
    {"BookDetail", "Author", "作者"}, {"BookDetail", "Publish", "出版社"}, {"BookDetail", "Class_Num", "分類號"},
    {"BookDetail", "Money", "訂價"}, {"BookDetail", "InBookData", "進書日"}, {"BookDetail", "Number", "套數"},
    {"BookDetail", "Num_Num", "套號"}, {"BookDetail", "Cost_New", "新租"}, {"BookDetail", "Cost_Old", "舊租"},
    {"BookDetail", "Cost_In", "店閱"}, {"BookDetail", "Over_New", "新加"}, {"BookDetail", "Over_Old", "舊加"},
    {"BookDetail", "Over_18", "18禁"}, {"BookDetail", "END", "最後一集"}, {"BookDetail", "nullify", "報廢"},
    {"BookDetail", "Brrow_Total", "被借次數"}, {"BookDetail", "RetNum", "出借本數"},
    {"BookDetail", "Spec_Day", "新書天數"}, {"BookDetail", "New_Day", "不借天數"},
    {"BookDetail", "Sub_Day", "可預約天數"}, {"BookDetail", "Index", "備註"},

    {"Rent_Back", "Guest_CODE", "客戶編號"}, {"Rent_Back", "Book_Code", "條碼號"}, {"Rent_Back", "Vol", "集數"},
    {"Rent_Back", "RDate", "租借日"}, {"Rent_Back", "IDate", "應還日"}, {"Rent_Back", "BDate", "還書日"},
    {"Rent_Back", "piece", "租金"}, {"Rent_Back", "Bstate", "狀態"}, {"Rent_Back", "WorkManCode", "當班員工"},
    {"Rent_Back", "OverMoney", "逾期金"}, {"Rent_Back", "InStudy", "內閱"}, {"Rent_Back", "flgRet", "已還"},
    {"Rent_Back", "New", "新書"},

    {"GuestCost", "Guest_CODE", "客戶編號"}, {"GuestCost", "Mode", "類別"}, {"GuestCost", "Cost", "金額"},
    {"GuestCost", "piece", "點數"}, {"GuestCost", "Tran_CODE", "交易序號"}, {"GuestCost", "worker", "值班員工"},
    {"GuestCost", "CostDate", "日期"},

    {"DayCost", "NO", "編號"}, {"DayCost", "DayDate", "日期"}, {"DayCost", "RetBook", "借書"},
    {"DayCost", "BackBook", "還書"}, {"DayCost", "InBook", "店閱"}, {"DayCost", "GuestNum", "來客"},
    {"DayCost", "ComMon", "漫畫"}, {"DayCost", "FicMon", "小說"}, {"DayCost", "MegMon", "雜誌"},
    {"DayCost", "OthMon", "其它"}, {"DayCost", "money", "繳款"}, {"DayCost", "CostIn", "內閱"},
    {"DayCost", "CostOut", "外借"}, {"DayCost", "money2", "物品"}, {"DayCost", "OverMoney", "逾期金"},
    {"DayCost", "realMoney", "現金收"},

    {"WorkClass", "WorkOver", "交班員工"}, {"WorkClass", "WorkTake", "接班員工"}, {"WorkClass", "ClassTime", "交班時間"},
    {"WorkClass", "TwoThousand", "2000元"}, {"WorkClass", "Thousand", "1000元"},
    {"WorkClass", "FiveHundred", "500元"}, {"WorkClass", "Hundred", "100元"}, {"WorkClass", "FiveTen", "50元"},
    {"WorkClass", "Ten", "10元"}, {"WorkClass", "One", "1元"},
    {"WorkClass", "ShiftStart", "上班時間"}, {"WorkClass", "ExpectMoney", "應有現金"}, {"WorkClass", "DiffMoney", "差額"},
    {"WorkClass", "Counter", "櫃台"}, {"Rent_Back", "Counter", "櫃台"}, {"GuestCost", "Counter", "櫃台"},

    {"Worker", "CODE", "帳號"}, {"Worker", "PSWD", "密碼"}, {"Worker", "Name", "姓名"},
    {"Worker", "IDNO", "身份證字號"}, {"Worker", "SEX", "性別"}, {"Worker", "Tel", "電話"},
    {"Worker", "Tel2", "手機"}, {"Worker", "Birthday", "生日"}, {"Worker", "Add", "地址"},
    {"Worker", "email", "E-MAIL"}, {"Worker", "School", "學校"}, {"Worker", "Class", "班級"},
    {"Worker", "SDate", "入職日"}, {"Worker", "LDate", "離職日"}, {"Worker", "LV", "權限"},
    {"Worker", "flgLV", "已離職"}, {"Worker", "PS", "備註"},

    {"ClassBook", "ClassNum", "分類號"}, {"ClassBook", "ClassName", "名稱"},

    {"BookCost", "ClassCode", "類別"}, {"BookCost", "ClassName", "名稱"}, {"BookCost", "ChaStatr", "書本訂價(起)"},
    {"BookCost", "ChaEnd", "書本訂價(迄)"}, {"BookCost", "RetCostNew", "外借租金(新)"},
    {"BookCost", "RetCostOld", "外借租金(舊)"}, {"BookCost", "RetinCost", "內閱"},
    {"BookCost", "OverCostNew", "逾期(新)"}, {"BookCost", "OverCostOld", "逾期(舊)"},

    {"CustBookDay", "ClassNum", "類別"}, {"CustBookDay", "ClassName", "名稱"},
    {"CustBookDay", "RetBookStart", "本數(起)"}, {"CustBookDay", "RetBookEnd", "本數(訖)"},
    {"CustBookDay", "BookDay", "天數"},

    {"PayMoney", "NO", "編號"}, {"PayMoney", "Type", "分類名稱"}, {"PayMoney", "PayMoney", "預繳金額"},
    {"PayMoney", "IntoMoney", "產生點數"}, {"PayMoney", "PayStart", "金額範圍(起)"},
    {"PayMoney", "PayEnd", "金額範圍(迄)"},

    {"SubBook", "BookCode", "條碼號"}, {"SubBook", "GuestCode", "客戶編號"}, {"SubBook", "SubDate", "預約日期"},
    {"SubBook", "SubDate2", "欲借日期"}, {"SubBook", "SubEnd", "已完成"},
};
// clang-format on

QString key(const QString& table, const QString& column)
{
    return table.toLower() + QLatin1Char('.') + column.toLower();
}

} // namespace

QString caption(const QString& table, const QString& column)
{
    static const QHash<QString, QString> byKey = [] {
        QHash<QString, QString> h;
        for (const Entry& e : kCaptions)
            h.insert(key(QString::fromLatin1(e.table), QString::fromLatin1(e.column)), QString::fromUtf8(e.caption));
        return h;
    }();
    return byKey.value(key(table, column), column);
}

} // namespace Schema
