#include "SettingsSnapshot.h"

#include <QFileInfo>
#include <QSettings>
#include <QStringList>
#include <QVariant>

SettingsSnapshot::SettingsSnapshot(const QString &filePath)
{
    if (QFileInfo(filePath).size() > MaxFileBytes)
        return;
    const QSettings settings(filePath, QSettings::IniFormat);
    for (const QString &key : settings.allKeys()) {
        // A stray "=value" line gives a key without a name: no setting of ours, and Qt
        // complains on standard error (into the host's log) when asked for it.
        if (key.isEmpty())
            continue;
        const QVariant value = settings.value(key);
        // An INI value edited by hand without quotes, such as -0,5, comes back as a list
        // split at the commas; joined again it is the text the user typed.
        m_texts.insert(key, value.typeId() == QMetaType::QStringList
                                ? value.toStringList().join(QLatin1Char(','))
                                : value.toString());
    }
}

QString SettingsSnapshot::Read(const QString &section, const QString &key, const QString &defaultText) const
{
    return m_texts.value(section + QLatin1Char('/') + key, defaultText);
}
