// The book import's fields and row checks.
#include "catalogue/BookImport.h"

#include "catalogue/BookRules.h"
#include "db/Schema.h"

namespace BookImport {

namespace {

DataImport::Field f(const char* column, const char* caption, std::initializer_list<const char*> aliases = {})
{
    DataImport::Field field{QString::fromLatin1(column), QString::fromUtf8(caption), {}};
    for (const char* a : aliases)
        field.aliases << QString::fromUtf8(a);
    return field;
}

QString check(Database& db, DataImport::Values& row, const QSet<QString>& given, bool isNew)
{
    const QString code = row.value(QStringLiteral("Code")).toString();
    if (code.isEmpty())
        return QStringLiteral("請輸入條碼號");
    if (code.compare(Schema::kShopAccount, Qt::CaseInsensitive) == 0)
        return QStringLiteral("條碼號「%1」是系統保留的編號，不能當作書本條碼").arg(code);
    if (row.value(QStringLiteral("Name")).toString().isEmpty())
        return QStringLiteral("請輸入書名");
    // A stored book keeps its class unless the file names another one.
    const QVariant classNum = row.value(QStringLiteral("Class_Num"));
    if ((isNew || given.contains(QStringLiteral("Class_Num")))
        && db.scalar(QStringLiteral("SELECT COUNT(*) FROM ClassBook WHERE ClassNum = :n"), {{QStringLiteral("n"), classNum}})
            .toLongLong()
        == 0)
        return QStringLiteral("分類號「%1」不存在，請先在書本分類設定裡建立這個分類").arg(classNum.toString());
    // Prices are never below zero, as at registration: a negative rental would credit the customer.
    for (const auto& [column, caption] : BookRules::priceFields())
        if (row.contains(column) && row.value(column).toDouble() < BookRules::kLowestPrice)
            return QStringLiteral("「%1」必須是 %2 至 %3 的整數，檔案裡是「%4」")
                .arg(caption)
                .arg(BookRules::kLowestPrice)
                .arg(BookRules::kHighestPrice)
                .arg(row.value(column).toString());
    if (row.contains(QStringLiteral("Number")) && row.value(QStringLiteral("Number")).toLongLong() < 0)
        return QStringLiteral("「套數」不能是負數，檔案裡是「%1」").arg(row.value(QStringLiteral("Number")).toString());
    // As at registration, a new book's rental prices follow the list price where the file gives
    // none; a stored book keeps its prices (the price tiers may have set them).
    if (isNew && given.contains(QStringLiteral("Money"))) {
        const std::optional<int> rental = BookRules::rentalFromListPrice(row.value(QStringLiteral("Money")).toString());
        for (const char* column : {"Cost_New", "Cost_Old"})
            if (rental && !given.contains(QString::fromLatin1(column)))
                row.insert(QString::fromLatin1(column), *rental);
    }
    return {};
}

} // namespace

const DataImport::Kind& kind()
{
    static const DataImport::Kind k = [] {
        DataImport::Kind k;
        k.id = QStringLiteral("books");
        k.table = QStringLiteral("BookDetail");
        k.key = QStringLiteral("Code");
        k.title = QStringLiteral("書本");
        // The registration window's captions first, then those of the book list and the usual words.
        k.fields = {f("Code", "條碼號", {"修碼號", "條碼", "書號", "barcode"}),
                    f("Name", "書名", {"title"}),
                    f("Vol", "集數", {"集", "冊"}),
                    f("Author", "作者"),
                    f("Class_Num", "分類號", {"分類"}),
                    f("Publish", "出版社"),
                    f("Money", "訂價", {"定價", "價格"}),
                    f("InBookData", "進書日", {"進書日期"}),
                    f("Number", "套數", {"本數", "數量"}),
                    f("Num_Num", "套號"),
                    f("Cost_New", "新租"),
                    f("Cost_Old", "舊租", {"租金"}),
                    f("Cost_In", "店閱", {"內閱"}),
                    f("Over_New", "新加", {"逾期(新)"}),
                    f("Over_Old", "舊加", {"逾期(舊)"}),
                    f("Index", "備註"),
                    f("Over_18", "18禁", {"限制級"}),
                    f("END", "最後一集", {"完結"}),
                    f("nullify", "報廢", {"作廢"})};
        k.defaults = [](DataImport::Values& row) {
            BookRules::fillNewRow([&row](const QString& column, const QVariant& value) { row.insert(column, value); });
        };
        k.check = check;
        return k;
    }();
    return k;
}

} // namespace BookImport
