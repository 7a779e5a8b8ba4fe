/*
 * Runs FontInstaller against the real FontconfigPlatform inside the UserFontsFolder fixture, whose
 * Root, FontsDir and m_env keep everything under a test root. It checks that the carried fonts
 * land byte for byte over a stale copy, and that the folder's fontconfig cache exists and fc-list
 * lists the fonts. It checks that a file fontconfig refuses stops the run before the second font,
 * and how XDG_DATA_HOME chooses the folder. It also checks the messages when the folder cannot be
 * created or written. The last of these runs the installer in a forked child that has become
 * another user when the suite runs as root.
 */
#include "EmbeddedFonts.h"
#include "FontInstaller.h"
#include "FontconfigPlatform.h"
#include "OtherUser.h"
#include "UserFontsFolder.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <fontconfig/fontconfig.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <optional>

namespace {

// Copies the span into a QByteArray so it can be compared with file contents.
QByteArray Bytes(std::span<const unsigned char> data)
{
    return QByteArray(reinterpret_cast<const char *>(data.data()), static_cast<qsizetype>(data.size()));
}

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    // An unreadable file yields an empty array, which fails any comparison with carried data.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Lines "family|style|file" of the fonts fc-list finds in the given folder.
QStringList FcListIn(const QString &folder)
{
    QProcess fcList;
    // Prints the first family, first style and file path, one font per line. The doubled backslash
    // hands \n to fc-list, whose format turns it into a newline.
    fcList.start(QStringLiteral("fc-list"),
                 {QStringLiteral("--format"), QStringLiteral("%{family[0]}|%{style[0]}|%{file}\\n")});
    // A failure becomes a single descriptive line, so the comparison fails with a readable reason
    // instead of hanging past 60 seconds.
    if (!fcList.waitForFinished(60000) || fcList.exitCode() != 0)
        return {QStringLiteral("fc-list failed: ") + fcList.errorString()};
    QStringList found;
    for (const QString &line : QString::fromUtf8(fcList.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (line.contains(QLatin1Char('|') + folder + QLatin1Char('/')))
            found << line;
    // Sorting makes the order independent of fc-list. "PT Sans|Bold Italic" comes before "PT
    // Sans|Bold|" because a space sorts below '|'.
    found.sort();
    return found;
}

using FontconfigInstall = UserFontsFolder;

TEST_F(FontconfigInstall, BothFontsLandByteForByteAndFontconfigListsThem)
{
    // An old copy under the same name must be replaced, not appended to or kept.
    ASSERT_TRUE(QDir().mkpath(FontsDir()));
    {
        // A 600000-byte file of 'x' under the first font's name: if it were kept or appended to,
        // the byte comparison below would fail.
        QFile stale(FontsDir() + QStringLiteral("/PTS75F.ttf"));
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.write(QByteArray(600000, 'x'));
    }

    FontconfigPlatform platform;
    const FontInstaller::Outcome outcome = FontInstaller(platform, embeddedfonts::All()).Run();
    ASSERT_EQ(outcome.message, FontInstaller::kSuccessMessage);
    EXPECT_TRUE(outcome.installed);

    // The carried data are the package's files unchanged, and what lands is the carried data.
    const std::array<const char *, 2> packageFiles{LETTERFALL_PACKAGE_FONT_BOLD, LETTERFALL_PACKAGE_FONT_BOLD_ITALIC};
    // Carried fonts are paired with package files by index, so All() must list the bold face
    // first.
    ASSERT_EQ(embeddedfonts::All().size(), packageFiles.size());
    for (std::size_t i = 0; i < packageFiles.size(); ++i) {
        const embeddedfonts::EmbeddedFont &font = embeddedfonts::All()[i];
        SCOPED_TRACE(font.fileName);
        EXPECT_EQ(Bytes(font.data), ReadAll(QString::fromLocal8Bit(packageFiles[i])));
        EXPECT_EQ(ReadAll(FontsDir() + QLatin1Char('/') + QString::fromUtf8(font.fileName)), Bytes(font.data));
    }
    // The folder holds exactly these two regular files, so nothing else was written under a
    // visible name.
    EXPECT_EQ(QDir(FontsDir()).entryList(QDir::Files), QStringList({"PTS75F.ttf", "PTS76F.ttf"}));

    // The folder's cache was written by the installer (before fc-list, which would
    // write one of its own), so clients find the fonts without scanning.
    FcConfig *config = FcInitLoadConfig();
    ASSERT_NE(config, nullptr);
    const QByteArray dir = FontsDir().toLocal8Bit();
    // FcDirCacheLoad returns null when the directory has no valid cache, which is how a missing
    // refresh would show.
    FcCache *cache = FcDirCacheLoad(reinterpret_cast<const FcChar8 *>(dir.constData()), config, nullptr);
    ASSERT_NE(cache, nullptr) << "no valid fontconfig cache for " << dir.constData();
    EXPECT_EQ(FcCacheNumFont(cache), 2);
    // The cache is released before the configuration it was loaded with.
    FcDirCacheUnload(cache);
    FcConfigDestroy(config);

    EXPECT_EQ(FcListIn(FontsDir()),
              QStringList({QStringLiteral("PT Sans|Bold Italic|") + FontsDir() + QStringLiteral("/PTS76F.ttf"),
                           QStringLiteral("PT Sans|Bold|") + FontsDir() + QStringLiteral("/PTS75F.ttf")}));
}

TEST_F(FontconfigInstall, FontconfigRefusesAFileWithoutAFaceAndTheSecondIsNeverCopied)
{
    // Placed under the first font's name, so the installer writes it and then asks fontconfig to
    // take it.
    const QByteArray notAFont("This is not a TrueType file.\n");
    const auto *raw = reinterpret_cast<const unsigned char *>(notAFont.constData());
    const std::array<embeddedfonts::EmbeddedFont, 2> fonts{{
        {"PTS75F.ttf", {raw, static_cast<std::size_t>(notAFont.size())}},
        embeddedfonts::All()[1],
    }};

    FontconfigPlatform platform;
    const FontInstaller::Outcome outcome = FontInstaller(platform, fonts).Run();

    // There is no reason line after the path, because the write itself succeeded and only the
    // registration failed.
    EXPECT_EQ(QString::fromStdString(outcome.message), QString::fromStdString(FontInstaller::kRefusedMessage)
                                                           + QLatin1Char('\n') + FontsDir()
                                                           + QStringLiteral("/PTS75F.ttf"));
    EXPECT_FALSE(outcome.installed);
    // The refused file stays where it was written; the second was not tried.
    EXPECT_EQ(ReadAll(FontsDir() + QStringLiteral("/PTS75F.ttf")), notAFont);
    EXPECT_EQ(QDir(FontsDir()).entryList(QDir::Files), QStringList({"PTS75F.ttf"}));
}

struct FolderCase {
    const char *name;
    std::optional<QByteArray> xdgDataHome; // relative to the test's root when not absolute
    const char *expected;                  // below the test's root
};

class FontsFolderChoice : public UserFontsFolder, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(FontsFolderChoice, FollowsXdgDataHomeElseHome)
{
    const FolderCase &c = GetParam();
    std::optional<QByteArray> value = c.xdgDataHome;
    // An absolute value is moved under the test root, so "/xdg" becomes Root() + "/xdg" and no
    // real folder is touched. A relative value is passed as given and must be ignored.
    if (value && value->startsWith('/'))
        value = Root().toLocal8Bit() + *value;
    m_env.Set("XDG_DATA_HOME", value);

    const FontPlatform::Folder folder = FontconfigPlatform().FontsFolder();

    EXPECT_EQ(QString::fromStdString(folder.path), Root() + QString::fromUtf8(c.expected));
    EXPECT_TRUE(folder.reason.empty()) << folder.reason;
    // FontsFolder creates the folder, not just names it.
    EXPECT_TRUE(QFileInfo(QString::fromStdString(folder.path)).isDir());
}

INSTANTIATE_TEST_SUITE_P(Letterfall, FontsFolderChoice,
                         ::testing::Values(FolderCase{"XdgDataHome", QByteArray("/xdg"), "/xdg/fonts/"},
                                           FolderCase{"Unset", std::nullopt, "/home/.local/share/fonts/"},
                                           FolderCase{"Empty", QByteArray(""), "/home/.local/share/fonts/"},
                                           FolderCase{"RelativeIsIgnored", QByteArray("xdg"),
                                                      "/home/.local/share/fonts/"}),
                         [](const ::testing::TestParamInfo<FolderCase> &info) { return info.param.name; });

TEST_F(FontconfigInstall, AFolderThatCannotBeCreatedEndsWithTheFolderMessage)
{
    // Something that is not a folder sits where the fonts folder belongs.
    ASSERT_TRUE(QDir().mkpath(Root() + QStringLiteral("/data")));
    // A plain file at the fonts folder's path makes creating the folder fail.
    QFile blocker(FontsDir());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    FontconfigPlatform platform;
    const FontInstaller::Outcome outcome = FontInstaller(platform, embeddedfonts::All()).Run();

    EXPECT_FALSE(outcome.installed);
    const QString message = QString::fromStdString(outcome.message);
    const QString noFolder = QString::fromStdString(FontInstaller::kNoFolderMessage);
    EXPECT_TRUE(message.startsWith(noFolder + QLatin1Char('\n') + FontsDir() + QStringLiteral(": ")))
        << outcome.message;
    // The three extra characters are the newline, colon and space, so the size check requires a
    // reason of at least one character.
    EXPECT_GT(message.size(), noFolder.size() + FontsDir().size() + 3);
}

// Runs the installer as a user without write access to the fonts folder. Root
// writes anywhere, so when the suite runs as root the installation runs in a child
// that has become another user.
QString InstallWithoutWriteAccess(const QString &root)
{
    // A user who is not root already lacks write access, so the installer runs in this process.
    if (geteuid() != 0) {
        FontconfigPlatform platform;
        return QString::fromStdString(FontInstaller(platform, embeddedfonts::All()).Run().message);
    }
    // Lets the other user read and enter the root so it can reach the fonts folder beneath it.
    QFile::setPermissions(root, QFile::permissions(root) | QFile::ExeOther | QFile::ReadOther);
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return QStringLiteral("pipe failed");
    // The child's outcome cannot be returned directly, so it reports its message through the pipe.
    const pid_t child = fork();
    if (child == 0) {
        close(pipeFds[0]);
        QByteArray message("could not become another user");
        // If the switch fails, the fixed text does not start with the expected message, so the
        // test fails rather than passing as root.
        if (testsupport::BecomeOtherUser()) {
            FontconfigPlatform platform;
            message = QByteArray::fromStdString(FontInstaller(platform, embeddedfonts::All()).Run().message);
        }
        const ssize_t written = write(pipeFds[1], message.constData(), static_cast<size_t>(message.size()));
        // _exit ends the forked copy without running the test process's exit handlers and static
        // destructors a second time.
        _exit(written == message.size() ? 0 : 1);
    }
    close(pipeFds[1]);
    QByteArray message;
    char buffer[4096];
    // Reads until end of file, which comes only once the child exits, because the parent closed
    // its own write end above.
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        message.append(buffer, n);
    close(pipeFds[0]);
    int status = 0;
    // Reaps the child so it does not linger after the test.
    waitpid(child, &status, 0);
    return QString::fromUtf8(message);
}

TEST_F(FontconfigInstall, AWriteProtectedFolderEndsWithAClearMessageNamingThePath)
{
    if (geteuid() == 0 && !testsupport::WhyNoOtherUser().empty())
        GTEST_SKIP() << testsupport::WhyNoOtherUser();
    ASSERT_TRUE(QDir().mkpath(FontsDir()));
    // Read and enter for everyone, write for no one.
    ASSERT_TRUE(QFile::setPermissions(FontsDir(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup
                                                      | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));

    const QString message = InstallWithoutWriteAccess(Root());
    // Owner write access is restored before any assertion can end the test.
    QFile::setPermissions(FontsDir(), QFile::permissions(FontsDir()) | QFile::WriteOwner);

    // PTS75F.ttf is the first font, so it is the one attempted and refused; its reason follows on
    // the next line.
    const QString expectedStart = QString::fromStdString(FontInstaller::kRefusedMessage) + QLatin1Char('\n')
                                  + FontsDir() + QStringLiteral("/PTS75F.ttf\n");
    EXPECT_TRUE(message.startsWith(expectedStart)) << message.toStdString();
    EXPECT_GT(message.size(), expectedStart.size()) << "the reason is missing";
    // QDir::Hidden is included, so a leftover hidden file would also fail this check.
    EXPECT_TRUE(QDir(FontsDir()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

} // namespace
