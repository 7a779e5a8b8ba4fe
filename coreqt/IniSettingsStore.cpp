#include "IniSettingsStore.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>
#include <QVariant>

IniSettingsStore::IniSettingsStore() : IniSettingsStore(DefaultFilePath()) {}

IniSettingsStore::IniSettingsStore(QString filePath) : m_filePath(std::move(filePath)) {}

QString IniSettingsStore::DefaultFilePath()
{
    // Found from HOME alone, on purpose: screen-saver hosts start the saver with a few
    // variables only (PATH, HOME, DISPLAY, XAUTHORITY, LANG, LANGUAGE,
    // DBUS_SESSION_BUS_ADDRESS, XSCREENSAVER_WINDOW). Following XDG_CONFIG_HOME would give
    // the dialog opened from the menu and the saver started by the host two different files.
    return QDir::homePath() + QStringLiteral("/.config/Temper/Temper.ini");
}

SettingsSnapshot IniSettingsStore::ReadAll() const
{
    SettingsSnapshot snapshot;
    if (QFileInfo(m_filePath).size() > kMaxFileBytes)
        return snapshot;
    const QSettings settings(m_filePath, QSettings::IniFormat);
    for (const QString &key : settings.allKeys()) {
        // A stray "=value" line gives a key without a name: no setting of ours, and Qt
        // complains on standard error (into the host's log) when asked for it.
        if (key.isEmpty())
            continue;
        const QVariant value = settings.value(key);
        // An INI value edited by hand without quotes, such as -0,5, comes back as a list
        // split at the commas; joined again it is the text the user typed.
        const QString text =
            value.typeId() == QMetaType::QStringList ? value.toStringList().join(QLatin1Char(',')) : value.toString();
        // Keys outside a section are in Qt's "General" group, which no key of ours is.
        const qsizetype slash = key.indexOf(QLatin1Char('/'));
        if (slash < 0)
            continue;
        snapshot.Set(key.left(slash).toStdString(), key.mid(slash + 1).toStdString(), text.toStdString());
    }
    return snapshot;
}

bool IniSettingsStore::Write(std::string_view section, const KeyTexts &keyTexts)
{
    const QString dir = QFileInfo(m_filePath).absolutePath();
    if (!QDir().mkpath(dir)) {
        m_lastError = QStringLiteral("cannot create the folder %1").arg(dir).toStdString();
        return false;
    }
    if (QFileInfo(m_filePath).size() > kMaxFileBytes) {
        // Left alone: it is not ours to cut down, and rewriting it would mean parsing it.
        m_lastError = QStringLiteral("%1 is too large to be a settings file").arg(m_filePath).toStdString();
        return false;
    }
    QSettings settings(m_filePath, QSettings::IniFormat);
    const QString prefix = QString::fromUtf8(section.data(), static_cast<qsizetype>(section.size())) + QLatin1Char('/');
    for (const auto &[key, text] : keyTexts)
        settings.setValue(prefix + QString::fromStdString(key), QString::fromStdString(text));
    settings.sync();
    switch (settings.status()) {
    case QSettings::NoError: m_lastError.clear(); return true;
    case QSettings::AccessError:
        m_lastError = QStringLiteral("cannot write %1").arg(m_filePath).toStdString();
        return false;
    case QSettings::FormatError:
        m_lastError = QStringLiteral("%1 is not a readable settings file").arg(m_filePath).toStdString();
        return false;
    }
    return false;
}
