#include "SettingsStore.h"

void SettingsSnapshot::Set(std::string_view section, std::string_view key, std::string text)
{
    m_texts.insert_or_assign(std::pair(std::string(section), std::string(key)), std::move(text));
}

std::string SettingsSnapshot::Read(std::string_view section, std::string_view key, std::string_view defaultText) const
{
    const auto found = m_texts.find(std::pair(std::string(section), std::string(key)));
    return found != m_texts.end() ? found->second : std::string(defaultText);
}
