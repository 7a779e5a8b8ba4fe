// The MQTT source inside the test's own process, where what it reports can be read
// directly.

#include "MqttSource.h"
#include "TempDir.h"

#include <atomic>
#include <chrono>
#include <sys/stat.h>
#include <thread>

namespace {

using namespace std::chrono_literals;
using temperd::MqttSource;

class MqttSourceFile : public TempDir {
protected:
    std::string PasswordFile(const std::string &name, const std::string &content, mode_t mode)
    {
        const std::string path = Write(name, content);
        ::chmod(path.c_str(), mode);
        return path;
    }
};

} // namespace

// Only a file its owner alone may read and change holds a password: whoever else may
// read it has it, whoever else may write it can plant one. What counts is the file a
// symbolic link reaches, as the link's own mode means nothing.
TEST_F(MqttSourceFile, PasswordFileOnlyItsOwnerMayReadOrChange)
{
    const struct {
        mode_t mode;
        const char *refusal; // empty when taken
    } cases[] = {
        {0600, ""},
        {0400, ""}, // as systemd hands a credential over
        {0700, ""},
        {0640, "can be read by other users (mode 0640)"},
        {0604, "can be read by other users (mode 0604)"},
        {0620, "can be changed by other users (mode 0620)"},
        {0602, "can be changed by other users (mode 0602)"},
        {0666, "can be read and changed by other users (mode 0666)"},
    };
    for (const auto &c : cases) {
        for (const bool throughLink : {false, true}) {
            SCOPED_TRACE(std::to_string(c.mode) + (throughLink ? " through a link" : ""));
            const std::string file = PasswordFile("password", "s3cret pass\nignored\n", c.mode);
            std::string path = file;
            if (throughLink) {
                path = PathOf("link");
                std::filesystem::remove(path);
                std::filesystem::create_symlink(file, path);
            }
            const MqttSource::Secret secret = MqttSource::ReadPasswordFile(path);
            if (*c.refusal == '\0') {
                EXPECT_EQ(secret.text, "s3cret pass");
                EXPECT_EQ(secret.error, "");
            } else {
                EXPECT_EQ(secret.text, "");
                EXPECT_NE(secret.error.find(c.refusal), std::string::npos) << secret.error;
                EXPECT_NE(secret.error.find("chmod 600 " + path), std::string::npos) << secret.error;
            }
            ::chmod(file.c_str(), 0600);
        }
    }
}

// The file checked is the file read: a path switched between a private file and an open
// one, as fast as a rename goes, never yields the open one's content.
TEST_F(MqttSourceFile, PasswordFileIsReadFromTheFileChecked)
{
    const std::string own = PasswordFile("own", "own secret\n", 0600);
    const std::string open = PasswordFile("open", "planted\n", 0666);
    const std::string path = PathOf("password");
    std::filesystem::create_symlink(own, path);
    std::atomic<bool> done{false};
    std::thread switcher([&] {
        for (bool toOpen = true; !done; toOpen = !toOpen) {
            const std::string next = PathOf("next");
            std::filesystem::create_symlink(toOpen ? open : own, next);
            std::filesystem::rename(next, path);
        }
    });
    int taken = 0;
    int refused = 0;
    for (const auto end = std::chrono::steady_clock::now() + 2s; std::chrono::steady_clock::now() < end;) {
        const MqttSource::Secret secret = MqttSource::ReadPasswordFile(path);
        if (secret.text == "planted") {
            ADD_FAILURE() << "the open file's content was taken";
            break;
        }
        (secret.error.empty() ? taken : refused) += 1;
    }
    done = true;
    switcher.join();
    // Both files were met, or the race was never run.
    EXPECT_GT(taken, 0);
    EXPECT_GT(refused, 0);
}
