#include "PropertyBag.h"

QVariant PropertyBag::ReadProperty(const QString &name, const QVariant &defaultValue) const
{
    for (const auto &[key, value] : m_values)
        if (key == name)
            return value;
    return defaultValue;
}

void PropertyBag::WriteProperty(const QString &name, const QVariant &value, const QVariant &defaultValue)
{
    for (qsizetype i = 0; i < m_values.size(); ++i) {
        if (m_values[i].first == name) {
            m_values.removeAt(i);
            break;
        }
    }
    if (value != defaultValue)
        m_values.append({name, value});
}

bool PropertyBag::Contains(const QString &name) const
{
    for (const auto &entry : m_values)
        if (entry.first == name)
            return true;
    return false;
}

QStringList PropertyBag::Keys() const
{
    QStringList keys;
    for (const auto &entry : m_values)
        keys.append(entry.first);
    return keys;
}
