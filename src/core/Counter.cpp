#include "core/Counter.h"

#include <QSysInfo>

namespace Counter {

namespace {
QString g_name;
bool g_shared = false;
} // namespace

QString defaultName()
{
    QString host = QSysInfo::machineHostName().trimmed().left(kMaxName);
    if (!nameError(host).isEmpty())
        host = QStringLiteral("櫃台");
    return host;
}

QString nameError(const QString& name)
{
    if (name.trimmed().isEmpty())
        return QStringLiteral("櫃台名稱不可空白。");
    if (name.size() > kMaxName)
        return QStringLiteral("櫃台名稱不可超過 %1 個字：%2").arg(kMaxName).arg(name);
    for (const QChar c : name)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            return QStringLiteral("櫃台名稱不可有控制字元。");
    return {};
}

void set(const QString& name, bool shared)
{
    g_name = name;
    g_shared = shared;
}

QString name()
{
    if (g_name.isEmpty())
        g_name = defaultName();
    return g_name;
}

bool shared() { return g_shared; }

QString only(const QString& column)
{
    return g_shared ? QStringLiteral(" AND %1 = :Counter").arg(column) : QString();
}

QVariantMap params(QVariantMap p)
{
    p.insert(QStringLiteral("Counter"), name());
    return p;
}

} // namespace Counter
