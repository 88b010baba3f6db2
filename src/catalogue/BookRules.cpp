// Book registration's rules.
#include "catalogue/BookRules.h"

#include "catalogue/BookSearch.h"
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

const QList<QPair<QString, QString>>& priceFields()
{
    static const QList<QPair<QString, QString>> fields = {
        {QStringLiteral("Money"), QStringLiteral("訂價")},    {QStringLiteral("Cost_New"), QStringLiteral("新租")},
        {QStringLiteral("Cost_Old"), QStringLiteral("舊租")}, {QStringLiteral("Cost_In"), QStringLiteral("店閱")},
        {QStringLiteral("Over_New"), QStringLiteral("新加")}, {QStringLiteral("Over_Old"), QStringLiteral("舊加")}};
    return fields;
}

std::optional<int> rentalFromListPrice(const QString& typed)
{
    const QString t = typed.trimmed().remove(QLatin1Char(','));
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    const qlonglong n = t.toLongLong(&ok);
    if (!ok || n < kLowestPrice || n > kHighestPrice)
        return std::nullopt;
    return int(n / 10);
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
    static const QList<FieldFit> prices = [] {
        QList<FieldFit> f = fitsOf(QStringLiteral("BookDetail"), priceFields());
        for (FieldFit& p : f)
            p.lowest = kLowestPrice;
        return f;
    }();
    requireFit(book, prices);
    confirmCodeMove(book);
}

std::optional<CodeMove> codeMove(const Dataset& book)
{
    if (book.state() != Dataset::State::Edit || !book.isFieldModified(QStringLiteral("Code")))
        return std::nullopt;
    Database& db = book.database();
    const QVariant stored =
        db.scalar(QStringLiteral("SELECT Code FROM BookDetail WHERE rowid = :rid"), {{QStringLiteral("rid"), book.rowId()}});
    CodeMove m;
    m.from = stored.toString();
    m.to = book.text(QStringLiteral("Code"));
    if (stored.isNull() || m.from.isEmpty() || m.from == m.to)
        return std::nullopt;
    const Params p{{QStringLiteral("from"), m.from}};
    // Codes are matched without regard to case, as the desk finds a book.
    m.loans = db.scalar(QStringLiteral("SELECT COUNT(*) FROM Rent_Back WHERE Book_Code = :from"), p).toLongLong();
    m.out = db.scalar(QStringLiteral("SELECT COUNT(*) FROM Rent_Back WHERE Book_Code = :from AND flgRet = 0"), p)
                .toLongLong();
    m.unsettled =
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM Rent_Back WHERE Book_Code = :from AND Bstate = 'Ret'"), p)
            .toLongLong();
    m.reservations = db.scalar(QStringLiteral("SELECT COUNT(*) FROM SubBook WHERE BookCode = :from"), p).toLongLong();
    return m;
}

void confirmCodeMove(Dataset& book)
{
    const auto move = codeMove(book);
    if (!move)
        return;
    if (move->unsettled > 0) {
        // The desk writes the visit's rentals under the code it scanned and settles them by it.
        Prompts::msgBox(QStringLiteral("書本「%1」正在櫃台租借中尚未結帳，請先在櫃台結帳或重設，再修改修碼號！").arg(move->from),
                        QStringLiteral("使用中！"), QStringLiteral("Waning"));
        throw Abort();
    }
    // A change of case alone moves the rows without asking: they were the book's already.
    if (move->rows() > 0 && move->from.compare(move->to, Qt::CaseInsensitive) != 0) {
        const QString text = QStringLiteral("修碼號由「%1」改為「%2」，這本書的 %3 筆租借記錄（其中 %4 筆尚未歸還）與 %5 筆預約"
                                            "也會一起改成新的修碼號。\n確定要修改嗎？")
                                 .arg(move->from, move->to)
                                 .arg(move->loans)
                                 .arg(move->out)
                                 .arg(move->reservations);
        if (Prompts::confirm(text, QStringLiteral("修改修碼號"), Buttons::OkCancel) != Answer::Ok)
            throw Abort();
    }
}

void carryCode(Dataset& book)
{
    const auto move = codeMove(book);
    if (!move)
        return;
    Database& db = book.database();
    const Params p{{QStringLiteral("from"), move->from}, {QStringLiteral("to"), move->to}};
    db.exec(QStringLiteral("UPDATE Rent_Back SET Book_Code = :to WHERE Book_Code = :from"), p);
    db.exec(QStringLiteral("UPDATE SubBook SET BookCode = :to WHERE BookCode = :from"), p);
}

void confirmDelete(Database& db, const QString& code)
{
    // Loans and reservations keep the code: say how many would lose their book.
    const BookSearch::Ties ties = BookSearch::tiesOf(db, code);
    if (ties.any() &&
        Prompts::confirm(
            QStringLiteral("此書還有 %1 筆未還的租借、%2 筆預約，刪除後這些資料將找不到此書。\n確定仍要刪除？")
                .arg(ties.openLoans)
                .arg(ties.reservations),
            QStringLiteral("刪除"), Buttons::OkCancel, QStringLiteral("Waning")) != Answer::Ok)
        throw Abort();
}

} // namespace BookRules
