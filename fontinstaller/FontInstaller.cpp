#include "FontInstaller.h"

#include "FontWriteError.h"

// The message texts are the ones users of the program have always seen, kept
// letter for letter.
const QString FontInstaller::NoFolderMessage = QStringLiteral("Не могу получить путь к каталогу Windows");
const QString FontInstaller::RefusedMessage = QStringLiteral("Не могу установи ть шрифт");
const QString FontInstaller::WriteFailedMessage = QStringLiteral("Не могу записать файл шрифта");
const QString FontInstaller::SuccessMessage = QStringLiteral("Установка закочилась успешно!");

FontInstaller::FontInstaller(FontPlatform &platform, std::span<const EmbeddedFonts::EmbeddedFont> fonts)
    : m_platform(platform), m_fonts(fonts)
{
}

FontInstaller::Outcome FontInstaller::run()
{
    const FontPlatform::Folder folder = m_platform.fontsFolder();
    if (folder.path.isEmpty()) {
        QString message = NoFolderMessage;
        if (!folder.reason.isEmpty())
            message += QLatin1Char('\n') + folder.reason;
        return {message, false};
    }

    const QString sPath = folder.path.endsWith(QLatin1Char('/')) ? folder.path : folder.path + QLatin1Char('/');
    for (std::size_t index = 0; index < m_fonts.size(); ++index) {
        const QString sFont = QString::fromUtf8(m_fonts[index].fileName);
        try {
            if (!AddFont(static_cast<int>(index) + 1, sPath, sFont))
                return {RefusedMessage + QLatin1Char('\n') + sPath + sFont, false};
        } catch (const FontWriteError &error) {
            return {WriteFailedMessage + QLatin1Char('\n') + error.path() + QLatin1Char('\n') + error.reason(), false};
        }
    }
    return {SuccessMessage, true};
}

bool FontInstaller::AddFont(int iRes, const QString &sPath, const QString &sFont)
{
    const QString path = sPath + sFont;
    // A font is found by its place and its name together, as a resource was by id
    // and type; a mismatch is a fault of the program, not of the system.
    if (iRes < 1 || static_cast<std::size_t>(iRes) > m_fonts.size()
        || QString::fromUtf8(m_fonts[iRes - 1].fileName) != sFont)
        throw FontWriteError(path, QStringLiteral("шрифт не найден в программе"));

    const QString reason = m_platform.writeFile(path, m_fonts[iRes - 1].data);
    if (!reason.isEmpty())
        throw FontWriteError(path, reason);

    // A refused file stays where it was written; only registration is skipped.
    if (m_platform.registerFont(path) == 0)
        return false;

    m_platform.announceFontChange(sPath);
    return true;
}
