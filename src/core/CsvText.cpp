#include "core/CsvText.h"

QString csvField(const QString& value)
{
    static const QString special = QStringLiteral(",\"\r\n");
    for (QChar ch : value) {
        if (special.contains(ch)) {
            QString quoted = value;
            quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            return QLatin1Char('"') + quoted + QLatin1Char('"');
        }
    }
    return value;
}

QString spreadsheetText(const QString& value)
{
    static const QString starts = QStringLiteral("=+-@\t\r");
    return !value.isEmpty() && starts.contains(value.front()) ? QLatin1Char('\'') + value : value;
}
