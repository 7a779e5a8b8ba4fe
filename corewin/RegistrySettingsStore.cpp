#include "RegistrySettingsStore.h"

#include "WideText.h"

#include <windows.h>

#include <cstring>
#include <vector>

namespace {

// Closes a key on every way out.
class KeyHandle {
public:
    KeyHandle() = default;
    KeyHandle(const KeyHandle &) = delete;
    KeyHandle &operator=(const KeyHandle &) = delete;
    ~KeyHandle()
    {
        if (m_key)
            RegCloseKey(m_key);
    }
    HKEY *Out() { return &m_key; }
    HKEY Get() const { return m_key; }

private:
    HKEY m_key = nullptr;
};

// The system's words for a Windows error code, in the user's language.
std::string SystemMessage(LSTATUS code)
{
    wchar_t *text = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    std::wstring message = length > 0 && text ? std::wstring(text, length) : std::wstring();
    if (text)
        LocalFree(text);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' '))
        message.pop_back();
    if (message.empty())
        return "error " + std::to_string(code);
    return Narrow(message) + " (" + std::to_string(code) + ")";
}

// The text of a REG_SZ value's bytes: up to its first NUL (the registry does not ensure
// there is one, nor an even number of bytes).
std::wstring ValueText(const std::vector<BYTE> &data, DWORD bytes)
{
    std::wstring text(bytes / sizeof(wchar_t), L'\0');
    if (!text.empty())
        std::memcpy(text.data(), data.data(), text.size() * sizeof(wchar_t));
    const std::size_t end = text.find(L'\0');
    if (end != std::wstring::npos)
        text.resize(end);
    return text;
}

// Every REG_SZ value of one open key into the snapshot.
void ReadSection(HKEY key, const std::string &section, SettingsSnapshot &snapshot)
{
    // Value names are at most 16383 characters; the data buffer holds the longest text
    // we take and its NUL, so anything longer comes back as ERROR_MORE_DATA and is left.
    std::vector<wchar_t> name(16384);
    std::vector<BYTE> data((RegistrySettingsStore::kMaxValueChars + 1) * sizeof(wchar_t));
    for (DWORD index = 0;; ++index) {
        DWORD nameLength = static_cast<DWORD>(name.size());
        DWORD type = 0;
        DWORD bytes = static_cast<DWORD>(data.size());
        const LSTATUS rc = RegEnumValueW(key, index, name.data(), &nameLength, nullptr, &type, data.data(), &bytes);
        if (rc == ERROR_NO_MORE_ITEMS)
            return;
        if (rc == ERROR_MORE_DATA)
            continue; // over-long, not ours
        if (rc != ERROR_SUCCESS)
            return;
        if (type != REG_SZ)
            continue;
        const std::wstring text = ValueText(data, bytes);
        if (text.size() > RegistrySettingsStore::kMaxValueChars)
            continue;
        snapshot.Set(section, Narrow(std::wstring_view(name.data(), nameLength)), Narrow(text));
    }
}

} // namespace

RegistrySettingsStore::RegistrySettingsStore() : RegistrySettingsStore(L"Software\\Temper") {}

RegistrySettingsStore::RegistrySettingsStore(std::wstring rootPath) : m_rootPath(std::move(rootPath)) {}

SettingsSnapshot RegistrySettingsStore::ReadAll() const
{
    SettingsSnapshot snapshot;
    KeyHandle root;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, m_rootPath.c_str(), 0, KEY_READ, root.Out()) != ERROR_SUCCESS)
        return snapshot;
    // Key names are at most 255 characters.
    wchar_t section[256];
    for (DWORD index = 0;; ++index) {
        DWORD length = static_cast<DWORD>(std::size(section));
        const LSTATUS rc = RegEnumKeyExW(root.Get(), index, section, &length, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS)
            break;
        if (rc != ERROR_SUCCESS)
            continue;
        KeyHandle key;
        if (RegOpenKeyExW(root.Get(), section, 0, KEY_QUERY_VALUE, key.Out()) == ERROR_SUCCESS)
            ReadSection(key.Get(), Narrow(std::wstring_view(section, length)), snapshot);
    }
    return snapshot;
}

bool RegistrySettingsStore::Write(std::string_view section, const KeyTexts &keyTexts)
{
    const std::wstring path = m_rootPath + L"\\" + Widen(section);
    const std::string where = "HKEY_CURRENT_USER\\" + Narrow(path);
    // Texts that would not read back as written are refused, before anything is written.
    for (const auto &[name, text] : keyTexts) {
        const std::size_t length = Widen(text).size();
        if (text.find('\0') != std::string::npos || length > kMaxValueChars) {
            m_lastError = "the text of " + where + "\\" + name + " cannot be stored: "
                          + (length > kMaxValueChars ? "longer than " + std::to_string(kMaxValueChars) + " characters"
                                                     : std::string("it holds a NUL character"));
            return false;
        }
    }
    KeyHandle key;
    const LSTATUS created = RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                            KEY_SET_VALUE, nullptr, key.Out(), nullptr);
    if (created != ERROR_SUCCESS) {
        m_lastError = "cannot create the key " + where + ": " + SystemMessage(created);
        return false;
    }
    for (const auto &[name, text] : keyTexts) {
        const std::wstring value = Widen(text);
        const LSTATUS rc =
            RegSetValueExW(key.Get(), Widen(name).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE *>(value.c_str()),
                           static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
        if (rc != ERROR_SUCCESS) {
            m_lastError = "cannot write " + where + "\\" + name + ": " + SystemMessage(rc);
            return false;
        }
    }
    m_lastError.clear();
    return true;
}
