// Checks of stored values against their columns' sizes and ranges.
#include "catalogue/FieldFit.h"

#include "core/Prompts.h"

#include <cmath>

QList<FieldFit> fitsOf(const QString& table, const QList<QPair<QString, QString>>& captions)
{
    QList<FieldFit> out;
    const Schema::Table* t = Schema::table(table);
    for (const auto& [field, caption] : captions) {
        if (t)
            for (const Schema::Column& c : t->columns)
                if (c.name.compare(field, Qt::CaseInsensitive) == 0)
                    out.append({field, caption, c.type, c.size, std::nullopt});
    }
    return out;
}

namespace {

QString wholeIn(const QVariant& v, qint64 lo, qint64 hi)
{
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok || d != std::trunc(d) || d < double(lo) || d > double(hi))
        return QStringLiteral("必須是 %1 至 %2 的整數").arg(lo).arg(hi);
    return {};
}

} // namespace

QString misfit(const Dataset& row, const QList<FieldFit>& fits)
{
    for (const FieldFit& f : fits) {
        const QVariant v = row.value(f.field);
        if (v.isNull())
            continue;
        QString what;
        switch (f.type) {
        case Schema::Type::Text:
            if (v.toString().size() > f.size)
                what = QStringLiteral("最多 %1 個字，現在有 %2 個字").arg(f.size).arg(v.toString().size());
            break;
        case Schema::Type::Int16:
            what = wholeIn(v, f.lowest.value_or(-32768), 32767);
            break;
        case Schema::Type::Int32:
            what = wholeIn(v, f.lowest.value_or(-2147483647LL - 1), 2147483647LL);
            break;
        case Schema::Type::Number: {
            bool ok = false;
            v.toDouble(&ok);
            if (!ok)
                what = QStringLiteral("必須是數字");
            break;
        }
        default:
            break;
        }
        if (!what.isEmpty())
            return QStringLiteral("「%1」%2！").arg(f.caption, what);
    }
    return {};
}

void requireFit(const Dataset& row, const QList<FieldFit>& fits)
{
    const QString message = misfit(row, fits);
    if (message.isEmpty())
        return;
    Prompts::msgBox(message, QStringLiteral("資料錯誤"), QStringLiteral("Waning"));
    throw Abort();
}
