#include "OtherUser.h"

#include <fstream>
#include <grp.h>
#include <unistd.h>

namespace testsupport {

namespace {

// Whether the user namespace this process is in maps id (one of /proc/self/uid_map's or
// gid_map's lines "inside outside count" covers it). Outside any user namespace of its
// own the map is the whole range.
bool Mapped(const char *mapFile, unsigned long id)
{
    std::ifstream map(mapFile);
    unsigned long inside = 0;
    unsigned long outside = 0;
    unsigned long count = 0;
    while (map >> inside >> outside >> count) {
        if (id >= inside && id - inside < count)
            return true;
    }
    return false;
}

} // namespace

std::string WhyNoOtherUser()
{
    if (geteuid() != 0)
        return "only root, also the root of a user namespace, may take another user's identity";
    if (!Mapped("/proc/self/uid_map", kOtherUserId) || !Mapped("/proc/self/gid_map", kOtherGroupId))
        return "this user namespace maps no id for nobody (65534): the user running the tests needs "
               "subordinate ids in /etc/subuid and /etc/subgid, and newuidmap (package uidmap), "
               "for scripts/netns-run to map them";
    return {};
}

bool BecomeOtherUser()
{
    return setgroups(0, nullptr) == 0 && setresgid(kOtherGroupId, kOtherGroupId, kOtherGroupId) == 0
           && setresuid(kOtherUserId, kOtherUserId, kOtherUserId) == 0;
}

} // namespace testsupport
