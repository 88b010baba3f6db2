// The classification tree's numbering rules.
#include "catalogue/ClassTree.h"

namespace ClassTree {

int levelOf(qint64 number)
{
    qint64 lo = 1, hi = 99;
    for (int level = 1; level <= kLevels; ++level) {
        if (number >= lo && number <= hi)
            return number % 100 != 0 || level == 1 ? level : 0;
        lo = lo * 100 + 1;
        hi = hi * 100 + 99;
    }
    return 0;
}

NewNumber nextNumber(Database& db, std::optional<qint64> parent)
{
    // Children of p are p*100+1 .. p*100+99, asked as a range so the key's index serves it.
    const qint64 lo = parent ? *parent * 100 : 1;
    const qint64 hi = parent ? *parent * 100 + 99 : 99;
    const QVariant max = db.scalar(QStringLiteral("SELECT Max(ClassNum) FROM ClassBook WHERE ClassNum >= :lo AND "
                                                  "ClassNum <= :hi"),
                                   {{QStringLiteral("lo"), lo}, {QStringLiteral("hi"), hi}});
    NewNumber out;
    out.number = max.isNull() ? (parent ? lo + 1 : 1) : max.toLongLong() + 1;
    if (out.number > hi)
        out.refusal = QStringLiteral("這一層的編號已用到 %1，無法再新增分類！").arg(kMaxChildren);
    else if (parent && levelOf(out.number) == 0)
        out.refusal = QStringLiteral("分類最多只有 %1 層，無法再新增！").arg(kLevels);
    return out;
}

int descendantCount(Database& db, qint64 number)
{
    int total = 0;
    qint64 lo = number, hi = number;
    for (int level = levelOf(number); level >= 1 && level < kLevels; ++level) {
        lo = lo * 100;
        hi = hi * 100 + 99;
        total += db.scalar(QStringLiteral("SELECT COUNT(*) FROM ClassBook WHERE ClassNum > :lo AND ClassNum <= :hi"),
                           {{QStringLiteral("lo"), lo}, {QStringLiteral("hi"), hi}})
                     .toInt();
    }
    return total;
}

Reach reach(bool level2HasRows, bool level3HasRows, bool level4HasRows)
{
    Reach r;
    r.level3 = level2HasRows || level3HasRows;
    r.level4 = r.level3 && (level3HasRows || level4HasRows);
    return r;
}

} // namespace ClassTree
