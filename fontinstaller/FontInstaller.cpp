#include "FontInstaller.h"

#include "FontWriteError.h"

// The message texts are the ones users of the program have always seen, kept
// letter for letter.
const std::string FontInstaller::kNoFolderMessage = "Не могу получить путь к каталогу Windows";
const std::string FontInstaller::kRefusedMessage = "Не могу установи ть шрифт";
const std::string FontInstaller::kSuccessMessage = "Установка закочилась успешно!";

FontInstaller::FontInstaller(FontPlatform &platform, std::span<const embeddedfonts::EmbeddedFont> fonts)
    : m_platform(platform), m_fonts(fonts)
{
}

FontInstaller::Outcome FontInstaller::Run()
{
    const FontPlatform::Folder folder = m_platform.FontsFolder();
    if (folder.path.empty()) {
        std::string message = kNoFolderMessage;
        if (!folder.reason.empty())
            message += '\n' + folder.reason;
        return {message, false};
    }

    std::string sPath = folder.path;
    if (sPath.back() != '/' && sPath.back() != '\\')
        sPath += '/';
    for (std::size_t index = 0; index < m_fonts.size(); ++index) {
        const std::string sFont = m_fonts[index].fileName;
        try {
            if (!AddFont(static_cast<int>(index) + 1, sPath, sFont))
                return {kRefusedMessage + '\n' + sPath + sFont, false};
        } catch (const FontWriteError &error) {
            // The same words as a refused font, with the path, and then why: a
            // write-protected folder is told, not a crash.
            return {kRefusedMessage + '\n' + error.Path() + '\n' + error.Reason(), false};
        }
    }
    return {kSuccessMessage, true};
}

bool FontInstaller::AddFont(int iRes, const std::string &sPath, const std::string &sFont)
{
    const std::string path = sPath + sFont;
    // A font is found by its place and its name together, as a resource was by id
    // and type; a mismatch is a fault of the program, not of the system.
    if (iRes < 1 || static_cast<std::size_t>(iRes) > m_fonts.size() || sFont != m_fonts[iRes - 1].fileName)
        throw FontWriteError(path, "шрифт не найден в программе");

    const std::string reason = m_platform.WriteFile(path, m_fonts[iRes - 1].data);
    if (!reason.empty())
        throw FontWriteError(path, reason);

    // A refused file stays where it was written; only registration is skipped.
    if (m_platform.RegisterFont(path) == 0)
        return false;

    m_platform.AnnounceFontChange(sPath);
    return true;
}
