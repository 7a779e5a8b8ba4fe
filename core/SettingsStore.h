#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Every text of the settings store as it stood when it was read, taken at once: the
// start-up read asks for all its keys from one snapshot rather than going to the store
// for each.
class SettingsSnapshot {
public:
    void Set(std::string_view section, std::string_view key, std::string text);
    // The key's text, or defaultText when the store did not hold the key.
    std::string Read(std::string_view section, std::string_view key, std::string_view defaultText) const;
    bool Empty() const { return m_texts.empty(); }

private:
    std::map<std::pair<std::string, std::string>, std::string, std::less<>> m_texts;
};

// The per-user settings store of application "Temper": UTF-8 texts addressed by section
// ("Settings", "SSaver") and key. Reading never fails: a key that was never written
// reads as the caller's default. The program's store keeps an INI file through Qt;
// the tests keep one in memory.
class SettingsStore {
public:
    using KeyTexts = std::vector<std::pair<std::string, std::string>>;

    virtual ~SettingsStore() = default;

    // Every key at once.
    virtual SettingsSnapshot ReadAll() const = 0;
    std::string Read(std::string_view section, std::string_view key, std::string_view defaultText) const
    {
        return ReadAll().Read(section, key, defaultText);
    }

    // Creates or replaces the keys of one section, in the given order, and makes them
    // last. Returns false when the store cannot be written; LastError() then says why.
    virtual bool Write(std::string_view section, const KeyTexts &keyTexts) = 0;
    bool Write(std::string_view section, std::string_view key, std::string_view text)
    {
        return Write(section, KeyTexts{{std::string(key), std::string(text)}});
    }

    virtual std::string LastError() const = 0;
};
