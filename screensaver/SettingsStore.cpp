#include "SettingsStore.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {

QString KeyPath(const QString &section, const QString &key)
{
    return section + QLatin1Char('/') + key;
}

} // namespace

SettingsStore::SettingsStore() : SettingsStore(DefaultFilePath()) {}

SettingsStore::SettingsStore(QString filePath) : m_filePath(std::move(filePath)) {}

QString SettingsStore::DefaultFilePath()
{
    // Found from HOME alone, on purpose: screen-saver hosts start the saver with a few
    // variables only (PATH, HOME, DISPLAY, XAUTHORITY, LANG, LANGUAGE,
    // DBUS_SESSION_BUS_ADDRESS, XSCREENSAVER_WINDOW). Following XDG_CONFIG_HOME would give
    // the dialog opened from the menu and the saver started by the host two different files.
    return QDir::homePath() + QStringLiteral("/.config/Temper/Temper.ini");
}

QString SettingsStore::Read(const QString &section, const QString &key, const QString &defaultText) const
{
    return ReadAll().Read(section, key, defaultText);
}

bool SettingsStore::Write(const QString &section, const QString &key, const QString &text)
{
    return Write(section, {{key, text}});
}

bool SettingsStore::Write(const QString &section, const QList<QPair<QString, QString>> &keyTexts)
{
    const QString dir = QFileInfo(m_filePath).absolutePath();
    if (!QDir().mkpath(dir)) {
        m_lastError = QStringLiteral("cannot create the folder %1").arg(dir);
        return false;
    }
    if (QFileInfo(m_filePath).size() > SettingsSnapshot::MaxFileBytes) {
        // Left alone: it is not ours to cut down, and rewriting it would mean parsing it.
        m_lastError = QStringLiteral("%1 is too large to be a settings file").arg(m_filePath);
        return false;
    }
    QSettings settings(m_filePath, QSettings::IniFormat);
    for (const auto &[key, text] : keyTexts)
        settings.setValue(KeyPath(section, key), text);
    settings.sync();
    switch (settings.status()) {
    case QSettings::NoError:
        m_lastError.clear();
        return true;
    case QSettings::AccessError:
        m_lastError = QStringLiteral("cannot write %1").arg(m_filePath);
        return false;
    case QSettings::FormatError:
        m_lastError = QStringLiteral("%1 is not a readable settings file").arg(m_filePath);
        return false;
    }
    return false;
}
