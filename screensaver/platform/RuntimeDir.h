#pragma once

#include <sys/types.h>

#include <string>

// Screen-saver hosts start savers without XDG_RUNTIME_DIR. Qt then picks a folder of its
// own and says so on standard error at every start, which ends up in the host's log
// each time the screen blanks.
namespace runtimedir {

// Sets XDG_RUNTIME_DIR, when it is unset, to the session's folder /run/user/UID, else to
// the private folder Qt itself would fall back to (created if missing). Either is taken
// only when it is a real folder of this user that no one else may enter; otherwise the
// variable stays unset and Qt decides. Call before the application object exists.
void EnsureSet();

// The choice EnsureSet makes, on given folders: `session` when it is a private folder of
// `uid`, else `fallback` (created with mode 0700 when missing) when it is one, else "".
std::string ChooseFolder(const std::string &session, const std::string &fallback, uid_t uid);

} // namespace runtimedir
