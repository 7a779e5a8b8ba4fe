#include "FontconfigPlatform.h"

#include <QSaveFile>

#include <fontconfig/fontconfig.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

namespace {

QString HomeFolder()
{
    if (const char *home = std::getenv("HOME"); home && *home == '/')
        return QString::fromLocal8Bit(home);
    // A session started without HOME (some service managers do that) still has a
    // home in the password database.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd *found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir
        && *found->pw_dir == '/')
        return QString::fromLocal8Bit(found->pw_dir);
    return {};
}

// $XDG_DATA_HOME, or ~/.local/share when it is unset; a relative value is ignored,
// as the XDG base directory rules require.
QString DataHome()
{
    if (const char *xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/')
        return QString::fromLocal8Bit(xdg);
    const QString home = HomeFolder();
    return home.isEmpty() ? QString() : home + QStringLiteral("/.local/share");
}

} // namespace

FontPlatform::Folder FontconfigPlatform::FontsFolder()
{
    const QString base = DataHome();
    if (base.isEmpty())
        return {{}, "HOME is not set and the user has no home folder"};

    const QString folder = base + QStringLiteral("/fonts");
    const std::filesystem::path native(folder.toLocal8Bit().toStdString());
    std::error_code error;
    std::filesystem::create_directories(native, error);
    if (!error && !std::filesystem::is_directory(native, error) && !error)
        error = std::make_error_code(std::errc::not_a_directory);
    if (error)
        return {{}, (folder + QStringLiteral(": ") + QString::fromLocal8Bit(error.message())).toStdString()};
    return {(folder + QLatin1Char('/')).toStdString(), {}};
}

std::string FontconfigPlatform::WriteFile(const std::string &path, std::span<const unsigned char> data)
{
    // The new file is written beside the old one and renamed over it: a program
    // that has the old font mapped keeps reading intact bytes, and no reader ever
    // sees half a font.
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString().toStdString();
    const auto size = static_cast<qint64>(data.size());
    if (file.write(reinterpret_cast<const char *>(data.data()), size) != size) {
        const std::string reason = file.errorString().toStdString();
        file.cancelWriting();
        return reason;
    }
    if (!file.commit())
        return file.errorString().toStdString();
    return {};
}

int FontconfigPlatform::RegisterFont(const std::string &path)
{
    FcFontSet *faces = FcFontSetCreate();
    if (!faces)
        return 0;
    int count = 0;
    const QByteArray native = QString::fromStdString(path).toLocal8Bit();
    // Every face in the file, not only the first: a collection counts as accepted
    // when fontconfig can read any of its faces.
    const unsigned int accepted = FcFreeTypeQueryAll(reinterpret_cast<const FcChar8 *>(native.constData()),
                                                     static_cast<unsigned int>(-1), nullptr, &count, faces);
    FcFontSetDestroy(faces);
    return static_cast<int>(accepted);
}

void FontconfigPlatform::AnnounceFontChange(const std::string &folder)
{
    // A configuration of our own reads the environment as it is now and leaves the
    // process-wide one alone. The folder is scanned afresh and its cache written
    // (where fc-cache would write it); running fontconfig clients pick the change up
    // when they next check their configuration, and new ones start from the cache.
    FcConfig *config = FcInitLoadConfig();
    if (!config)
        return;
    // The cache is keyed by the folder's name as the configuration spells it,
    // which has no trailing slash.
    QString name = QString::fromStdString(folder);
    while (name.size() > 1 && name.endsWith(QLatin1Char('/')))
        name.chop(1);
    const QByteArray native = name.toLocal8Bit();
    if (FcCache *cache = FcDirCacheRead(reinterpret_cast<const FcChar8 *>(native.constData()), FcTrue, config))
        FcDirCacheUnload(cache);
    FcConfigDestroy(config);
}
