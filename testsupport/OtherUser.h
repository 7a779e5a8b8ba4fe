#pragma once

// Another user's identity, for tests that need a file this process may not write or a
// folder somebody else owns. POSIX only.
//
// Real root takes it as it likes. The root of a user namespace (scripts/netns-run makes
// one for a user without root) may take only the ids its namespace maps: the invoking
// user's subordinate ids (/etc/subuid, /etc/subgid) when netns-run could map them, else
// none but its own.

#include <string>

#include <sys/types.h>

namespace testsupport {

// "nobody", the identity taken.
constexpr uid_t kOtherUserId = 65534;
constexpr gid_t kOtherGroupId = 65534;

// Empty when this process may take the other identity and give files to it; else why
// not, worded for a skipped test's reason.
std::string WhyNoOtherUser();

// In a child just forked: drops the supplementary groups and becomes the other user for
// good. False when any step is refused.
bool BecomeOtherUser();

} // namespace testsupport
