// The hand-over's rules and statements. Every period is matched with range
// predicates on the date columns, so their indexes serve the sums. Where several counters work
// the shop, each sums its own rows (Counter::only) and follows its own hand-overs.
#include "staff/ShiftClose.h"

#include "core/Counter.h"
#include "db/Database.h"
#include "db/Schema.h"

#include <QRegularExpression>

namespace ShiftClose {

namespace {

// The hand-overs a counter follows: its own, and those from before counters had names.
QString handOvers()
{
    return Counter::shared() ? QStringLiteral(" AND (Counter = :Counter OR Counter IS NULL)") : QString();
}

QString journalSql()
{
    return QStringLiteral("SELECT Mode, SUM(Cost) AS TotCost, SUM(ABS(piece)) AS TotPiece FROM GuestCost\n"
                          "WHERE CostDate >= :day1 AND CostDate < :day2") +
           Counter::only(QStringLiteral("Counter")) + QStringLiteral(" GROUP BY Mode");
}

// Lent and renewed books by the loan's date; the others (returned, read in the shop) by the
// date they came back.
QString booksSql()
{
    const QString mine = Counter::only(QStringLiteral("Counter"));
    return QStringLiteral("SELECT Bstate, COUNT(*) AS BookNum FROM Rent_Back "
                          "WHERE Bstate IN ('con1', 'RetB') AND RDate >= :day1 AND RDate < :day2") +
           mine +
           QStringLiteral(" GROUP BY Bstate UNION ALL SELECT Bstate, COUNT(*) AS BookNum FROM Rent_Back "
                          "WHERE Bstate NOT IN ('con1', 'RetB') AND BDate >= :day1 AND BDate < :day2") +
           mine + QStringLiteral(" GROUP BY Bstate");
}

QString customersSql()
{
    return QStringLiteral("SELECT COUNT(DISTINCT Guest_CODE) FROM Rent_Back "
                          "WHERE RDate >= :day1 AND RDate < :day2 AND Guest_CODE <> :shop") +
           Counter::only(QStringLiteral("Counter"));
}

// An employee saved without a password has none (NULL): an empty password takes over for them.
const QString kTaker = QStringLiteral("SELECT CODE, Name FROM Worker WHERE CODE = :CODE "
                                      "AND COALESCE(PSWD, '') = :PWD COLLATE NOCASE");

const QString kInsert = QStringLiteral(
    "INSERT INTO WorkClass (WorkOver,WorkTake,ClassTime,SellMoney,GrossMoney"
    ",GetMoney,RetMoney,RetInMoney,chaMoney,fineMoney,indemnify,GetDeposit,BakDeposit"
    ",RetBook,BacBook,RetInBook,ChaBook,PeopNum,TwoThousand,Thousand,FiveHundred,Hundred,FiveTen,Ten,One"
    ",ShiftStart,ExpectMoney,DiffMoney,Counter)"
    " VALUES(:WorkOver,:WorkTake,:ClassTime,:SellMoney,:GrossMoney"
    ",:GetMonry,:RetMonry,:RetInMoney,:chaMoney,:fineMoney,:indemnify,:GetDeposit,:BakDeposit"
    ",:RetBook,:BacBook,:RetInBook,:ChaBook,:PeopNum,:TwoThousand,:Thousand,:FiveHundred,:Hundred,:FiveTen,:Ten,:One"
    ",:ShiftStart,:ExpectMoney,:DiffMoney,:Counter)");

// The cash of the journal: payments, refunds, walk-in readings (charged to the shop's own account
// and paid at the desk; a customer's reading comes off the balance) and whatever else holds cash.
QString cashJournalSql()
{
    return QStringLiteral(
               "SELECT SUM(CASE WHEN Mode = 'I' THEN Cost ELSE 0 END), SUM(CASE WHEN Mode = 'RT' THEN Cost ELSE 0 END), "
               "SUM(CASE WHEN Mode = 'IN' AND Guest_CODE = :shop THEN -piece ELSE 0 END), "
               "SUM(CASE WHEN Mode IN ('I', 'RT') THEN 0 ELSE Cost END) "
               "FROM GuestCost WHERE CostDate >= :day1 AND CostDate < :day2") +
           Counter::only(QStringLiteral("Counter"));
}

// The desk's cash amounts: in-store rows with no customer and no book, and no journal row.
QString cashAmountsSql()
{
    return QStringLiteral("SELECT SUM(piece) FROM Rent_Back WHERE RDate >= :day1 AND RDate < :day2 "
                          "AND Book_Code = '金額' AND InStudy = 1 AND IFNULL(Guest_CODE, '') = ''") +
           Counter::only(QStringLiteral("Counter"));
}

// The count handed over when the shift began: the newest hand-over up to its start.
QString openingSql()
{
    return QStringLiteral(
               "SELECT 2000 * IFNULL(TwoThousand, 0) + 1000 * IFNULL(Thousand, 0) + 500 * IFNULL(FiveHundred, 0) "
               "+ 100 * IFNULL(Hundred, 0) + 50 * IFNULL(FiveTen, 0) + 10 * IFNULL(Ten, 0) + IFNULL(One, 0) "
               "FROM WorkClass WHERE ClassTime <= :day1") +
           handOvers() + QStringLiteral(" ORDER BY ClassTime DESC, NO DESC LIMIT 1");
}

const char* const kCountParams[] = {"TwoThousand", "Thousand", "FiveHundred", "Hundred", "FiveTen", "Ten", "One"};

constexpr qint64 kMaxInt32 = 2147483647;

// A figure the record's column cannot hold: the message naming it, or nothing.
QString figureError(const Sums& s, qint64 expected, qint64 difference)
{
    struct Figure {
        const char* caption;
        qint64 value, max;
    };
    const Figure figures[] = {
        {"銷售", s.SellMoney, kMaxInt32},      {"預繳", s.GetMoney, kMaxInt32},      {"租借", s.RetMoney, kMaxInt32},
        {"內閱金額", s.RetInMoney, kMaxInt32}, {"逾期", s.fineMoney, kMaxInt32},     {"租書", s.RetBook, kMaxCount},
        {"還書", s.BacBook, kMaxCount},        {"內閱數量", s.RetInBook, kMaxCount}, {"來客", s.PeopNum, kMaxInt32},
        {"應有現金", expected, kMaxInt32},     {"差額", difference, kMaxInt32},
    };
    for (const Figure& f : figures)
        if (f.value > f.max || f.value < -f.max - 1)
            return QStringLiteral("本班的「%1」%2 超過交班記錄能存的範圍，無法交班！")
                .arg(QString::fromUtf8(f.caption))
                .arg(f.value);
    return {};
}

QString tooLarge(int index)
{
    QString caption = countCaption(index);
    caption.chop(1); // the colon
    return QStringLiteral("「%1」的數量不可超過 %2！").arg(caption).arg(kMaxCount);
}

} // namespace

QString countCaption(int index)
{
    static const char* const captions[] = {"二千元：", "一千元：", "五百元：", "一百元：",
                                           "五拾元：", "拾元：",   "壹元："};
    return index >= 0 && index < 7 ? QString::fromUtf8(captions[index]) : QString();
}

qint64 cashTotal(const Counts& counts)
{
    qint64 total = 0;
    for (size_t i = 0; i < counts.size(); ++i)
        total += counts[i] * kDenominations[i];
    return total;
}

CountRead readCount(int index, const QString& text)
{
    CountRead out;
    const QString t = text.trimmed();
    if (t.isEmpty())
        return out;
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    if (!digits.match(t).hasMatch()) {
        out.error = QStringLiteral("金額輸入錯誤！");
        return out;
    }
    bool ok = false;
    out.value = t.toLongLong(&ok);
    if (!ok || out.value > kMaxCount) {
        out.value = 0;
        out.error = tooLarge(index);
    }
    return out;
}

Sums sumPeriod(Database& db, const QDateTime& from, const QDateTime& to)
{
    Sums s;
    const Params period = Counter::params({{QStringLiteral("day1"), from}, {QStringLiteral("day2"), to}});
    {
        Statement st(db, journalSql());
        st.bind(period);
        while (st.step()) {
            const QString mode = st.value(0).toString().toUpper();
            const qint64 piece = st.value(2).toLongLong();
            if (mode == QLatin1String("I"))
                s.GetMoney = st.value(1).toLongLong();
            else if (mode == QLatin1String("DR") || mode == QLatin1String("CO"))
                s.RetMoney += piece;
            else if (mode == QLatin1String("IN"))
                s.RetInMoney = piece;
            else if (mode == QLatin1String("OV"))
                s.fineMoney = piece;
            else if (mode == QLatin1String("TH"))
                s.SellMoney = piece;
        }
    }
    {
        Statement st(db, booksSql());
        st.bind(period);
        while (st.step()) {
            const QString state = st.value(0).toString().toUpper();
            const qint64 n = st.value(1).toLongLong();
            if (state == QLatin1String("RETB") || state == QLatin1String("RET"))
                s.RetBook += n;
            else if (state == QLatin1String("BCK"))
                s.BacBook = n;
            else if (state == QLatin1String("IN"))
                s.RetInBook = n;
        }
    }
    Params customers = period;
    customers.insert(QStringLiteral("shop"), Schema::kShopAccount);
    s.PeopNum = db.scalar(customersSql(), customers).toLongLong();
    return s;
}

CashFlow cashFlow(Database& db, const QDateTime& from, const QDateTime& to)
{
    CashFlow f;
    const Params period = Counter::params({{QStringLiteral("day1"), from}, {QStringLiteral("day2"), to}});
    Params journal = period;
    journal.insert(QStringLiteral("shop"), Schema::kShopAccount);
    {
        Statement st(db, cashJournalSql());
        st.bind(journal);
        if (st.step()) {
            f.payments = st.value(0).toLongLong();
            f.refunds = st.value(1).toLongLong();
            f.walkIns = st.value(2).toLongLong();
            f.other = st.value(3).toLongLong();
        }
    }
    f.amounts = db.scalar(cashAmountsSql(), period).toLongLong();
    f.opening = db.scalar(openingSql(), period).toLongLong();
    return f;
}

std::vector<CashLine> cashLines(const CashFlow& f)
{
    return {{QStringLiteral("上班現金"), f.opening}, {QStringLiteral("預繳金"), f.payments},
            {QStringLiteral("退款"), f.refunds},     {QStringLiteral("散客內閱"), f.walkIns},
            {QStringLiteral("櫃檯金額"), f.amounts}, {QStringLiteral("其他現金"), f.other},
            {QStringLiteral("應有現金"), f.expected()}};
}

QString differenceCaption(qint64 difference)
{
    if (difference < 0)
        return QStringLiteral("短少");
    if (difference > 0)
        return QStringLiteral("溢收");
    return {};
}

QDateTime newestMoment(Database& db)
{
    // Where several counters work the shop, each on its own computer's clock, a counter's periods
    // are its own: another counter's clock a little ahead is no fault of this one's.
    const QDateTime handOver = dbDateTime(
        db.scalar(QStringLiteral("SELECT MAX(ClassTime) FROM WorkClass WHERE 1 = 1") + handOvers(), Counter::params()));
    const QDateTime journal =
        dbDateTime(db.scalar(QStringLiteral("SELECT MAX(CostDate) FROM GuestCost WHERE 1 = 1") +
                                 Counter::only(QStringLiteral("Counter")),
                             Counter::params()));
    if (!handOver.isValid())
        return journal;
    return journal.isValid() && journal > handOver ? journal : handOver;
}

QString clockWarning(Database& db, const QDateTime& now)
{
    const QDateTime newest = newestMoment(db);
    if (!newest.isValid() || now >= newest)
        return {};
    const QString format = QStringLiteral("yyyy/MM/dd HH:mm:ss");
    return QStringLiteral("電腦的時鐘（%1）早於資料庫裡最新的交班或交易時間（%2）。\n"
                          "現在寫入的交易會落在已經交班結帳的時段裡，請先校正電腦的日期與時間！")
        .arg(now.toString(format), newest.toString(format));
}

namespace {

std::optional<Duty> taker(Database& db, const QString& code, const QString& password)
{
    Statement st(db, kTaker);
    st.bind({{QStringLiteral("CODE"), code}, {QStringLiteral("PWD"), password}});
    if (!st.step())
        return std::nullopt;
    return Duty{st.value(0).toString(), st.value(1).toString(), {}};
}

} // namespace

std::optional<QString> takerName(Database& db, const QString& code, const QString& password)
{
    if (const auto t = taker(db, code, password))
        return t->name;
    return std::nullopt;
}

Outcome handOver(Database& db, const HandOver& h)
{
    Outcome out;
    try {
        const std::optional<Duty> next = taker(db, h.takeCode, h.password);
        if (!next) {
            out.error = QStringLiteral("接班員工帳號或密碼錯誤！");
            return out;
        }
        if (h.overCode.size() > 255) {
            out.error = QStringLiteral("交班員工的代號不可超過 255 個字！");
            return out;
        }
        if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM Worker WHERE CODE = :code"), {{"code", h.overCode}})
                .toLongLong() == 0) {
            out.error = QStringLiteral("交班員工代號「%1」查無此員工，無法交班！").arg(h.overCode);
            return out;
        }
        for (size_t i = 0; i < h.counts.size(); ++i) {
            if (h.counts[i] < 0 || h.counts[i] > kMaxCount) {
                out.error = tooLarge(int(i));
                return out;
            }
        }
        if (db.inTransaction()) {
            out.error = QStringLiteral("櫃檯還有客戶尚未結帳，請先結帳或重設後再交班！");
            return out;
        }
        // Stored to the second: a hand-over in the same second as the last would share that
        // second's rows with it or lose them.
        const QDateTime last = dbDateTime(
            db.scalar(QStringLiteral("SELECT MAX(ClassTime) FROM WorkClass WHERE 1 = 1") + handOvers(), Counter::params()));
        if (last.isValid() && h.moment < last) {
            out.error = QStringLiteral("電腦的時鐘（%1）早於上一次交班的時間（%2），請先校正電腦的日期與時間再交班！")
                            .arg(h.moment.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")),
                                 last.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")));
            return out;
        }
        if (last.isValid() && h.moment.toSecsSinceEpoch() <= last.toSecsSinceEpoch()) {
            out.error = QStringLiteral("上一次交班就在這一秒，請稍候一秒再交班！");
            return out;
        }
        Transaction tx(db);
        const Sums s = sumPeriod(db, h.shiftStart, h.moment);
        const CashFlow flow = cashFlow(db, h.shiftStart, h.moment);
        const qint64 difference = cashTotal(h.counts) - flow.expected();
        if (const QString e = figureError(s, flow.expected(), difference); !e.isEmpty()) {
            out.error = e;
            return out;
        }
        Params p{{QStringLiteral("Counter"), Counter::name()},
                 {QStringLiteral("WorkOver"), h.overCode}, {QStringLiteral("WorkTake"), next->code},
                 {QStringLiteral("ClassTime"), h.moment},  {QStringLiteral("SellMoney"), s.SellMoney},
                 {QStringLiteral("GrossMoney"), 0},        {QStringLiteral("GetMonry"), s.GetMoney},
                 {QStringLiteral("RetMonry"), s.RetMoney}, {QStringLiteral("RetInMoney"), s.RetInMoney},
                 {QStringLiteral("chaMoney"), 0},          {QStringLiteral("fineMoney"), s.fineMoney},
                 {QStringLiteral("indemnify"), 0},         {QStringLiteral("GetDeposit"), 0},
                 {QStringLiteral("BakDeposit"), 0},        {QStringLiteral("RetBook"), s.RetBook},
                 {QStringLiteral("BacBook"), s.BacBook},   {QStringLiteral("RetInBook"), s.RetInBook},
                 {QStringLiteral("ChaBook"), 0},           {QStringLiteral("PeopNum"), s.PeopNum},
                 {QStringLiteral("ShiftStart"), h.shiftStart},
                 {QStringLiteral("ExpectMoney"), flow.expected()},
                 {QStringLiteral("DiffMoney"), difference}};
        for (size_t i = 0; i < h.counts.size(); ++i)
            p.insert(QString::fromLatin1(kCountParams[i]), h.counts[i]);
        db.exec(kInsert, p);
        out.no = db.lastInsertId();
        tx.commit();
        out.next = {next->code, next->name, h.moment};
        out.flow = flow;
        out.ok = true;
    } catch (const DbError& e) {
        out = Outcome{};
        out.error = QStringLiteral("交班失敗，沒有寫入交班記錄，值班員工也沒有變更：\n") + e.text();
    }
    return out;
}

Duty startingDuty(Database& db, const QDateTime& now)
{
    Statement st(db, QStringLiteral("SELECT C.WorkTake, C.ClassTime, (SELECT W.Name FROM Worker W WHERE W.CODE = "
                                    "C.WorkTake) FROM WorkClass C WHERE 1 = 1") +
                         handOvers() + QStringLiteral(" ORDER BY C.NO DESC LIMIT 1"));
    st.bind(Counter::params());
    if (st.step() && !st.value(0).toString().isEmpty()) {
        const QDateTime start = dbDateTime(st.value(1));
        return {st.value(0).toString(), st.value(2).toString(), start.isValid() ? start : now};
    }
    // No hand-over yet: the first shift began with the counter's first journal row, so that what it
    // took before a restart (a crash) still reaches the drawer at the first hand-over.
    const QDateTime first = dbDateTime(
        db.scalar(QStringLiteral("SELECT MIN(CostDate) FROM GuestCost WHERE Counter = :Counter"), Counter::params()));
    return {Schema::kDefaultWorkerCode, Schema::kDefaultWorkerName, first.isValid() && first < now ? first : now};
}

} // namespace ShiftClose
