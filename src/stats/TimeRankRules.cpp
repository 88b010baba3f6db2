// The period ranking's dates and counts.
//
// The loans of the period are counted per book code (and age band) first, on the range of
// RDate, and only the counts are joined to the books and classes: joining every loan to its
// title before grouping costs several times more on a year of loans.
#include "stats/TimeRankRules.h"

#include "db/ChangeMark.h"
#include "db/Clock.h"
#include "db/Schema.h"
#include "stats/CodeIndex.h"

#include <algorithm>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

namespace TimeRank {

std::pair<QDate, QDate> periodDates(Period period, bool previous, const QDate& today)
{
    const int y = today.year();
    const int m = today.month();
    switch (period) {
    case Period::Year:
        return {QDate(y - previous, 1, 1), QDate(y - previous, 12, 31)};
    case Period::Quarter: {
        const QDate first = QDate(y, (m - 1) / 3 * 3 + 1, 1).addMonths(previous ? -3 : 0);
        return {first, first.addMonths(3).addDays(-1)};
    }
    case Period::Month: {
        const QDate first = QDate(y, m, 1).addMonths(previous ? -1 : 0);
        return {first, first.addMonths(1).addDays(-1)};
    }
    case Period::Week: {
        const QDate yesterday = today.addDays(-1);
        const int w = yesterday.dayOfWeek() % 7 + 1; // Sunday 1 .. Saturday 7
        const QDate sunday = today.addDays(-w - (previous ? 7 : 0));
        return {sunday, sunday.addDays(6)};
    }
    case Period::Day:
        break;
    }
    const QDate day = today.addDays(previous ? -1 : 0);
    return {day, day};
}

int shopBand(int width)
{
    return (200 + width - 1) / width;
}

QString ageLabel(int band, int width)
{
    if (band >= shopBand(width))
        return QStringLiteral("店內資料");
    return QStringLiteral("%1 ~ %2").arg(band * width).arg(band * width + width - 1);
}

QString ageLabel(const QVariant& band, int width)
{
    return band.isNull() ? QStringLiteral("生日未輸入") : ageLabel(band.toInt(), width);
}

namespace {

// The pieces the statement and run() share. The shop's own account is the in-store band whatever
// its birthday (the shop's creation date, which would put every in-store reading in 0 ~ 9).
const QString kBandOfG =
    QStringLiteral("CASE WHEN G.GuestCode = :Shop THEN :ShopBand "
                   "ELSE min((:ThisYear - CAST(substr(G.Birthday, 1, 4) AS INTEGER)) / :Width, :ShopBand) END");

QString inStoreFilter(const Options& o)
{
    if (o.inStore == InStore::Only)
        return QStringLiteral("AND R.Guest_CODE = :Shop ");
    if (o.inStore == InStore::Exclude)
        return QStringLiteral("AND R.Guest_CODE <> :Shop ");
    return {};
}

} // namespace

QString statement(const Options& o)
{
    // The loans of the period per book code (and age band): customers whose row is missing are
    // not counted, as a loan whose book or class row is missing is not (the joins below).
    QString counted = QStringLiteral("SELECT R.Book_Code AS Code, ");
    counted += o.byAge ? kBandOfG + QStringLiteral(" AS Band, ") : QStringLiteral("0 AS Band, ");
    counted += QStringLiteral("COUNT(*) AS N FROM Rent_Back AS R JOIN Guest AS G ON G.GuestCode = R.Guest_CODE "
                              "WHERE R.RDate >= :Date1 AND R.RDate < :Date2 ");
    if (o.sex != Sex::Any)
        counted += QStringLiteral("AND G.SEX = :Sex ");
    counted += inStoreFilter(o);
    counted += QStringLiteral("GROUP BY R.Book_Code, Band");

    // Per book code, or per title (the class, the name and the adult mark) with the title
    // standing in for the code and the volume.
    QString grouped = o.volumesApart ? QStringLiteral("SELECT C.ClassName AS Class_Name, B.Code AS Book_Code, "
                                                      "B.Name AS Book_Name, B.Vol AS Book_Vol, ")
                                     : QStringLiteral("SELECT C.ClassName AS Class_Name, B.Name AS Book_Code, "
                                                      "B.Name AS Book_Name, B.Name AS Book_Vol, ");
    // A book code is one row of L already (per age band), so only titles need grouping again.
    grouped += o.volumesApart
                   ? QStringLiteral("B.Over_18 AS Book_Over_18, L.Band AS Guest_Age, L.N AS \"Count\" ")
                   : QStringLiteral("B.Over_18 AS Book_Over_18, L.Band AS Guest_Age, SUM(L.N) AS \"Count\" ");
    grouped += QStringLiteral("FROM L JOIN BookDetail AS B ON B.Code = L.Code "
                              "JOIN ClassBook AS C ON C.ClassNum = B.Class_Num ");
    if (!o.withAdult)
        grouped += QStringLiteral("WHERE B.Over_18 = 0 ");
    if (!o.volumesApart)
        grouped += QStringLiteral("GROUP BY C.ClassName, B.Name, B.Over_18, L.Band");

    // Ranks restart in every age band and, with the class split, in every class.
    QString partition = QStringLiteral("Guest_Age");
    if (o.byClass)
        partition += QStringLiteral(", Class_Name");
    const QString within = o.volumesApart ? QStringLiteral("\"Count\" DESC, Book_Vol, Book_Name, Book_Code")
                                          : QStringLiteral("\"Count\" DESC, Book_Name, Book_Over_18");
    QString order = QStringLiteral("Guest_Age IS NULL, Guest_Age, ");
    if (o.byClass)
        order += QStringLiteral("Class_Name, ");

    return QStringLiteral("WITH L AS (") + counted + QStringLiteral("), T AS (") + grouped +
           QStringLiteral("), K AS (SELECT *, ROW_NUMBER() OVER (PARTITION BY ") + partition +
           QStringLiteral(" ORDER BY ") + within +
           QStringLiteral(") AS Rank_1 FROM T) "
                          "SELECT Class_Name, Book_Code, Book_Name, Book_Vol, Book_Over_18, Guest_Age, \"Count\", "
                          "Rank_1 FROM K WHERE Rank_1 <= :Limit ORDER BY ") +
           order + QStringLiteral("Rank_1");
}

Params params(const Options& o, const QDate& from, const QDate& to)
{
    Params p{{QStringLiteral("Date1"), toDbText(from)},
             {QStringLiteral("Date2"), toDbText(to.addDays(1))},
             {QStringLiteral("Limit"), o.limit}};
    if (o.byAge) {
        p.insert(QStringLiteral("Width"), o.ageWidth);
        p.insert(QStringLiteral("ShopBand"), shopBand(o.ageWidth));
        p.insert(QStringLiteral("ThisYear"), Clock::today().year()); // an age is a difference of calendar years
        p.insert(QStringLiteral("Shop"), Schema::kShopAccount);
    }
    static const QString sexes[] = {QString(), QStringLiteral("男"), QStringLiteral("女"), QStringLiteral("n")};
    if (o.sex != Sex::Any)
        p.insert(QStringLiteral("Sex"), sexes[int(o.sex)]);
    if (o.inStore != InStore::Include)
        p.insert(QStringLiteral("Shop"), Schema::kShopAccount);
    return p;
}

// run() counts what the statement counts, in four reads: the customers that count with their
// age band, the loans of the period (counted per book code and band as they are read), the
// classes, and the books. Grouping a year of loans in the engine means sorting half a million
// rows; numbering the codes here takes a fraction of that, and only the first rows of each rank
// group are ever put in order. The books are read in one pass, which costs less than looking up
// even a month's counted codes one by one.
namespace {

constexpr int kNoBirthday = std::numeric_limits<int>::max(); // sorts after every band

// Codes match as the engine matches text, without regard to the case of ASCII letters: a loan
// may carry a book code typed in another case than the catalogue's.
std::string_view folded(std::string_view code, std::string& buffer)
{
    buffer.assign(code);
    for (char& c : buffer)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return buffer;
}

// A book's name and volume lie in the text of all books (BookRead::texts): two hundred thousand
// books kept between searches take a third of what a pair of strings each would. The engine's
// binary order of texts is the byte order of their UTF-8, as std::string_view's.
struct Book {
    std::uint32_t name = 0;   // where the name begins in the text
    std::uint16_t nameSize = 0;
    std::uint8_t volSize = 0;  // the volume follows the name
    std::uint8_t codeSize = 0; // and the code, as the catalogue writes it, follows the volume
    std::uint8_t over18 = 0;
    int klass = -1; // place in the class names
};

// The loans of one book (its number, for its code and, per title, one of its books) in one band.
struct Tally {
    int book;
    int band;
    int count;
};

QString customersStatement(const Options& o)
{
    QString s = QStringLiteral("SELECT G.GuestCode, ") + (o.byAge ? kBandOfG : QStringLiteral("0")) +
                QStringLiteral(" FROM Guest AS G");
    if (o.sex != Sex::Any)
        s += QStringLiteral(" WHERE G.SEX = :Sex");
    return s;
}

QString loansStatement(const Options& o)
{
    return QStringLiteral("SELECT R.Book_Code, R.Guest_CODE FROM Rent_Back AS R "
                          "WHERE R.RDate >= :Date1 AND R.RDate < :Date2 ") +
           inStoreFilter(o);
}

QString classesStatement()
{
    return QStringLiteral("SELECT C.ClassNum, C.ClassName FROM ClassBook AS C");
}

QString booksStatement(const Options& o)
{
    return QStringLiteral("SELECT B.Code, B.Name, B.Vol, B.Over_18, B.Class_Num FROM BookDetail AS B") +
           (o.withAdult ? QString() : QStringLiteral(" WHERE B.Over_18 = 0"));
}

// The reads that do not depend on the period, each with the text and values it was read with.
struct CustomerRead {
    QString key;
    CodeIndex guests;
    std::vector<int> bandOf;
};
struct BookRead {
    QString key;
    CodeIndex codes; // every book the statement gives, numbered
    std::vector<Book> books;
    std::string texts;
    std::vector<std::string> classNames;
    std::string_view name(const Book& b) const { return std::string_view(texts).substr(b.name, b.nameSize); }
    std::string_view vol(const Book& b) const
    {
        return std::string_view(texts).substr(b.name + b.nameSize, b.volSize);
    }
    std::string_view code(const Book& b) const
    {
        return std::string_view(texts).substr(b.name + b.nameSize + b.volSize, b.codeSize);
    }
};

QString keyOf(const QString& sql, const Params& p)
{
    QString key = sql;
    for (auto it = p.cbegin(); it != p.cend(); ++it)
        if (sql.contains(QLatin1Char(':') + it.key()))
            key += QLatin1Char('\n') + it.key() + QLatin1Char('=') + it.value().toString();
    return key;
}

void readCustomers(Database& db, const Options& o, const Params& p, CustomerRead& out)
{
    out.guests = CodeIndex();
    out.bandOf.clear();
    std::string buffer;
    Statement st(db, customersStatement(o));
    st.bind(p);
    while (st.step())
        if (!st.isNull(0) && out.guests.add(folded(st.text(0), buffer)) == int(out.bandOf.size()))
            out.bandOf.push_back(st.isNull(1) ? kNoBirthday : int(st.integer(1)));
}

void readBooks(Database& db, const Options& o, const Params& p, BookRead& out)
{
    out.codes = CodeIndex();
    out.books.clear();
    out.texts.clear();
    out.classNames.clear();
    // Classes are gathered by name, as the statement groups them.
    std::unordered_map<qint64, int> classOf;
    {
        CodeIndex names;
        Statement st(db, classesStatement());
        while (st.step()) {
            if (st.isNull(0))
                continue;
            const int klass = names.add(st.text(1));
            if (klass == int(out.classNames.size()))
                out.classNames.emplace_back(st.text(1));
            classOf.emplace(st.integer(0), klass);
        }
    }
    std::string buffer;
    Statement st(db, booksStatement(o));
    st.bind(p);
    while (st.step()) {
        if (st.isNull(0) || st.isNull(4))
            continue;
        const auto klass = classOf.find(st.integer(4));
        if (klass == classOf.end())
            continue;
        const int book = out.codes.add(folded(st.text(0), buffer));
        if (book < int(out.books.size()))
            continue; // the same code twice: the first row counts
        const std::string_view name = st.text(1).substr(0, 0xFFFF), vol = st.text(2).substr(0, 0xFF),
                               code = st.text(0).substr(0, 0xFF);
        Book& b = out.books.emplace_back();
        b.name = std::uint32_t(out.texts.size());
        b.nameSize = std::uint16_t(name.size());
        b.volSize = std::uint8_t(vol.size());
        b.codeSize = std::uint8_t(code.size());
        b.over18 = st.integer(3) != 0;
        b.klass = klass->second;
        out.texts += name;
        out.texts += vol;
        out.texts += code;
    }
    out.books.shrink_to_fit();
    out.texts.shrink_to_fit();
}

} // namespace

struct Reads::Data {
    ChangeMark mark;
    CustomerRead customers;
    BookRead books;
    int customerReads = 0, bookReads = 0;
};

Reads::Reads() : d(std::make_unique<Data>()) {}
Reads::~Reads() = default;
void Reads::clear()
{
    const int customers = d->customerReads, books = d->bookReads;
    d = std::make_unique<Data>();
    d->customerReads = customers;
    d->bookReads = books;
}
int Reads::customerReads() const { return d->customerReads; }
int Reads::bookReads() const { return d->bookReads; }

QString tieText(const Tie& tie)
{
    const QString text = QStringLiteral("第 %1 名同分尚有 %2 本").arg(tie.rank).arg(tie.more);
    return tie.group.isEmpty() ? text : tie.group + QStringLiteral("：") + text;
}

std::vector<Row> run(Database& db, const Options& o, const QDate& from, const QDate& to, Reads* kept,
                     std::vector<Tie>* ties)
{
    const Params p = params(o, from, to);

    // What is kept is used while nothing was written to the file since it was read.
    Reads::Data once;
    Reads::Data& r = kept ? *kept->d : once;
    const ChangeMark mark = ChangeMark::of(db);
    if (!(r.mark == mark)) {
        r.customers.key.clear();
        r.books.key.clear();
        r.mark = mark;
    }
    const QString customersKey = keyOf(customersStatement(o), p);
    if (r.customers.key != customersKey) {
        readCustomers(db, o, p, r.customers);
        r.customers.key = customersKey;
        ++r.customerReads;
    }
    const QString booksKey = keyOf(booksStatement(o), p);
    if (r.books.key != booksKey) {
        readBooks(db, o, p, r.books);
        r.books.key = booksKey;
        ++r.bookReads;
    }
    const CodeIndex& guests = r.customers.guests;
    const std::vector<int>& bandOf = r.customers.bandOf;
    const BookRead& bookRead = r.books;
    const CodeIndex& codes = r.books.codes;
    const std::vector<Book>& books = r.books.books;
    const std::vector<std::string>& classNames = r.books.classNames;

    // Without age bands a book's tally has the book's number. With them a book's loans spread
    // over many bands, and the (book, band) pair of every loan is kept and counted after one sort.
    std::vector<Tally> tallies;
    {
        std::vector<std::uint64_t> banded;
        std::vector<int> countOf(books.size(), 0);
        std::string buffer;
        Statement st(db, loansStatement(o));
        st.bind(p);
        while (st.step()) {
            if (st.isNull(0) || st.isNull(1))
                continue;
            const int guest = guests.find(folded(st.text(1), buffer));
            if (guest < 0)
                continue;
            const int book = codes.find(folded(st.text(0), buffer));
            if (book < 0)
                continue;
            if (o.byAge)
                banded.push_back(std::uint64_t(book) << 32 | std::uint32_t(bandOf[std::size_t(guest)]));
            else
                ++countOf[std::size_t(book)];
        }
        for (size_t b = 0; b < countOf.size(); ++b)
            if (countOf[b] > 0)
                tallies.push_back({int(b), 0, countOf[b]});
        std::sort(banded.begin(), banded.end());
        for (auto first = banded.begin(); first != banded.end();) {
            const auto end = std::find_if(first, banded.end(), [&](std::uint64_t x) { return x != *first; });
            tallies.push_back({int(*first >> 32), int(std::uint32_t(*first)), int(end - first)});
            first = end;
        }
    }

    // One entry per book code and band, or per title (class, name, adult mark) and band.
    std::vector<Tally> entries;
    {
        CodeIndex titles;
        std::string key;
        for (const Tally& t : tallies) {
            const Book& b = books[std::size_t(t.book)];
            if (b.klass < 0)
                continue;
            if (o.volumesApart) {
                entries.push_back(t);
                continue;
            }
            key.assign(reinterpret_cast<const char*>(&t.band), sizeof t.band);
            key.append(reinterpret_cast<const char*>(&b.klass), sizeof b.klass);
            key += char(b.over18);
            key += bookRead.name(b);
            const int title = titles.add(key);
            if (title == int(entries.size()))
                entries.push_back(t);
            else
                entries[std::size_t(title)].count += t.count;
        }
    }

    const auto bookOf = [&](const Tally& e) -> const Book& { return books[std::size_t(e.book)]; };
    const auto rankLess = [&](const Tally& a, const Tally& b) {
        if (a.count != b.count)
            return a.count > b.count;
        const Book& x = bookOf(a);
        const Book& y = bookOf(b);
        if (!o.volumesApart) {
            if (const int c = bookRead.name(x).compare(bookRead.name(y)))
                return c < 0;
            return x.over18 < y.over18;
        }
        if (const int c = bookRead.vol(x).compare(bookRead.vol(y)))
            return c < 0;
        if (const int c = bookRead.name(x).compare(bookRead.name(y)))
            return c < 0;
        return bookRead.code(x) < bookRead.code(y);
    };

    // The rank groups, in the order shown: per band and, with the class split, per class. Only
    // the first rows of each are put in order.
    std::map<std::pair<int, std::string_view>, std::vector<Tally>> groups;
    for (const Tally& e : entries)
        groups[{e.band, o.byClass ? std::string_view(classNames[std::size_t(bookOf(e).klass)]) : std::string_view()}]
            .push_back(e);
    std::vector<Row> out;
    for (auto& [group, list] : groups) {
        const auto cut = list.begin() + std::min<std::ptrdiff_t>(std::max(o.limit, 0), std::ssize(list));
        std::partial_sort(list.begin(), cut, list.end(), rankLess);
        if (ties && cut != list.begin() && cut != list.end()) {
            const int last = (cut - 1)->count;
            if (const auto more = std::count_if(cut, list.end(), [last](const Tally& t) { return t.count == last; })) {
                QStringList where;
                const int band = cut[-1].band;
                if (o.byAge)
                    where << ageLabel(band == kNoBirthday ? QVariant() : QVariant(band), o.ageWidth);
                if (o.byClass)
                    where << QString::fromStdString(classNames[std::size_t(bookOf(cut[-1]).klass)]);
                ties->push_back({where.join(QLatin1Char(' ')), int(cut - list.begin()), int(more)});
            }
        }
        int rank = 0;
        for (auto e = list.begin(); e != cut; ++e) {
            const Book& b = bookOf(*e);
            Row r;
            r.band = e->band == kNoBirthday ? QVariant() : QVariant(e->band);
            if (o.byAge)
                r.ageView = ageLabel(r.band, o.ageWidth);
            r.rank = ++rank;
            r.className = QString::fromStdString(classNames[std::size_t(b.klass)]);
            const std::string_view name = bookRead.name(b), vol = bookRead.vol(b);
            r.bookName = QString::fromUtf8(name.data(), qsizetype(name.size()));
            r.vol = o.volumesApart ? QString::fromUtf8(vol.data(), qsizetype(vol.size())) : r.bookName;
            const std::string_view code = bookRead.code(b);
            r.code = o.volumesApart ? QString::fromUtf8(code.data(), qsizetype(code.size())) : r.bookName;
            r.over18 = b.over18 != 0;
            r.count = e->count;
            out.push_back(std::move(r));
        }
    }
    return out;
}

std::vector<Row> runStatement(Database& db, const Options& o, const QDate& from, const QDate& to)
{
    std::vector<Row> out;
    Statement st(db, statement(o));
    st.bind(params(o, from, to));
    while (st.step()) {
        Row r;
        r.className = st.value(0).toString();
        r.code = st.value(1).toString();
        r.bookName = st.value(2).toString();
        r.vol = st.value(3).toString();
        r.over18 = st.value(4).toBool();
        r.band = st.isNull(5) ? QVariant() : QVariant(int(st.integer(5)));
        if (o.byAge)
            r.ageView = ageLabel(r.band, o.ageWidth);
        r.count = int(st.integer(6));
        r.rank = int(st.integer(7));
        out.push_back(std::move(r));
    }
    return out;
}

QStringList readStatements(const Options& options)
{
    return {customersStatement(options), loansStatement(options), classesStatement(), booksStatement(options)};
}

} // namespace TimeRank
