#include "CoreQt.h"
#include "FontObject.h"
#include "IniSettingsStore.h"
#include "OtherUser.h"
#include "SaverState.h"
#include "ServerDirectory.h"
#include "SettingsKeys.h"
#include "StoreRoundTrip.h"
#include "mPublic.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <random>
#include <string>

using namespace mPublic;

namespace {

class SettingsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("Temper/Temper.ini"));
    IniSettingsStore store{path};
    SaverState state;
    ServerDirectory directory;
    FontObject font;
    LoadedSettings loaded;

    void Load(const QLocale &locale = QLocale::c(), std::int32_t background = 0)
    {
        state = SaverState{};
        font = FontObject{};
        directory = ServerDirectory{};
        loaded = ReadSettings(store, coreqt::ToLocaleInfo(locale), state, directory, font, background);
    }

    void Put(std::string_view section, std::string_view key, std::string_view text)
    {
        ASSERT_TRUE(store.Write(section, key, text)) << store.LastError();
    }

    QString FileText() const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
};

} // namespace

TEST_F(SettingsTest, ReadingAnAbsentFileCreatesNothing)
{
    Load();
    EXPECT_EQ(state.PollTimeout, 90);
    EXPECT_FALSE(QFile::exists(path)) << "reading must not create the file";
}

// What the store keeps is readable in the file itself: the comma of a comma locale, a
// Cyrillic face name; and it reads back the same.
TEST_F(SettingsTest, TextsAreKeptAsTheyAreInTheFile)
{
    const LocaleInfo russian = coreqt::ToLocaleInfo(QLocale(QLocale::Russian, QLocale::Russia));
    Put(kSectionSettings, "TCorrect", LocRealText(-0.5, russian));
    Put(kSectionSSaver, "SSFName", "PT Sans Кириллица");
    EXPECT_TRUE(FileText().contains(QStringLiteral("-0,5"))) << FileText().toStdString();
    EXPECT_TRUE(FileText().contains(QStringLiteral("PT Sans Кириллица"))) << FileText().toStdString();
    EXPECT_EQ(store.Read(kSectionSettings, "TCorrect", {}), "-0,5");
    Load(QLocale(QLocale::Russian, QLocale::Russia));
    EXPECT_DOUBLE_EQ(state.TempCorrection, -0.5);
    EXPECT_EQ(font.Name, "PT Sans Кириллица");
    // Keys written together land together, each in its section.
    ASSERT_TRUE(store.Write(kSectionSSaver, {{"SSTrans", "25"}, {"SSBCol", "8421504"}}));
    EXPECT_EQ(store.Read(kSectionSSaver, "SSBCol", {}), "8421504");
    EXPECT_EQ(store.Read(kSectionSettings, "SSBCol", "absent"), "absent");
}

TEST_F(SettingsTest, HandEditedCommaValueWithoutQuotesReadsAsTyped)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Settings]\nTCorrect=-0,5\n");
    file.close();
    EXPECT_EQ(store.Read(kSectionSettings, "TCorrect", {}), "-0,5");
}

TEST_F(SettingsTest, EveryWrittenTextReadsBackInEveryLocale)
{
    ExpectEveryWrittenTextReadsBack(store, [this] { QFile::remove(path); });
}

// Hosts start the saver with HOME but without XDG_CONFIG_HOME, while the dialog opened
// from the menu has the session's whole environment: both must land on the same file.
TEST(SettingsStore, DefaultFileComesFromHomeWhateverXdgConfigHomeSays)
{
    const QByteArray savedHome = qgetenv("HOME");
    const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
    const auto restore = [](const char *name, const QByteArray &value) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    };
    qputenv("HOME", "/tmp/nivalis-home-example");
    const char *configHomes[] = {nullptr, "", "/tmp/nivalis-xdg-example", "/tmp/nivalis-home-example/.config"};
    for (const char *configHome : configHomes) {
        if (configHome == nullptr)
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", configHome);
        EXPECT_EQ(IniSettingsStore::DefaultFilePath().toStdString(),
                  "/tmp/nivalis-home-example/.config/Temper/Temper.ini")
            << "XDG_CONFIG_HOME=" << (configHome ? configHome : "(unset)");
    }
    restore("HOME", savedHome);
    restore("XDG_CONFIG_HOME", savedConfig);
}

TEST(SettingsStore, WriteFailureIsReportedNotSwallowed)
{
    QTemporaryDir dir;
    // A file where the folder should be: the folder cannot be created.
    QFile blocker(dir.filePath(QStringLiteral("Temper")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    IniSettingsStore store(dir.filePath(QStringLiteral("Temper/Temper.ini")));
    EXPECT_FALSE(store.Write(kSectionSettings, "Date", "07.12.2012"));
    EXPECT_FALSE(store.LastError().empty());
    EXPECT_EQ(store.Read(kSectionSettings, "Date", "none"), "none");
}

namespace {

// Opens of one file, and new versions of it put in place (Qt writes a file in full
// beside it and then moves or links it over the old one), as inotify on its folder sees them.
class FileEvents {
public:
    explicit FileEvents(const QString &filePath)
        : m_name(QFileInfo(filePath).fileName().toStdString()), m_fd(inotify_init1(IN_NONBLOCK))
    {
        inotify_add_watch(m_fd, QFile::encodeName(QFileInfo(filePath).absolutePath()).constData(),
                          IN_OPEN | IN_MOVED_TO | IN_CREATE);
    }
    ~FileEvents() { close(m_fd); }
    FileEvents(const FileEvents &) = delete;
    FileEvents &operator=(const FileEvents &) = delete;

    struct Counts {
        int opens = 0;
        int replacements = 0;
    };
    // The events since the last call.
    Counts Take()
    {
        Counts counts;
        alignas(inotify_event) char buffer[16384];
        for (ssize_t n; (n = read(m_fd, buffer, sizeof buffer)) > 0;) {
            for (char *p = buffer; p < buffer + n;) {
                const auto *event = reinterpret_cast<const inotify_event *>(p);
                if (event->len > 0 && m_name == event->name) {
                    counts.opens += (event->mask & IN_OPEN) != 0;
                    counts.replacements += (event->mask & (IN_MOVED_TO | IN_CREATE)) != 0;
                }
                p += sizeof(inotify_event) + event->len;
            }
        }
        return counts;
    }

private:
    std::string m_name;
    int m_fd;
};

} // namespace

// The start-up read takes all its keys from one open of the file, and the reading that
// each reply stores (three keys) is one new version of it, not three.
TEST_F(SettingsTest, StartUpReadOpensTheFileOnceAndAReadingIsOneWrite)
{
    // Written as a user or a tool would, so that no parse of it is cached in the process.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Settings]\nTCorrect=1.5\n[SSaver]\nSSFName=PT Sans\n");
    file.close();

    FileEvents events(path);
    Load();
    EXPECT_EQ(events.Take().opens, 1);
    EXPECT_EQ(font.Name, "PT Sans");

    state.ReadingTemperature = -7.5;
    ASSERT_TRUE(SaveTemper2Reg(store, state, LocaleInfo::C()));
    EXPECT_EQ(events.Take().replacements, 1);
    Load();
    EXPECT_EQ(state.ReadingTemperature, -7.5);
    EXPECT_EQ(state.TempCorrection, 1.5);
}

namespace {

void WriteFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray Garbage(qsizetype size)
{
    std::mt19937 random(12);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &byte : bytes)
        byte = static_cast<char>(random());
    return bytes;
}

// What Qt says while a store is read: a saver's standard error ends up in the host's log at
// every start.
QStringList g_qtMessages;

void KeepQtMessage(QtMsgType, const QMessageLogContext &, const QString &message) { g_qtMessages.append(message); }

struct CorruptStore {
    const char *name;
    std::function<void(const QString &path)> make;
    std::int32_t pollTimeout; // what the start-up read finds
    bool writable;            // whether the reading can be stored into it
};

} // namespace

// A store broken by hand or by a tool: the start-up read takes what it can and defaults
// for the rest, never crashes, and a reading that cannot be stored is reported as not
// written (the saver ignores that silently) without harming the file.
TEST_F(SettingsTest, CorruptStoreStartsWithDefaultsAndRefusesWritesQuietly)
{
    const CorruptStore cases[] = {
        {"line without a key", [](const QString &p) { WriteFile(p, "=5\n[Settings]\nTimeOut=45\n"); }, 45, true},
        // Qt's reader takes what lines it can from garbage, and the file is then rewritten
        // from those with the reading added.
        {"binary garbage", [](const QString &p) { WriteFile(p, Garbage(65536)); }, 90, true},
        {"50 MB file", [](const QString &p) { WriteFile(p, "[Settings]\nTimeOut=45\n" + QByteArray(50'000'000, 'x')); },
         90, false},
        {"line without end", [](const QString &p) { WriteFile(p, "[Settings]\nTCorrect=1.5\nTimeOut=45"); }, 45, true},
        {"invalid UTF-8",
         [](const QString &p) { WriteFile(p, "[SSaver]\nSSFName=\xff\xfe\xc3(\n[Settings]\nTimeOut=45\n"); }, 45, true},
        {"directory in its place", [](const QString &p) { QDir().mkpath(p); }, 90, false},
    };
    for (const CorruptStore &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path);
        QDir(path).removeRecursively();
        c.make(path);
        const QFileInfo before(path);
        g_qtMessages.clear();
        const QtMessageHandler previous = qInstallMessageHandler(KeepQtMessage);
        Load();
        qInstallMessageHandler(previous);
        EXPECT_TRUE(g_qtMessages.isEmpty()) << g_qtMessages.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(state.PollTimeout, c.pollTimeout);
        EXPECT_EQ(FormatTemperature(state.ReadingTemperature + state.TempCorrection, state.DisplayFormat), "-34.6");
        EXPECT_EQ(font.Size, 120.0);

        state.ReadingTemperature = -7.5;
        EXPECT_EQ(SaveTemper2Reg(store, state, LocaleInfo::C()), c.writable) << store.LastError();
        Load();
        if (c.writable) {
            EXPECT_EQ(state.ReadingTemperature, -7.5);
            EXPECT_EQ(state.PollTimeout, c.pollTimeout) << "the keys already there are kept";
        } else {
            EXPECT_FALSE(store.LastError().empty());
            EXPECT_EQ(QFileInfo(path).size(), before.size()) << "the file was changed";
        }
    }
}

// A read-only store: read as usual, the reading not stored. Root may write anyway, so
// the test then runs as another user in a child process.
TEST_F(SettingsTest, ReadOnlyStoreIsReadAndRefusesWrites)
{
    WriteFile(path, "[Settings]\nTimeOut=45\n");
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    const auto check = [this] {
        Load();
        const bool read = state.PollTimeout == 45;
        const bool refused = !SaveTemper2Reg(store, state, LocaleInfo::C()) && !store.LastError().empty();
        return read && refused;
    };
    if (geteuid() != 0) {
        EXPECT_TRUE(check());
        return;
    }
    const std::string noOtherUser = testsupport::WhyNoOtherUser();
    if (!noOtherUser.empty())
        GTEST_SKIP() << noOtherUser;
    const auto open = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther
                      | QFileDevice::ExeOther;
    ASSERT_TRUE(QFile::setPermissions(dir.path(), open));
    ASSERT_TRUE(QFile::setPermissions(QFileInfo(path).absolutePath(), open));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        std::_Exit(!testsupport::BecomeOtherUser() ? 2 : check() ? 0 : 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: could not become another user; 1: not read, or written";
}
