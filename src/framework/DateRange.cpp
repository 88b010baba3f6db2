// The period check of the windows with two date boxes.
#include "framework/DateRange.h"

#include "core/Prompts.h"

#include <QDateEdit>

QString invertedRangeText()
{
    return QStringLiteral("結束日期早於開始日期，請重新輸入日期範圍。");
}

bool checkDateRange(const QDateEdit* from, QDateEdit* to, const QString& caption)
{
    if (to->date() >= from->date())
        return true;
    Prompts::msgBox(invertedRangeText(), caption, QStringLiteral("Waning"));
    to->setFocus();
    to->selectAll();
    return false;
}
