// Where the saver points XDG_RUNTIME_DIR when a screen-saver host starts it without one.
#include "OtherUser.h"
#include "platform/RuntimeDir.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <ostream>
#include <string>

namespace {

// Each value is one way Make prepares a path before ChooseFolder looks at it; Missing leaves
// nothing there.
enum class Shape { Missing, Private, Open, File, LinkToPrivate, OtherUsers };

// One row of the table: how the session and fallback paths are prepared, and which of them
// ChooseFolder must return.
struct RuntimeCase {
    const char *name;
    Shape session;
    Shape fallback;
    const char *chosen; // "session", "fallback" or "" for none
};

// Test names and failure messages show the case by its name, not its bytes.
void PrintTo(const RuntimeCase &c, std::ostream *out) { *out << c.name; }

// Builds path in the given shape; ASSERT_* inside a void helper only returns from it, so the test
// wraps each call in ASSERT_NO_FATAL_FAILURE to stop there. LinkToPrivate's target lies in scratch
// and is itself a private folder of the user, so only the link tells that case apart.
void Make(const std::string &path, Shape shape, const std::string &scratch)
{
    switch (shape) {
    case Shape::Missing: return;
    case Shape::Private: ASSERT_EQ(mkdir(path.c_str(), 0700), 0); return;
    case Shape::Open:
        ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
        // mkdir's mode is narrowed by the umask and chmod's is not, so the chmod makes the mode
        // exactly 0755 whatever the umask.
        ASSERT_EQ(chmod(path.c_str(), 0755), 0);
        return;
    case Shape::File: std::ofstream(path) << "not a folder\n"; return;
    case Shape::LinkToPrivate: {
        const std::string target = scratch + "/planted";
        ASSERT_EQ(mkdir(target.c_str(), 0700), 0);
        ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
        return;
    }
    case Shape::OtherUsers:
        ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
        // Changing the owner to another user needs privilege, which is why the test skips these
        // cases when WhyNoOtherUser gives a reason.
        ASSERT_EQ(chown(path.c_str(), testsupport::kOtherUserId, testsupport::kOtherGroupId), 0);
        return;
    }
}

class RuntimeFolderChoice : public ::testing::TestWithParam<RuntimeCase> {};

TEST_P(RuntimeFolderChoice, TakesOnlyAPrivateFolderOfTheUser)
{
    const RuntimeCase &c = GetParam();
    if (c.session == Shape::OtherUsers || c.fallback == Shape::OtherUsers) {
        const std::string noOtherUser = testsupport::WhyNoOtherUser();
        if (!noOtherUser.empty())
            GTEST_SKIP() << noOtherUser;
    }
    // The temporary folder is removed with this object, so every case starts with both paths
    // absent.
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const std::string root = scratch.path().toStdString();
    const std::string session = root + "/run-user";
    const std::string fallback = root + "/runtime-user";
    ASSERT_NO_FATAL_FAILURE(Make(session, c.session, root));
    ASSERT_NO_FATAL_FAILURE(Make(fallback, c.fallback, root));

    const std::string chosen = runtimedir::ChooseFolder(session, fallback, geteuid());

    // Maps the row's word to a path: "session" gives session, "fallback" gives fallback, and ""
    // gives an empty string, meaning no folder is taken.
    const std::string expected = std::string(c.chosen) == "session"    ? session
                                 : std::string(c.chosen) == "fallback" ? fallback
                                                                       : std::string();
    EXPECT_EQ(chosen, expected);
    // A missing fallback that is chosen must have been created; lstat keeps a link from being
    // followed, and masking with 07777 drops the file-type bits, so the mode must be exactly 0700.
    if (c.fallback == Shape::Missing && expected == fallback) {
        struct stat info {};
        ASSERT_EQ(lstat(fallback.c_str(), &info), 0) << "the fallback was not created";
        EXPECT_EQ(info.st_mode & 07777, 0700u);
    }
    // The planted link must still be a link afterwards, not removed and remade as a folder.
    if (c.fallback == Shape::LinkToPrivate) {
        struct stat info {};
        ASSERT_EQ(lstat(fallback.c_str(), &info), 0);
        EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the planted link was replaced or followed";
    }
}

// The name generator uses each row's name, so every name must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Shapes, RuntimeFolderChoice,
    ::testing::Values(RuntimeCase{"SessionFolder", Shape::Private, Shape::Missing, "session"},
                      RuntimeCase{"NoSessionFolderMakesTheFallback", Shape::Missing, Shape::Missing, "fallback"},
                      RuntimeCase{"ExistingPrivateFallback", Shape::Missing, Shape::Private, "fallback"},
                      RuntimeCase{"SessionFolderOthersMayEnter", Shape::Open, Shape::Missing, "fallback"},
                      RuntimeCase{"SessionPathIsAFile", Shape::File, Shape::Missing, "fallback"},
                      RuntimeCase{"SessionFolderOfAnotherUser", Shape::OtherUsers, Shape::Missing, "fallback"},
                      RuntimeCase{"FallbackOthersMayEnter", Shape::Missing, Shape::Open, ""},
                      RuntimeCase{"FallbackIsAPlantedLink", Shape::Missing, Shape::LinkToPrivate, ""},
                      RuntimeCase{"FallbackOfAnotherUser", Shape::Missing, Shape::OtherUsers, ""},
                      RuntimeCase{"FallbackPathIsAFile", Shape::Missing, Shape::File, ""}),
    [](const ::testing::TestParamInfo<RuntimeCase> &info) { return std::string(info.param.name); });

// Checks that EnsureSet leaves a value that is already set unchanged, then puts back the
// environment as it was, unset if it was unset.
TEST(RuntimeDirVariable, AValueTheHostPassedIsKept)
{
    const char *before = std::getenv("XDG_RUNTIME_DIR");
    // Copied because a later setenv may overwrite or free the string that getenv returned.
    const std::string saved = before != nullptr ? before : "";
    setenv("XDG_RUNTIME_DIR", "/somewhere/the/host/chose", 1);
    runtimedir::EnsureSet();
    EXPECT_STREQ(std::getenv("XDG_RUNTIME_DIR"), "/somewhere/the/host/chose");
    if (before != nullptr)
        setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
}

} // namespace
