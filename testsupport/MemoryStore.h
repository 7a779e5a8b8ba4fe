#pragma once

#include "SettingsStore.h"

#include <map>
#include <string>

// A settings store in memory, with a switch that makes every write fail, and a count of
// the writes and whole reads it was asked for.
class MemoryStore : public SettingsStore {
public:
    using SettingsStore::Write;

    SettingsSnapshot ReadAll() const override
    {
        ++reads;
        SettingsSnapshot snapshot;
        for (const auto &[name, text] : m_texts)
            snapshot.Set(name.first, name.second, text);
        return snapshot;
    }

    bool Write(std::string_view section, const KeyTexts &keyTexts) override
    {
        if (broken) {
            m_error = "the store is broken";
            return false;
        }
        ++writes;
        for (const auto &[key, text] : keyTexts)
            m_texts[{std::string(section), key}] = text;
        m_error.clear();
        return true;
    }

    std::string LastError() const override { return m_error; }

    void Remove(std::string_view section, std::string_view key)
    {
        m_texts.erase({std::string(section), std::string(key)});
    }
    void Clear() { m_texts.clear(); }

    bool broken = false;
    mutable int reads = 0;
    int writes = 0;

private:
    std::map<std::pair<std::string, std::string>, std::string> m_texts;
    std::string m_error;
};
