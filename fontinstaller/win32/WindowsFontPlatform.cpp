#include "WindowsFontPlatform.h"

#include "TrueTypeName.h"
#include "WideText.h"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <fstream>
#include <iterator>
#include <vector>

const wchar_t *const WindowsFontPlatform::kFontsKey = L"Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";

namespace {

// The system's own words for an error number, in UTF-8, without the line break
// FormatMessage ends them with.
std::string SystemReason(DWORD error)
{
    wchar_t *text = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, error, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    std::wstring reason = length > 0 && text ? std::wstring(text, length) : std::wstring();
    LocalFree(text);
    while (!reason.empty() && (reason.back() == L'\r' || reason.back() == L'\n' || reason.back() == L' '))
        reason.pop_back();
    if (reason.empty())
        reason = L"error " + std::to_wstring(error);
    return Narrow(reason);
}

// Creates the folder and every missing folder above it.
DWORD CreateFolders(const std::wstring &folder)
{
    if (CreateDirectoryW(folder.c_str(), nullptr))
        return ERROR_SUCCESS;
    DWORD error = GetLastError();
    if (error == ERROR_ALREADY_EXISTS) {
        const DWORD attributes = GetFileAttributesW(folder.c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) ? ERROR_SUCCESS
                                                                                                : ERROR_DIRECTORY;
    }
    if (error != ERROR_PATH_NOT_FOUND)
        return error;
    const std::size_t cut = folder.find_last_of(L'\\');
    if (cut == std::wstring::npos || cut == 0)
        return error;
    if ((error = CreateFolders(folder.substr(0, cut))) != ERROR_SUCCESS)
        return error;
    return CreateDirectoryW(folder.c_str(), nullptr) ? ERROR_SUCCESS : GetLastError();
}

std::wstring UsersFontsFolder()
{
    wchar_t *local = nullptr;
    std::wstring folder;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, &local)) && local)
        folder = std::wstring(local) + L"\\Microsoft\\Windows\\Fonts";
    CoTaskMemFree(local);
    return folder;
}

// The name the Fonts key lists the font under, "PT Sans Bold (TrueType)"; a file
// without a readable name is listed under its file name, which still loads it.
std::wstring RegistryName(const std::wstring &path)
{
    std::ifstream file(path.c_str(), std::ios::binary);
    const std::vector<unsigned char> data{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    std::wstring name = Widen(truetypename::FullName(data));
    if (name.empty())
        name = path.substr(path.find_last_of(L'\\') + 1);
    return name + L" (TrueType)";
}

} // namespace

WindowsFontPlatform::WindowsFontPlatform(std::wstring fontsFolder) : m_fontsFolder(std::move(fontsFolder)) {}

FontPlatform::Folder WindowsFontPlatform::FontsFolder()
{
    const std::wstring folder = m_fontsFolder.empty() ? UsersFontsFolder() : m_fontsFolder;
    if (folder.empty())
        return {{}, {}};
    if (const DWORD error = CreateFolders(folder); error != ERROR_SUCCESS)
        return {{}, Narrow(folder) + ": " + SystemReason(error)};
    return {Narrow(folder) + '\\', {}};
}

std::string WindowsFontPlatform::WriteFile(const std::string &path, std::span<const unsigned char> data)
{
    const std::wstring target = Widen(path);
    // A copy this session has loaded is held open by the system; it lets go of it
    // once it is removed here, and the new file is loaded again after the write.
    if (GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES)
        RemoveFontResourceW(target.c_str());

    // The new file is written beside the old one and renamed over it, so a reader
    // never sees half a font and a failed write leaves the old one intact.
    const std::wstring temporary = target + L".new";
    HANDLE file =
        CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return SystemReason(GetLastError());
    DWORD written = 0;
    const bool wrote =
        ::WriteFile(file, data.data(), static_cast<DWORD>(data.size()), &written, nullptr) && written == data.size();
    DWORD error = wrote ? ERROR_SUCCESS : GetLastError();
    if (!CloseHandle(file) && error == ERROR_SUCCESS)
        error = GetLastError();
    if (error == ERROR_SUCCESS
        && !MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        error = GetLastError();
    if (error != ERROR_SUCCESS) {
        DeleteFileW(temporary.c_str());
        return SystemReason(error);
    }
    return {};
}

int WindowsFontPlatform::RegisterFont(const std::string &path)
{
    const std::wstring file = Widen(path);
    const int faces = AddFontResourceW(file.c_str());
    if (faces == 0)
        return 0;
    // Without its entry the font would be gone after the next sign-in: that is no
    // installation, so the session's copy is given back and the font counts as refused.
    const std::wstring name = RegistryName(file);
    const LSTATUS status = RegSetKeyValueW(HKEY_CURRENT_USER, kFontsKey, name.c_str(), REG_SZ, file.c_str(),
                                           static_cast<DWORD>((file.size() + 1) * sizeof(wchar_t)));
    if (status != ERROR_SUCCESS) {
        RemoveFontResourceW(file.c_str());
        return 0;
    }
    return faces;
}

void WindowsFontPlatform::AnnounceFontChange(const std::string &)
{
    // A window that hangs must not hang the installer with it.
    DWORD_PTR result = 0;
    SendMessageTimeoutW(HWND_BROADCAST, WM_FONTCHANGE, 0, 0, SMTO_ABORTIFHUNG, 1000, &result);
}
