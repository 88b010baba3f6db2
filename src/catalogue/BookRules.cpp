// Book registration's rules.
#include "catalogue/BookRules.h"

#include "catalogue/FieldFit.h"
#include "core/Prompts.h"
#include "db/Clock.h"

namespace BookRules {

void fillNewRow(Dataset& book)
{
    fillNewRow([&book](const QString& column, const QVariant& value) { book.setValue(column, value); });
}

void fillNewRow(const std::function<void(const QString& column, const QVariant& value)>& set)
{
    // The order is the one the clerk sees the fields filled in.
    set(QStringLiteral("Over_18"), false);
    set(QStringLiteral("END"), false);
    set(QStringLiteral("Money"), 0);
    set(QStringLiteral("Vol"), QStringLiteral("0"));
    set(QStringLiteral("Number"), 1);
    set(QStringLiteral("Num_Num"), QStringLiteral("0"));
    set(QStringLiteral("InBookData"), Clock::today());
    set(QStringLiteral("Class_Num"), 1);
    set(QStringLiteral("Cost_New"), 0);
    set(QStringLiteral("Cost_Old"), 0);
    set(QStringLiteral("Cost_In"), 5);
    set(QStringLiteral("Over_New"), 5);
    set(QStringLiteral("Over_Old"), 2);
    set(QStringLiteral("nullify"), false);
}

std::optional<int> rentalFromListPrice(const QString& typed)
{
    const QString t = typed.trimmed().remove(QLatin1Char(','));
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    const qlonglong n = t.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return int(n / 10); // C++ division drops the remainder toward zero
}

void checkBeforePost(Dataset& book)
{
    const auto blank = [&](const char* field) { return book.text(QString::fromLatin1(field)).isEmpty(); };
    if (blank("Code")) {
        Prompts::msgBox(QStringLiteral("請輸入條碼號！！"), QStringLiteral("空白！"), QStringLiteral("Waning"));
        throw Abort();
    }
    if (blank("Name")) {
        Prompts::msgBox(QStringLiteral("請輸入書名！！"), QStringLiteral("空白！"), QStringLiteral("Waning"));
        throw Abort();
    }
    static const QList<FieldFit> fits =
        fitsOf(QStringLiteral("BookDetail"), {{QStringLiteral("Code"), QStringLiteral("修碼號")},
                                              {QStringLiteral("Name"), QStringLiteral("書名")},
                                              {QStringLiteral("Vol"), QStringLiteral("集數")},
                                              {QStringLiteral("Author"), QStringLiteral("作者")},
                                              {QStringLiteral("Class_Num"), QStringLiteral("分類號")},
                                              {QStringLiteral("Publish"), QStringLiteral("出版社")},
                                              {QStringLiteral("Money"), QStringLiteral("訂價")},
                                              {QStringLiteral("Number"), QStringLiteral("套數")},
                                              {QStringLiteral("Num_Num"), QStringLiteral("套號")},
                                              {QStringLiteral("Cost_New"), QStringLiteral("新租")},
                                              {QStringLiteral("Cost_Old"), QStringLiteral("舊租")},
                                              {QStringLiteral("Cost_In"), QStringLiteral("店閱")},
                                              {QStringLiteral("Over_New"), QStringLiteral("新加")},
                                              {QStringLiteral("Over_Old"), QStringLiteral("舊加")},
                                              {QStringLiteral("Index"), QStringLiteral("備註")}});
    requireFit(book, fits);
}

} // namespace BookRules
