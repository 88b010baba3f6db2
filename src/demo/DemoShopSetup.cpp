// The cast of a generated shop: its settings and staff, its catalogue and its
// customers with their habits, before any history is played.
#include "demo/DemoShopRows.h"

#include "db/Clock.h"

#include <cmath>

namespace DemoShop {

// Fills the settings tables in a fixed order: classes, price tiers, loan periods, then staff. The
// rules and schemes are read back from their tables rather than copied from the inserts, so the
// vectors hold every row those tables contain, including any that were there before this call.
void writeSettings(Database& db, Rng& rng, const Calendar& cal, int days, std::vector<Rule>& rules,
                   std::vector<Scheme>& schemes, QStringList& hints)
{
    // One ClassBook row per entry of classTree(), parents and leaf classes alike.
    Prepared cls(db, "INSERT INTO ClassBook (ClassNum, ClassName) VALUES (?, ?)");
    for (const ClassRow& c : classTree())
        (cls << c.num << c.name).run();

    // Each tier becomes one BookCost row. Its class name comes from topName, so the top-class
    // numbers in kTiers must stay within 1..5.
    Prepared tier(db, "INSERT INTO BookCost (ClassCode, ClassName, ChaStatr, ChaEnd, RetCostNew, RetCostOld, "
                      "RetinCost, OverCostNew, OverCostOld) VALUES (?,?,?,?,?,?,?,?,?)");
    for (const Tier& t : kTiers)
        (tier << t.top << topName(t.top) << t.lo << t.hi << t.retNew << t.retOld << t.retIn << t.overNew << t.overOld)
            .run();

    // Start 1, end 99, newBookDay 0 and renewNum 0 are fixed in the SQL, so only class, name and
    // days are bound. The three runs give top classes 3, 4 and 5 loan periods of 3, 7 and 7 days.
    Prepared rule(db, "INSERT INTO CustBookDay (ClassNum, ClassName, RetBookStart, RetBookEnd, BookDay, "
                      "newBookDay, renewNum) VALUES (?, ?, 1, 99, ?, 0, 0)");
    (rule << 3 << topName(3) << 3).run();
    (rule << 4 << topName(4) << 7).run();
    (rule << 5 << topName(5) << 7).run();
    {
        // Sorted by class and then by range start, so the history sees the rules in a fixed order.
        Statement st(db, QStringLiteral("SELECT ClassNum, RetBookStart, RetBookEnd, BookDay FROM CustBookDay "
                                        "ORDER BY ClassNum, RetBookStart"));
        while (st.step())
            rules.push_back({st.value(0).toInt(), st.value(1).toInt(), st.value(2).toInt(), st.value(3).toInt()});
    }
    {
        // The schemes keep the order of NO.
        Statement st(db, QStringLiteral("SELECT PayMoney, IntoMoney, PayStart, PayEnd FROM PayMoney ORDER BY NO"));
        while (st.step())
            schemes.push_back({st.value(0).toInt(), st.value(1).toInt(), st.value(2).toInt(), st.value(3).toInt()});
    }

    // The staff: the default employee has worked here a while, a second one takes the evenings.
    Prepared since(db, "UPDATE Worker SET SDate = ?, Tel2 = ? WHERE CODE = ?");
    (since << cal.day(-days / 2 - 700) << "0933-218-406" << kMorning).run();
    // The 17 values must be bound in the order of this column list. "Add" is quoted because ADD is
    // an SQL keyword.
    Prepared worker(db, "INSERT INTO Worker (CODE, PSWD, Name, SEX, Birthday, Tel, Tel2, email, \"Add\", "
                        "School, Class, IDNO, LV, flgLV, SDate, LDate, PS) "
                        "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    // The evening worker was born in 1998–2003. They were hired 300 days before the first day of
    // the history and have no leave date, because nullptr binds NULL.
    Person p = person(rng, 1998, 2003);
    (worker << kEvening << "1111"
            << "林 雅婷"
            << "女" << cal.day(p.birthday) << p.tel << p.mobile << p.email << p.addr << "城南大學"
            << "資管三甲" << idNumber(rng, QLatin1Char('A'), false) << 20 << 0 << cal.day(-300) << nullptr
            << "晚班 16:00–22:00")
        .run();
    // A worker who has left, reusing `p`. With the default 182 days, they joined at day -591 and
    // left at day -191, both before the history starts.
    p = person(rng, 1995, 2000);
    (worker << "3108"
            << "3108"
            << "陳 志豪"
            << "男" << cal.day(p.birthday) << p.tel << p.mobile << p.email << p.addr << nullptr << nullptr
            << idNumber(rng, QLatin1Char('F'), true) << 30 << 1 << cal.day(-days / 2 - 500) << cal.day(-days / 2 - 100)
            << "已離職")
        .run();
    // The hint text is fixed and is not built from kMorning, kEvening or the password bound above.
    // It has to be kept in step with them by hand.
    hints << QStringLiteral("員工：6475 程 小九（無密碼）、5201 林 雅婷（密碼 1111）");
}

// Series are turned into volumes, sorted by arrival day, numbered, and then chained. Demo walks
// the fixed catalogue once. Large makes series up one at a time until `books` volumes exist, so
// its last series may be cut short. Large with books = 0 yields no books.
std::vector<Book> makeCatalogue(Rng& rng, const Options& o)
{
    // Keeps the series index and volume number with each book, so the series can be rebuilt after
    // the sort by arrival day.
    struct Made {
        Book book;
        int series, volume;
    };
    std::vector<Made> made;
    std::vector<Series> all = o.large ? std::vector<Series>{} : demoCatalogue();
    const int wanted = o.large ? o.books : INT_MAX;
    // The loop ends on the volume count for large and on the series count for demo.
    for (size_t si = 0; o.large ? int(made.size()) < wanted : si < all.size(); ++si) {
        if (o.large)
            all.push_back(madeUpSeries(rng));
        const Series& s = all[si];
        // Older series came in as a set; the others a volume every few weeks, the
        // running ones up to these days.
        const bool asSet = !s.issues && rng.chance(0.55);
        // Class 301 issues arrive weekly and other periodicals monthly. Series that are not
        // periodicals draw a gap of 25–60 days.
        const int every = s.issues ? (s.classNum == 301 ? 7 : 30) : rng.range(25, 60);
        // Half of the finished non-periodical series end at a random day. Every other series ends
        // within `every` days before days-5. For example, with days 182 and every 30, below gives
        // 0..29, so the last volume lands between day 148 and day 177.
        const int last =
            s.finished && !s.issues && rng.chance(0.5) ? rng.range(-300, o.days - 5) : o.days - 5 - rng.below(every);
        // A set arrives all on one day. Otherwise the volumes are counted back from the last one:
        // 24 volumes 30 days apart start 690 days before it.
        const int first = asSet ? rng.range(-700, o.days - 10) : last - every * (s.volumes - 1);
        // Periodicals number their issues issue0+1, issue0+2, and so on, instead of 1, 2, ….
        const int issue0 = rng.range(100, 900);
        // This also stops partway through a series once the wanted count is reached.
        for (int v = 1; v <= s.volumes && int(made.size()) < wanted; ++v) {
            Book b;
            b.stockDay = asSet ? first : first + (v - 1) * every;
            b.cls = s.classNum;
            // The category is the first digit of the class, capped at 5: both 10101 and 103 give
            // 1, and 302 gives 3.
            b.category = std::min(firstDigit(s.classNum), 5);
            b.name = s.name;
            b.vol = QString::number(s.issues ? issue0 + v : v);
            b.author = s.author;
            b.publisher = s.publisher;
            b.money = s.money;
            b.adult = s.adult;
            // Only the last volume of a finished series with more than one volume is marked as the
            // end. Single books never are.
            b.end = s.finished && v == s.volumes && s.volumes > 1;
            // About 30% of comics get two copies.
            b.number = b.category == 1 && rng.chance(0.3) ? 2 : 1;
            // Takes the first tier whose top class and price range fit. Category 2 at price 220
            // matches {2, 200, 299}, giving costs 20/15/8 and overdue fees 10/8. The tiers of each
            // category cover 0..32767.
            for (const Tier& t : kTiers)
                if (t.top == b.category && b.money >= t.lo && b.money <= t.hi) {
                    b.costNew = t.retNew, b.costOld = t.retOld, b.costIn = t.retIn;
                    b.overNew = t.overNew, b.overOld = t.overOld;
                    break;
                }
            made.push_back({b, int(si), v});
        }
    }
    // Barcodes follow the order in which the books came in.
    std::stable_sort(made.begin(), made.end(),
                     [](const Made& a, const Made& b) { return a.book.stockDay < b.book.stockDay; });
    // The sort is stable, so volumes of a set that share a day keep their volume order and get
    // ascending barcodes.
    std::vector<Book> books;
    books.reserve(made.size());
    for (size_t i = 0; i < made.size(); ++i) {
        Book& b = made[i].book;
        // The barcode is the category digit followed by the 1-based position in the whole
        // catalogue, padded to seven digits. The 12th book, if it is a novel, becomes "20000012".
        b.code = QStringLiteral("%1%2").arg(b.category).arg(i + 1, 7, 10, QLatin1Char('0')).toLatin1();
        books.push_back(b);
    }
    // Link each volume to the next one of its series.
    std::vector<int> idx(made.size());
    // `made` is already in barcode order, so these indices are also positions in `books`.
    for (size_t i = 0; i < made.size(); ++i)
        idx[i] = int(i);
    std::sort(idx.begin(), idx.end(), [&](int a, int b) {
        return made[a].series != made[b].series ? made[a].series < made[b].series : made[a].volume < made[b].volume;
    });
    // Neighbours in series-and-volume order that share a series are linked. `next` holds a
    // position in `books`, and the last volume keeps -1.
    for (size_t k = 0; k + 1 < idx.size(); ++k)
        if (made[idx[k]].series == made[idx[k + 1]].series)
            books[size_t(idx[k])].next = idx[k + 1];
    return books;
}

// Each customer first draws a random profile. The first benchGuests are then overridden for the
// benchmark, and in demo a few fixed positions are given set roles. The overrides must come after
// the draws, or the draws would undo them.
std::vector<Guest> makeGuests(Rng& rng, const Options& o)
{
    std::vector<Guest> guests;
    static const QStringList papers = {QStringLiteral("身分證"), QStringLiteral("健保卡"), QStringLiteral("駕照"),
                                       QStringLiteral("學生證")};
    static const QStringList notes = {QStringLiteral("新刊到了請電話通知"), QStringLiteral("常借少年漫畫"),
                                      QStringLiteral("喜歡推理小說"),       QStringLiteral("電話請晚上八點後聯絡"),
                                      QStringLiteral("曾遺失書本，已賠償"), QStringLiteral("學生，押學生證"),
                                      QStringLiteral("熟客，家住附近"),     QStringLiteral("習慣一次借一整套")};
    for (int i = 0; i < o.guests; ++i) {
        Guest g;
        // Position 0 gives B00001.
        g.code = QStringLiteral("B%1").arg(i + 1, 5, 10, QLatin1Char('0')).toLatin1();
        // Born between 55 and 12 years before the current year.
        g.p = person(rng, Clock::today().year() - 55, Clock::today().year() - 12);
        const int r = rng.below(100);
        // About 74% Punctual, 13% Relaxed and 13% Hoarder.
        g.habit = r < 74 ? Habit::Punctual : r < 87 ? Habit::Relaxed : Habit::Hoarder;
        g.appetite = rng.range(1, 4);
        // A higher activity shortens the gaps: 2.0 halves them.
        g.idleGap = rng.range(3, 40) / o.activity;
        // Two separate draws give scheme 0 about 50% of the time, 1 about 35% and 2 about 15%.
        g.scheme = rng.below(100) < 50 ? 0 : rng.below(100) < 70 ? 1 : 2;
        g.paysLate = rng.chance(0.06);
        g.limit = g.habit == Habit::Hoarder && rng.chance(0.5) ? 10 : 5;
        const int fav = rng.below(100);
        // Weights by category index 1..5, with index 0 unused. The default leans to comics, 20%
        // favour novels and 5% favour magazines.
        g.taste = {0, 60, 25, 8, 3, 4};
        if (fav < 20)
            g.taste = {0, 20, 70, 5, 2, 3};
        else if (fav < 25)
            g.taste = {0, 30, 20, 40, 5, 5};
        if (o.large) {
            // Large: about 80% leave after 30 days plus an exponentially distributed stay
            // averaging 260×activity days. unit() is below 1, so 1-unit() is positive and the log
            // stays finite.
            g.join = rng.range(-400, o.days - 15);
            if (!rng.chance(0.2))
                g.leave = g.join + 30 + int(-std::log(1 - rng.unit()) * 260 * o.activity);
        } else {
            // Demo: 85% joined before the history began. The rest join during it, at least 20 days
            // before its end.
            g.join = rng.chance(0.85) ? rng.range(-700, -1) : rng.range(0, o.days - 20);
            if (rng.chance(0.08))
                g.leave = std::max(g.join, 0) + rng.range(20, o.days);
        }
        // 60% leave papers, filed under a slot such as letter A–D plus 01–40. About 28% pay a
        // pledge of 300 or 500 instead, and the rest leave neither.
        if (rng.chance(0.6)) {
            g.papers = rng.pick(papers);
            g.idSave =
                QStringLiteral("%1-%2").arg(QChar(u'A' + rng.below(4))).arg(rng.range(1, 40), 2, 10, QLatin1Char('0'));
        } else if (rng.chance(0.7)) {
            g.pledge = rng.chance(0.5) ? 300 : 500;
        }
        g.entrance = rng.chance(0.5) ? 100 : 0;
        if (rng.chance(0.1))
            g.vip = QStringLiteral("V%1").arg(rng.range(1, 9999), 4, 10, QLatin1Char('0'));
        if (rng.chance(0.2))
            g.ps = rng.pick(notes);
        // Random passwords exist only in large. Demo sets its two passwords below.
        if (o.large && rng.chance(0.03))
            g.password = QString::number(rng.range(1000, 9999));
        if (rng.chance(0.25)) {
            g.refundOnLeave = true;
            g.closeOnLeave = rng.chance(0.5);
        }
        guests.push_back(std::move(g));
    }
    // Customers the benchmark opens: long-standing, and served normally until a last visit.
    for (int i = 0; i < std::min(o.benchGuests, o.guests); ++i) {
        Guest& g = guests[size_t(i)];
        g.bench = true;
        g.join = std::min(g.join, -30);
        g.leave = INT_MAX;
        g.habit = Habit::Punctual;
        g.closeOnLeave = g.refundOnLeave = false;
        // With no password, the benchmark can open these accounts directly.
        g.password.clear();
    }
    if (!o.large) {
        // at() returns null past the end, so a demo with few guests skips the roles it lacks.
        auto at = [&](int i) -> Guest* { return i < int(guests.size()) ? &guests[size_t(i)] : nullptr; };
        if (Guest* g = at(2))
            g->password = QStringLiteral("1234");
        if (Guest* g = at(7))
            g->password = QStringLiteral("0000");
        // B00012 leaves 40 days before today.
        if (Guest* g = at(11)) { // moves away: brings everything back, takes the rest of the money, closes
            g->join = std::min(g->join, -100);
            g->leave = o.days - 40;
            g->closeOnLeave = g->refundOnLeave = true;
            g->habit = Habit::Punctual;
            g->ps = QStringLiteral("搬家，已退款關閉帳號");
        }
        if (Guest* g = at(20)) {
            g->join = std::min(g->join, -100);
            g->leave = INT_MAX;
            // B00021 stays but is refunded at the first visit from 60 days before the end.
            g->refundFrom = o.days - 60;
        }
        // In demo, B00012 is the only account that closes. Bench customers were already cleared
        // above.
        for (int i = 0; i < int(guests.size()); ++i)
            if (i != 11 && i >= o.benchGuests)
                guests[size_t(i)].closeOnLeave = false;
    }
    return guests;
}

} // namespace DemoShop
