#pragma once

#include "SettingsStore.h"

#include <QString>

// The settings store of the programs: one INI file, ~/.config/Temper/Temper.ini,
// whatever XDG_CONFIG_HOME says (see DefaultFilePath()), kept through QSettings.
class IniSettingsStore : public SettingsStore {
public:
    using SettingsStore::Read;
    using SettingsStore::Write;

    // The program's file holds a few hundred bytes. One far larger is no settings file of
    // ours, and parsing it would hold up the start and every reply for seconds.
    static constexpr qint64 kMaxFileBytes = 1024 * 1024;

    // The per-user file; tests pass a file of their own.
    IniSettingsStore();
    explicit IniSettingsStore(QString filePath);

    // One open of the file. An absent, unreadable, empty or oversized file gives no keys.
    SettingsSnapshot ReadAll() const override;
    // One open and one flush of the file for all the keys.
    bool Write(std::string_view section, const KeyTexts &keyTexts) override;
    std::string LastError() const override { return m_lastError; }

    const QString &FilePath() const { return m_filePath; }

    static QString DefaultFilePath();

private:
    QString m_filePath;
    std::string m_lastError;
};
