/*
 * Describes the shop's tables as one fixed list and turns it into the file engine's CREATE
 * statements. Each column gets a CHECK whose constraint name joins the table.column label with the
 * rule the user reads, so a refused write names what it broke. openShop sends a server URI to
 * openServerShop, where PgSchema does the work under an advisory lock in one transaction. A file
 * that is absent, or empty and announced by expectNewShop, is created with starter rows; any other
 * file must pass missing() before it is switched to WAL and upgraded. Errors are rethrown as
 * DbError naming the path, and a file made by the failed attempt is removed.
 */
#include "db/Schema.h"

#include "db/Clock.h"
#include "db/Database.h"
#include "db/PgConnection.h"
#include "db/PgSchema.h"

#include <QFileInfo>

#include <algorithm>

namespace Schema {

namespace {

// Shorthands for the list below; an argument left out keeps the Column default (size 0, not
// unique), and text() defaults to 255 characters.
Column text(const QString& n, int size = 255, bool unique = false) { return {n, Type::Text, size, unique}; }
Column memo(const QString& n) { return {n, Type::Memo}; }
Column i16(const QString& n) { return {n, Type::Int16}; }
Column i32(const QString& n, bool unique = false) { return {n, Type::Int32, 0, unique}; }
Column num(const QString& n) { return {n, Type::Number}; }
Column date(const QString& n, bool unique = false) { return {n, Type::Date, 0, unique}; }
Column yesno(const QString& n) { return {n, Type::YesNo}; }
Column autonum(const QString& n) { return {n, Type::AutoNumber}; }

// Columns added after the first shop files were made: an older file gets them (empty in its
// rows) when it is opened, and their absence does not make a file foreign.
const std::pair<const char*, const char*> kAddedColumns[] = {
    {"WorkClass", "ShiftStart"}, {"WorkClass", "ExpectMoney"}, {"WorkClass", "DiffMoney"},
    {"Rent_Back", "Counter"},    {"GuestCost", "Counter"},     {"WorkClass", "Counter"}};

// A linear scan with case-sensitive names: ("WorkClass", "Counter") matches, ("workclass",
// "Counter") does not, so the names in build() must be spelled as in kAddedColumns.
bool isAdded(const Table& t, const Column& c)
{
    for (const auto& [table, column] : kAddedColumns)
        if (t.name == QLatin1String(table) && c.name == QLatin1String(column))
            return true;
    return false;
}

// The order of tables and columns here is the order of the CREATE statements and of the columns in
// a new file; tables() calls this once.
std::vector<Table> build()
{
    return {
        {QStringLiteral("Guest"),
         {autonum("NO"), text("GuestCode", 20, true), text("Name", 20), text("TEL", 20), text("TEL2"), text("SEX"),
          text("ID_number"), text("VIP_number"), text("ADDR"), text("ADDR2"), text("Email"), date("Birthday"),
          text("Papers"), text("ID_Save"), text("Class"), text("Index"), memo("PS"), yesno("IsClose"),
          num("Leave_Mon"), num("Pledge_Mon"), num("Entrance_fee"), num("Total_Mon"), i16("Pay_Num"),
          date("Last_Mon"), num("Last_Dis"), date("Come_Date"), date("Over_Date"), date("Last_Rent"), i16("RentNo"),
          i16("RentInNo"), i16("BuyNo"), num("Ratio_Rent"), num("Ratio_RentIn"), num("Ratio_Buy"), i32("Tot_Cost"),
          i32("Tot_OverDate"), i16("Lim_Comic"), i16("Lim_Fiction"), i16("Lim_Magazine"), i16("Lim_CD"),
          i16("Lim_OTH"), i16("Lim_New"), yesno("pwdUse"), text("Password")}},
        {QStringLiteral("BookDetail"),
         {text("Code", 30, true), text("Name", 40), text("Vol", 5), text("Author", 30), text("Publish", 30),
          i32("Class_Num"), i16("Money"), date("InBookData"), i16("Number"), text("Num_Num", 20), i16("Cost_New"),
          i16("Cost_Old"), i16("Cost_In"), i16("Over_New"), i16("Over_Old"), yesno("Over_18"), yesno("END"),
          yesno("nullify"), i16("Brrow_Total"), i16("RetNum"), i16("Spec_Day"), i16("New_Day"), i16("Sub_Day"),
          text("Index", 255)}},
        {QStringLiteral("Rent_Back"),
         {autonum("idno"), text("Guest_CODE", 10), text("Book_Code", 30), text("Vol", 5), date("RDate"),
          date("IDate"), date("BDate"), text("New", 2), i16("piece"), yesno("flgRet"), yesno("InStudy"),
          text("Bstate", 5), text("WorkManCode", 20), i32("OverMoney"),
          // The counter that entered the row or took its last step (closed it); empty in rows
          // written before counters had names.
          text("Counter", 50)}},
        {QStringLiteral("GuestCost"),
         {autonum("NO"), text("Guest_CODE", 20), text("Mode", 2), i16("Cost"), i16("piece"), text("Tran_CODE", 20),
          text("worker", 20), date("CostDate"), text("Counter", 50)}},
        {QStringLiteral("DayCost"),
         {autonum("NO"), date("DayDate", true), num("RetBook"), num("BackBook"), num("InBook"), num("GuestNum"),
          num("ComMon"), num("FicMon"), num("MegMon"), num("OthMon"), num("money"), num("CostIn"), num("CostOut"),
          num("money2"), num("OverMoney"), num("realMoney")}},
        {QStringLiteral("WorkClass"),
         {autonum("NO"), text("WorkOver"), text("WorkTake"), date("ClassTime"), i32("SellMoney"), i32("GrossMoney"),
          i32("GetMoney"), i32("RetMoney"), i32("RetInMoney"), i32("chaMoney"), i32("fineMoney"), i32("indemnify"),
          i32("GetDeposit"), i32("BakDeposit"), i32("PeopNum"), i16("RetBook"), i16("BacBook"), i16("RetInBook"),
          i16("ChaBook"), i16("TwoThousand"), i16("Thousand"), i16("FiveHundred"), i16("Hundred"), i16("FiveTen"),
          i16("Ten"), i16("One"),
          // The drawer at the hand-over: the start of the shift, the cash the drawer should hold
          // (the count taken over plus the shift's cash in and out) and the count less that.
          date("ShiftStart"), i32("ExpectMoney"), i32("DiffMoney"), text("Counter", 50)}},
        {QStringLiteral("Worker"),
         {text("CODE", 255, true), text("PSWD"), text("Name"), text("SEX"), date("Birthday"), text("Tel"),
          text("Tel2"), text("email"), text("Add"), text("School"), text("Class"), text("IDNO"), num("LV"),
          yesno("flgLV"), date("SDate"), date("LDate"), memo("PS")}},
        {QStringLiteral("ClassBook"), {i32("ClassNum", true), text("ClassName")}},
        {QStringLiteral("BookCost"),
         {autonum("NO"), num("ClassCode"), text("ClassName"), num("ChaStatr"), num("ChaEnd"), num("RetCostNew"),
          num("RetCostOld"), num("RetinCost"), num("OverCostNew"), num("OverCostOld")}},
        {QStringLiteral("CustBookDay"),
         {autonum("NO"), num("ClassNum"), text("ClassName"), num("RetBookStart"), num("RetBookEnd"), num("BookDay"),
          num("newBookDay"), num("renewNum")}},
        {QStringLiteral("PayMoney"),
         {autonum("NO"), text("Type", 40), i16("PayMoney"), i16("IntoMoney"), i16("PayStart"), i16("PayEnd")}},
        {QStringLiteral("SubBook"),
         {autonum("NO"), text("BookCode", 30), text("GuestCode", 10), date("SubDate"), date("SubDate2"),
          yesno("SubEnd")}},
        {QStringLiteral("GuestClassNum"), {text("Class"), text("ClassName"), text("Guest_Code")}},
    };
}

// The lookups of the desk and the reports.
const char* const kIndexes[] = {
    "CREATE INDEX ix_Rent_Back_guest_open ON Rent_Back (Guest_CODE, flgRet)",
    "CREATE INDEX ix_Rent_Back_book_open ON Rent_Back (Book_Code, flgRet)",
    // The loans of a period, with the codes the period ranking counts them by: it reads a year of
    // loans from the index alone.
    "CREATE INDEX ix_Rent_Back_RDate_codes ON Rent_Back (RDate, Book_Code, Guest_CODE)",
    "CREATE INDEX ix_Rent_Back_BDate ON Rent_Back (BDate)",
    "CREATE INDEX ix_Rent_Back_pending ON Rent_Back (Guest_CODE) WHERE Bstate = 'Ret'",
    // The open loans alone (thousands among millions): the unreturned-book list reads them all.
    "CREATE INDEX ix_Rent_Back_open ON Rent_Back (Guest_CODE, IDate) WHERE flgRet = 0",
    "CREATE INDEX ix_GuestCost_CostDate ON GuestCost (CostDate)",
    "CREATE INDEX ix_GuestCost_guest ON GuestCost (Guest_CODE, CostDate)",
    "CREATE INDEX ix_SubBook_BookCode ON SubBook (BookCode)",
    "CREATE INDEX ix_BookDetail_Class_Num ON BookDetail (Class_Num)",
    "CREATE INDEX ix_Guest_Name ON Guest (Name)",
};

// Indexes of earlier versions that a wider one above has replaced.
const char* const kReplacedIndexes[] = {"ix_Rent_Back_RDate"};

// The quotes let columns named like keywords ("Index", "Add", "END") be declared; no name in
// build() holds a double quote, so nothing is escaped.
QString q(const QString& name) { return QLatin1Char('"') + name + QLatin1Char('"'); }

// digits() of these: max(32768, 32767) = 32768 gives 5 for kInt16, and 2147483648 gives 10 for
// kInt32.
constexpr WholeRange kInt16{-32768, 32767};
constexpr WholeRange kInt32{-2147483648LL, 2147483647LL};

// For Guest.TEL (Text, 20) this yields "TEL" TEXT COLLATE NOCASE CONSTRAINT "Guest.TEL 不可超過 20 個字"
// CHECK (length("TEL") <= 20), so the engine's refusal carries both the column and its rule.
QString columnDdl(const Table& t, const Column& c)
{
    const QString n = q(c.name);
    const QString label = t.name + QLatin1Char('.') + c.name;
    auto check = [&](const QString& cond) {
        return QStringLiteral(" CONSTRAINT \"%1 %2\" CHECK (%3)").arg(label, holdsText(c), cond);
    };
    QString s = n + QLatin1Char(' ');
    switch (c.type) {
    // Returns at once, with no CHECK and no UNIQUE: INTEGER PRIMARY KEY makes the column the row
    // id, and AUTOINCREMENT keeps the numbers of deleted rows from being given out again.
    case Type::AutoNumber:
        return s + QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    case Type::Text:
        // NOCASE makes comparisons and a UNIQUE on the column ignore ASCII case; a NULL passes,
        // since a CHECK that yields NULL is not a refusal.
        s += QStringLiteral("TEXT COLLATE NOCASE") + check(QStringLiteral("length(%1) <= %2").arg(n).arg(c.size));
        break;
    case Type::Memo:
        s += QStringLiteral("LONGTEXT COLLATE NOCASE");
        break;
    case Type::Int16:
        // SMALLINT has integer affinity, so the text '12' is stored as 12 before the check runs,
        // while '12a' stays text and typeof() refuses it.
        s += QStringLiteral("SMALLINT DEFAULT 0") +
             check(QStringLiteral("%1 IS NULL OR (typeof(%1) = 'integer' AND %1 BETWEEN -32768 AND 32767)").arg(n));
        break;
    case Type::Int32:
        // No default for unique columns, where many rows of 0 would collide, nor for added ones,
        // so the rows an ALTER TABLE adds them to stay NULL.
        s += QStringLiteral("INTEGER") + (c.unique || isAdded(t, c) ? QString() : QStringLiteral(" DEFAULT 0")) +
             check(QStringLiteral("%1 IS NULL OR (typeof(%1) = 'integer' AND %1 BETWEEN -2147483648 AND 2147483647)")
                       .arg(n));
        break;
    case Type::Number:
        s += QStringLiteral("NUMBER DEFAULT 0")
             + check(QStringLiteral("%1 IS NULL OR typeof(%1) IN ('integer', 'real')").arg(n));
        break;
    case Type::Date:
        // DATETEXT has text affinity; the GLOB accepts only the digit-and-separator shape, e.g.
        // '2024-03-05 09:30:00'.
        s += QStringLiteral("DATETEXT")
             + check(QStringLiteral("%1 IS NULL OR (typeof(%1) = 'text' AND %1 GLOB "
                                    "'[0-9][0-9][0-9][0-9]-[01][0-9]-[0-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-5][0-9]')")
                         .arg(n));
        break;
    case Type::YesNo:
        // YESNO has numeric affinity, so '1' is stored as 1; with NOT NULL, every row holds
        // exactly 0 or 1.
        s += QStringLiteral("YESNO NOT NULL DEFAULT 0") + check(QStringLiteral("%1 IN (0, 1)").arg(n));
        break;
    }
    // UNIQUE follows the CHECK; on a Text column it compares under NOCASE, so "ab" and "AB"
    // collide.
    if (c.unique)
        s += QStringLiteral(" UNIQUE");
    return s;
}

void addClass(Database& db, int num, const QString& name)
{
    db.exec(QStringLiteral("INSERT INTO ClassBook (ClassNum, ClassName) VALUES (:n, :name)"),
            {{"n", num}, {"name", name}});
}

} // namespace

// The negative bound is flipped so the wider side counts: -32768 gives 5 digits; the sign is not
// counted.
int WholeRange::digits() const
{
    return int(QString::number(std::max(-low, high)).size());
}

// Table and column are both matched without regard to case; the first column with the name
// decides, and AutoNumber shares the 32-bit range.
std::optional<WholeRange> wholeRange(const QString& tableName, const QString& column)
{
    const Table* t = table(tableName);
    if (!t)
        return std::nullopt;
    for (const Column& c : t->columns) {
        if (c.name.compare(column, Qt::CaseInsensitive) != 0)
            continue;
        if (c.type == Type::Int16)
            return kInt16;
        if (c.type == Type::Int32 || c.type == Type::AutoNumber)
            return kInt32;
        return std::nullopt;
    }
    return std::nullopt;
}

QString rangeText(const WholeRange& range)
{
    return QStringLiteral("必須是 %1 至 %2 的整數").arg(range.low).arg(range.high);
}

// Memo is left empty; it never reaches a constraint name, since columnDdl gives Memo no CHECK.
QString holdsText(const Column& c)
{
    switch (c.type) {
    case Type::Text:
        return QStringLiteral("不可超過 %1 個字").arg(c.size);
    case Type::Int16:
        return rangeText(kInt16);
    case Type::Int32:
    case Type::AutoNumber:
        return rangeText(kInt32);
    case Type::Number:
        return QStringLiteral("必須是數字");
    case Type::Date:
        return QStringLiteral("必須是 YYYY-MM-DD HH:MM:SS 的日期時間");
    case Type::YesNo:
        return QStringLiteral("必須是 0 或 1");
    case Type::Memo:
        break;
    }
    return {};
}

// Returns the bare type word, without the collation or constraints that columnDdl adds; an unknown
// table or column gives empty.
QString declType(const QString& tableName, const QString& column)
{
    const Table* t = table(tableName);
    if (!t)
        return {};
    for (const Column& c : t->columns) {
        if (c.name.compare(column, Qt::CaseInsensitive) != 0)
            continue;
        switch (c.type) {
        case Type::AutoNumber:
        case Type::Int32:
            return QStringLiteral("INTEGER");
        case Type::Text:
            return QStringLiteral("TEXT");
        case Type::Memo:
            return QStringLiteral("LONGTEXT");
        case Type::Int16:
            return QStringLiteral("SMALLINT");
        case Type::Number:
            return QStringLiteral("NUMBER");
        case Type::Date:
            return QStringLiteral("DATETEXT");
        case Type::YesNo:
            return QStringLiteral("YESNO");
        }
    }
    return {};
}

bool isAddedColumn(const Table& t, const Column& c) { return isAdded(t, c); }

QStringList replacedIndexes()
{
    QStringList out;
    for (const char* ix : kReplacedIndexes)
        out << QString::fromLatin1(ix);
    return out;
}

QStringList indexes()
{
    QStringList out;
    for (const char* ix : kIndexes)
        out << QString::fromLatin1(ix);
    return out;
}

// Built on the first call (a function-local static, initialised once even across threads) and kept
// for the program's life, so the pointers table() returns stay valid.
const std::vector<Table>& tables()
{
    static const std::vector<Table> all = build();
    return all;
}

// Returns a pointer into the static list, or null; "guest" finds Guest.
const Table* table(const QString& name)
{
    for (const Table& t : tables())
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

// Every table comes before every index, since an index needs its table; e.g. "CREATE TABLE
// \"ClassBook\" (\n  \"ClassNum\" INTEGER … UNIQUE,\n  …\n);\n".
QString ddl()
{
    QString s;
    for (const Table& t : tables()) {
        QStringList cols;
        for (const Column& c : t.columns)
            cols << QStringLiteral("  ") + columnDdl(t, c);
        s += QStringLiteral("CREATE TABLE %1 (\n%2\n);\n").arg(q(t.name), cols.join(QStringLiteral(",\n")));
    }
    for (const char* ix : kIndexes)
        s += QString::fromLatin1(ix) + QStringLiteral(";\n");
    return s;
}

// The application id is written after the tables, in the same call sequence, so a file that has it
// also has every table.
void createTables(Database& db)
{
    db.execScript(ddl());
    db.execScript(QStringLiteral("PRAGMA application_id = 1112232513;")); // "BKRA"
}

// Tables and starter rows are committed together: if either step throws, commit() is never
// reached.
void create(Database& db)
{
    Transaction tx(db);
    createTables(db);
    insertStarterRows(db);
    tx.commit();
}

// The shop account, a default worker with an empty password at LV 10, classes 1–5, loan-day rules
// for classes 1 and 2, and three prepay schemes.
void insertStarterRows(Database& db)
{
    const QString today = toDbText(Clock::today());
    db.exec(QStringLiteral("INSERT INTO Guest (GuestCode, Name, SEX, Class, Come_Date, Birthday, Lim_Comic, "
                           "Lim_Fiction, Lim_Magazine, Lim_CD, Lim_OTH, Lim_New) "
                           "VALUES (:code, '店閱', 'n', '1', :today, :today, 5, 5, 5, 5, 5, 5)"),
            {{"code", kShopAccount}, {"today", today}});
    db.exec(QStringLiteral("INSERT INTO Worker (CODE, PSWD, Name, SEX, LV, SDate) VALUES (:code, '', :name, 'n', 10, "
                           ":today)"),
            {{"code", kDefaultWorkerCode}, {"name", kDefaultWorkerName}, {"today", today}});
    addClass(db, 1, QStringLiteral("漫畫"));
    addClass(db, 2, QStringLiteral("小說"));
    addClass(db, 3, QStringLiteral("雜誌"));
    addClass(db, 4, QStringLiteral("CD"));
    addClass(db, 5, QStringLiteral("其它"));
    const QString rule = QStringLiteral("INSERT INTO CustBookDay (ClassNum, ClassName, RetBookStart, RetBookEnd, "
                                        "BookDay, newBookDay, renewNum) VALUES (:c, :n, :s, :e, :d, 0, 0)");
    // Class 1 has two rows, split at 1–10 and 11–99, with BookDay 2 and 3; class 2 has a single
    // row, 1–99, with 5.
    db.exec(rule, {{"c", 1}, {"n", QStringLiteral("漫畫")}, {"s", 1}, {"e", 10}, {"d", 2}});
    db.exec(rule, {{"c", 1}, {"n", QStringLiteral("漫畫")}, {"s", 11}, {"e", 99}, {"d", 3}});
    db.exec(rule, {{"c", 2}, {"n", QStringLiteral("小說")}, {"s", 1}, {"e", 99}, {"d", 5}});
    const QString scheme = QStringLiteral("INSERT INTO PayMoney (Type, PayMoney, IntoMoney, PayStart, PayEnd) "
                                          "VALUES (:t, :p, :i, :s, :e)");
    // The PayStart/PayEnd bands are contiguous (1–999, 1000–1999, 2000–32767); the last ends at
    // the largest value of their 16-bit columns.
    db.exec(scheme, {{"t", QStringLiteral("預繳 500")}, {"p", 500}, {"i", 500}, {"s", 1}, {"e", 999}});
    db.exec(scheme, {{"t", QStringLiteral("預繳 1000 送 100")}, {"p", 1000}, {"i", 1100}, {"s", 1000}, {"e", 1999}});
    db.exec(scheme, {{"t", QStringLiteral("預繳 2000 送 300")}, {"p", 2000}, {"i", 2300}, {"s", 2000}, {"e", 32767}});
}

// Reads only; names are compared in lower case because the engine's column names ignore case. A
// table with no columns reported is listed by name alone; otherwise each absent column not in
// kAddedColumns is listed as "Guest.Name".
QStringList missing(Database& db)
{
    if (db.server())
        return PgSchema::missing(db);
    QStringList out;
    for (const Table& t : tables()) {
        Statement st(db, QStringLiteral("SELECT name FROM pragma_table_info(:t)"));
        st.bind({{"t", t.name}});
        QStringList have;
        while (st.step())
            have << st.value(0).toString().toLower();
        if (have.isEmpty()) {
            out << t.name;
            continue;
        }
        for (const Column& c : t.columns)
            if (!isAdded(t, c) && !have.contains(c.name.toLower()))
                out << t.name + QLatin1Char('.') + c.name;
    }
    return out;
}

namespace {

// A file made by an earlier version lacks the columns and indexes added since (those it has
// cost nothing) and may hold indexes that were replaced.
void upgrade(Database& db)
{
    // Every ALTER, index creation and drop is committed together.
    Transaction tx(db);
    for (const Table& t : tables()) {
        QStringList have;
        {
            Statement st(db, QStringLiteral("SELECT name FROM pragma_table_info(:t)"));
            st.bind({{"t", t.name}});
            while (st.step())
                have << st.value(0).toString().toLower();
        }
        // Only added columns can be absent here: openShop has already refused a file that lacks
        // any other.
        for (const Column& c : t.columns)
            if (isAdded(t, c) && !have.contains(c.name.toLower()))
                db.execScript(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2;").arg(q(t.name), columnDdl(t, c)));
    }
    // Rewritten to IF NOT EXISTS, so running this on every open is harmless; an index already
    // present under the same name is kept as it is.
    for (const char* ix : kIndexes)
        db.execScript(QString::fromLatin1(ix).replace(QLatin1String("CREATE INDEX "),
                                                      QLatin1String("CREATE INDEX IF NOT EXISTS ")) +
                      QLatin1Char(';'));
    // The replaced indexes are dropped after the wider ones exist.
    for (const char* ix : kReplacedIndexes)
        db.execScript(QStringLiteral("DROP INDEX IF EXISTS %1;").arg(QLatin1String(ix)));
    tx.commit();
}

} // namespace

namespace {
// A canonical path, so another spelling of the same file still matches.
QString g_expectedNew; // the empty file the lock of this process made
// One use only: the expectation is cleared whether or not it matched.
bool takeExpectedNew(const QString& path)
{
    const bool is = !g_expectedNew.isEmpty() && QFileInfo(path).canonicalFilePath() == g_expectedNew;
    g_expectedNew.clear();
    return is;
}
} // namespace

// canonicalFilePath() is empty for a file that does not exist, so this must be called after the
// lock has made the file.
void expectNewShop(const QString& path)
{
    g_expectedNew = QFileInfo(path).canonicalFilePath();
}

namespace {

// Connection errors and errors of the shop itself get different messages: the second names
// db->path().
std::unique_ptr<Database> openServerShop(const QString& uri, Opened* how)
{
    std::unique_ptr<Database> db;
    try {
        db = std::make_unique<Database>(uri);
    } catch (const DbError& e) {
        throw DbError(QStringLiteral("無法使用資料庫伺服器上的商店資料：\n%1").arg(e.text()), e.code());
    }
    try {
        const bool empty = PgSchema::isEmpty(*db);
        // With no makeShop question set, an empty database is made into a shop without asking; a
        // refusal throws before anything is written.
        if (empty && Pg::questions().makeShop && !Pg::questions().makeShop(db->path()))
            throw DbError(QStringLiteral("資料庫是空的，沒有建立商店資料。"));
        // Counters that start at once make or bring up to date the shop one after the other: the
        // server refuses two programs replacing the same function at the same moment.
        Transaction tx(*db);
        // A transaction-level advisory lock, released when the transaction ends, so the counter
        // that waits here sees the first one's tables already committed.
        db->server()->script("SELECT pg_advisory_xact_lock(7093010445420228464)"); // "bookshop"
        // Checked again under the lock: if another counter made the shop while the question was
        // open, this one takes the upgrade branch instead of creating the tables a second time.
        const bool made = empty && PgSchema::isEmpty(*db);
        if (made) {
            PgSchema::create(*db);
            insertStarterRows(*db);
        } else {
            const QStringList gone = PgSchema::missing(*db);
            if (!gone.isEmpty())
                throw DbError(QStringLiteral("不是本系統的資料庫（缺少 %1）").arg(gone.mid(0, 5).join(QStringLiteral("、"))));
            PgSchema::upgrade(*db);
        }
        tx.commit();
        if (how)
            *how = made ? Opened::Created : Opened::Existing;
    } catch (const DbError& e) {
        throw DbError(QStringLiteral("無法使用資料庫 %1：\n%2").arg(db->path(), e.text()), e.code());
    }
    return db;
}

} // namespace

std::unique_ptr<Database> openShop(const QString& path, Opened* how)
{
    if (Pg::isServerUri(path))
        return openServerShop(path, how);
    // 64 MiB, i.e. 67,108,864 bytes.
    constexpr qint64 kLogLimit = 64 * 1024 * 1024;
    const QString shown = QFileInfo(path).absoluteFilePath();
    // An empty file counts as new only when expectNewShop named it; takeExpectedNew runs only for
    // a zero-size file, so opening a non-empty file leaves the expectation in place. An empty file
    // nobody announced is opened as existing and refused by missing().
    const bool exists = QFileInfo::exists(path) && !(QFileInfo(path).size() == 0 && takeExpectedNew(path));
    std::unique_ptr<Database> db;
    try {
        db = std::make_unique<Database>(path, exists ? Database::Open::Existing : Database::Open::CreateIfMissing);
        // The log is cut back to this size whenever a checkpoint has emptied it.
        db->execScript(QStringLiteral("PRAGMA journal_size_limit = %1;").arg(kLogLimit));
        if (!exists) {
            // WAL is set before create(), so the new tables are first written to the log; the
            // TRUNCATE checkpoint then moves them into the file and cuts the log to zero bytes.
            db->execScript(QStringLiteral("PRAGMA journal_mode = WAL;"));
            create(*db);
            // The new file holds everything at once, not only its write-ahead log.
            db->execScript(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE);"));
        } else {
            const QStringList gone = missing(*db); // reads only: a foreign file stays untouched
            if (!gone.isEmpty())
                throw DbError(QStringLiteral("不是本系統的資料庫檔案（缺少 %1）").arg(gone.mid(0, 5).join(QStringLiteral("、"))));
            // Switching to WAL rewrites the file header, so it waits until missing() has accepted
            // the file.
            db->execScript(QStringLiteral("PRAGMA journal_mode = WAL;"));
            upgrade(*db);
            // A log left large (a restore or a long backup that was killed) is emptied now rather than
            // kept at its size for good.
            const QString real = QFileInfo(path).canonicalFilePath();
            if (QFileInfo(real + QStringLiteral("-wal")).size() > kLogLimit)
                db->execScript(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE);"));
        }
    } catch (const DbError& e) {
        // The database is closed before its file is removed; only a file this call created, or
        // took as new, is removed.
        db.reset();
        if (!exists)
            QFile::remove(path);
        throw DbError(QStringLiteral("無法使用資料庫檔案 %1：\n%2").arg(shown, e.text()), e.code());
    }
    if (how)
        *how = exists ? Opened::Existing : Opened::Created;
    return db;
}

} // namespace Schema
