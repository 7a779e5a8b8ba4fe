#include "RuntimeDir.h"

#include <QDir>
#include <QString>
#include <QtGlobal>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace {

bool IsPrivateFolderOfUser(const std::string &path, uid_t uid)
{
    struct stat info {};
    // lstat: a symbolic link planted in /tmp must not be followed to someone else's folder.
    return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == uid
           && (info.st_mode & 07777) == 0700;
}

std::string FallbackFolder(uid_t uid)
{
    // The name Qt's own fallback uses, so both end up in the same place.
    const passwd *entry = getpwuid(uid);
    const std::string user = entry != nullptr ? entry->pw_name : std::to_string(uid);
    return QDir::tempPath().toStdString() + "/runtime-" + user;
}

} // namespace

namespace runtimedir {

void EnsureSet()
{
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return;
    const uid_t uid = geteuid();
    const std::string folder = ChooseFolder("/run/user/" + std::to_string(uid), FallbackFolder(uid), uid);
    if (!folder.empty())
        qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(folder));
}

std::string ChooseFolder(const std::string &session, const std::string &fallback, uid_t uid)
{
    if (IsPrivateFolderOfUser(session, uid))
        return session;
    if (mkdir(fallback.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    return IsPrivateFolderOfUser(fallback, uid) ? fallback : std::string();
}

} // namespace runtimedir
