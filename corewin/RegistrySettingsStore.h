#pragma once

#include "SettingsStore.h"

#include <string>

// The settings store of the Windows programs: one registry key per section under
// HKEY_CURRENT_USER\Software\Temper ("Settings", "SSaver"), each setting a REG_SZ value
// holding the same text the Linux programs keep in Temper.ini. A value of another type,
// or one longer than any text of ours, is not a setting of ours: it reads as absent, so
// the reader's default applies, and the next write of the key replaces it.
class RegistrySettingsStore : public SettingsStore {
public:
    using SettingsStore::Read;
    using SettingsStore::Write;

    // The longest text a value may hold, in UTF-16 units: far beyond a host name or a
    // face name, the longest texts the program writes.
    static constexpr std::size_t kMaxValueChars = 1024;

    // HKEY_CURRENT_USER\Software\Temper.
    RegistrySettingsStore();
    // Another key under HKEY_CURRENT_USER, as "Software\\Temper"; the tests keep their own.
    explicit RegistrySettingsStore(std::wstring rootPath);

    // Every REG_SZ value of every section key. An absent root key gives no keys.
    SettingsSnapshot ReadAll() const override;
    // Creates the section's key when it is missing and sets each value; stops at the
    // first value that cannot be set.
    bool Write(std::string_view section, const KeyTexts &keyTexts) override;
    std::string LastError() const override { return m_lastError; }

    const std::wstring &RootPath() const { return m_rootPath; }

private:
    std::wstring m_rootPath;
    std::string m_lastError;
};
