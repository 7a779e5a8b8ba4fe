#include "FontObject.h"
#include "SaverState.h"
#include "ServerDirectory.h"
#include "SettingsStore.h"
#include "mPublic.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>

using namespace mPublic;

namespace {

class SettingsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("Temper/Temper.ini"));
    SettingsStore store{path};
    SaverState state;
    ServerDirectory directory;
    FontObject font;
    LoadedSettings loaded;

    void Load(const QLocale &locale = QLocale::c(), std::int32_t background = 0)
    {
        state = SaverState{};
        font = FontObject{};
        directory = ServerDirectory{};
        loaded = ReadSettings(store, locale, state, directory, font, background);
    }

    void Put(const QString &section, const QString &key, const QString &text)
    {
        ASSERT_TRUE(store.Write(section, key, text)) << store.LastError().toStdString();
    }

    QString FileText() const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
};

} // namespace

TEST_F(SettingsTest, EmptyStoreGivesTheFirstStartValues)
{
    Load(QLocale::c(), 0x112233);
    EXPECT_EQ(state.PollTimeout, 90);
    EXPECT_EQ(state.TempCorrection, 0.0);
    EXPECT_EQ(state.ReadingDate, QDate(2012, 12, 7));
    EXPECT_EQ(state.ReadingClock, QTime(9, 24));
    EXPECT_DOUBLE_EQ(state.ReadingTemperature, -34.6);
    EXPECT_EQ(state.ReadingTime, QDateTime(QDate(2012, 12, 7), QTime(9, 24)));
    EXPECT_EQ(state.DisplayFormat, 0);
    EXPECT_TRUE(state.AgeOnlyWhenStale);
    EXPECT_EQ(state.AgeColor, 255);
    EXPECT_EQ(state.AgeMessageMs, 1500);
    EXPECT_EQ(state.AgeCheckMs, 15000);
    EXPECT_EQ(state.ShowAge, 1);
    EXPECT_EQ(state.MoveEvery, 10);
    EXPECT_EQ(state.ProviderIndex, 0);
    EXPECT_TRUE(loaded.NumIPText.isEmpty());
    EXPECT_EQ(state.TemperatureColor, 65280);
    EXPECT_EQ(state.Transparency, 0);
    EXPECT_EQ(loaded.BackgroundColor, 0x112233);
    const FontObject design;
    EXPECT_EQ(font.Name, design.Name);
    EXPECT_EQ(font.Size, 120.0);
    EXPECT_TRUE(font.Bold);
    EXPECT_TRUE(font.Italic);
    EXPECT_EQ(font.Charset, 204);
    EXPECT_EQ(directory.Row(3).ServerAddresses.at(0), QStringLiteral(NIVALIS_SERVER_HOST));
    EXPECT_EQ(FormatTemperature(state.ReadingTemperature + state.TempCorrection, state.DisplayFormat),
              QStringLiteral("-34.6"));
    EXPECT_FALSE(QFile::exists(path)) << "reading must not create the file";
}

TEST_F(SettingsTest, TimeOutTexts)
{
    const struct { const char *text; int seconds; } cases[] = {
        {"0", 90}, {"", 90}, {"abc", 90}, {"45", 45}, {"45.5", 46}, {"-5", 90}, {"99999999999", 90},
    };
    for (const auto &c : cases) {
        Put(SectionSettings, QStringLiteral("TimeOut"), QString::fromUtf8(c.text));
        Load();
        EXPECT_EQ(state.PollTimeout, c.seconds) << c.text;
    }
}

TEST_F(SettingsTest, LastReadingRoundTripDropsSecondsAndKeepsTheRawTemperature)
{
    Put(SectionSettings, QStringLiteral("TCorrect"), QStringLiteral("1.5"));
    Load();
    // Without a stored reading the shown value is still the design value.
    EXPECT_DOUBLE_EQ(state.ReadingTemperature + state.TempCorrection, -34.6);

    state.ReadingDate = QDate(2013, 1, 2);
    state.ReadingClock = QTime(9, 24, 59);
    state.ReadingTemperature = -2.5;
    ASSERT_TRUE(SaveTemper2Reg(store, state, QLocale::c()));
    EXPECT_EQ(store.Read(SectionSettings, QStringLiteral("Date"), {}), QStringLiteral("02.01.2013"));
    EXPECT_EQ(store.Read(SectionSettings, QStringLiteral("Time"), {}), QStringLiteral("9:24"));
    EXPECT_EQ(store.Read(SectionSettings, QStringLiteral("Temper"), {}), QStringLiteral("-2.5"));
    Load();
    EXPECT_EQ(state.ReadingClock, QTime(9, 24, 0));
    EXPECT_EQ(state.ReadingTime, QDateTime(QDate(2013, 1, 2), QTime(9, 24)));
    EXPECT_DOUBLE_EQ(state.ReadingTemperature, -2.5);
    EXPECT_DOUBLE_EQ(state.TempCorrection, 1.5);
}

TEST_F(SettingsTest, CommaLocaleCorrectionAndFontSize)
{
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    Put(SectionSettings, QStringLiteral("TCorrect"), LocRealText(-0.5, russian));
    Put(SectionSSaver, QStringLiteral("SSFSize"), FontSizeText(13.5, russian));
    EXPECT_TRUE(FileText().contains(QStringLiteral("-0,5"))) << FileText().toStdString();
    Load(russian);
    EXPECT_DOUBLE_EQ(state.TempCorrection, -0.5);
    EXPECT_EQ(font.Size, 13.0); // the leading number stops at the comma
    EXPECT_DOUBLE_EQ(state.ReadingTemperature, -34.1);
    ASSERT_TRUE(SaveTemper2Reg(store, state, russian));
    EXPECT_EQ(store.Read(SectionSettings, QStringLiteral("Temper"), {}), QStringLiteral("-34,1"));
    Load(russian);
    EXPECT_DOUBLE_EQ(state.ReadingTemperature, -34.1);
}

TEST_F(SettingsTest, HandEditedCommaValueWithoutQuotesReadsAsTyped)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Settings]\nTCorrect=-0,5\n");
    file.close();
    EXPECT_EQ(store.Read(SectionSettings, QStringLiteral("TCorrect"), {}), QStringLiteral("-0,5"));
}

TEST_F(SettingsTest, UnconvertibleAndOutOfRangeTextsReadAsDefaults)
{
    const struct { const char *section; const char *key; const char *text; } edits[] = {
        {"Settings", "TCorrect", "warm"}, {"Settings", "Date", "yesterday"}, {"Settings", "Time", "noon"},
        {"Settings", "Temper", "cold"}, {"SSaver", "TmprFrmt", "99999"}, {"SSaver", "IfNotUpd", "maybe"},
        {"SSaver", "TimeColor", "red"}, {"SSaver", "TOutTime", "99999999"}, {"SSaver", "TViewPeriod", "7"},
        {"SSaver", "ViewDiffTime", "on"}, {"Settings", "NumIP", "5"}, {"SSaver", "SSTCol", "1e99"},
        {"SSaver", "SSFBold", "x"}, {"SSaver", "SSFSize", "-3"}, {"SSaver", "SSFChar", "1e20"},
        {"SSaver", "SSTrans", "half"}, {"SSaver", "SSBCol", "none"},
    };
    for (const auto &e : edits)
        Put(QString::fromLatin1(e.section), QString::fromLatin1(e.key), QString::fromLatin1(e.text));
    Load();
    EXPECT_EQ(state.TempCorrection, 0.0);
    EXPECT_EQ(state.ReadingTime, QDateTime(QDate(2012, 12, 7), QTime(9, 24)));
    EXPECT_DOUBLE_EQ(state.ReadingTemperature, -34.6);
    EXPECT_EQ(state.DisplayFormat, 0);
    EXPECT_TRUE(state.AgeOnlyWhenStale);
    EXPECT_EQ(state.AgeColor, 255);
    EXPECT_EQ(state.AgeMessageMs, 1500);
    EXPECT_EQ(state.AgeCheckMs, 15000);
    EXPECT_EQ(state.ShowAge, 1);
    EXPECT_TRUE(loaded.NumIPText.isEmpty()) << "an unknown row is guessed again";
    EXPECT_EQ(state.TemperatureColor, 65280);
    EXPECT_TRUE(font.Bold);
    EXPECT_EQ(font.Size, 120.0);
    EXPECT_EQ(font.Charset, 204);
    EXPECT_EQ(state.Transparency, 0);
    EXPECT_EQ(loaded.BackgroundColor, 0);
}

TEST_F(SettingsTest, StoredValuesReachStateFontAndDirectory)
{
    const struct { const char *section; const char *key; const char *text; } keys[] = {
        {"Settings", "InetIP", "198.51.100.7"}, {"Settings", "NumIP", "4"}, {"SSaver", "TmprFrmt", "9"},
        {"SSaver", "IfNotUpd", "0"}, {"SSaver", "TimeColor", "16711680"}, {"SSaver", "TOutTime", "6"},
        {"SSaver", "TViewPeriod", "1"}, {"SSaver", "ViewDiffTime", "0"}, {"SSaver", "SSTCol", "-1"},
        {"SSaver", "SSFBold", "False"}, {"SSaver", "SSFName", "PT Sans Кириллица"}, {"SSaver", "SSFItal", "false"},
        {"SSaver", "SSFSize", "48.12346"}, {"SSaver", "SSFChar", "0"}, {"SSaver", "SSTrans", "25"},
        {"SSaver", "SSBCol", "8421504"},
    };
    for (const auto &k : keys)
        Put(QString::fromLatin1(k.section), QString::fromLatin1(k.key), QString::fromUtf8(k.text));
    Load();
    EXPECT_EQ(directory.Row(3).ServerAddresses.at(0), QStringLiteral("198.51.100.7"));
    EXPECT_EQ(loaded.NumIPText, QStringLiteral("4"));
    EXPECT_EQ(state.ProviderIndex, 4);
    EXPECT_EQ(state.DisplayFormat, 9);
    EXPECT_FALSE(state.AgeOnlyWhenStale);
    EXPECT_EQ(state.AgeColor, 16711680);
    EXPECT_EQ(state.AgeMessageMs, 3000);
    EXPECT_EQ(state.AgeCheckMs, 3000);
    EXPECT_EQ(state.ShowAge, 0);
    EXPECT_EQ(state.TemperatureColor, -1);
    EXPECT_FALSE(font.Bold);
    EXPECT_FALSE(font.Italic);
    EXPECT_EQ(font.Name, QStringLiteral("PT Sans Кириллица"));
    EXPECT_DOUBLE_EQ(font.Size, 48.1235);
    EXPECT_EQ(font.Charset, 0);
    EXPECT_EQ(state.Transparency, 25);
    EXPECT_EQ(loaded.BackgroundColor, 8421504);
    // The Cyrillic face name stays readable in the file itself.
    EXPECT_TRUE(FileText().contains(QStringLiteral("PT Sans Кириллица"))) << FileText().toStdString();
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
        EXPECT_EQ(SettingsStore::DefaultFilePath().toStdString(),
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
    SettingsStore store(dir.filePath(QStringLiteral("Temper/Temper.ini")));
    EXPECT_FALSE(store.Write(SectionSettings, QStringLiteral("Date"), QStringLiteral("07.12.2012")));
    EXPECT_FALSE(store.LastError().isEmpty());
    EXPECT_EQ(store.Read(SectionSettings, QStringLiteral("Date"), QStringLiteral("none")), QStringLiteral("none"));
}

namespace {

// The locales whose number texts differ from the C locale's in every way Qt knows:
// comma separators, right-to-left sign marks, Arabic-Indic and Persian digits.
const QLocale RoundTripLocales[] = {
    QLocale(QLocale::Russian, QLocale::Russia),   QLocale(QLocale::German, QLocale::Germany),
    QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::Hebrew, QLocale::Israel),
    QLocale(QLocale::Arabic, QLocale::Egypt),     QLocale(QLocale::Persian, QLocale::Iran),
};

struct StoredValues {
    double correction;
    double temperature;
    std::int32_t color;
    double fontSize;
    std::int16_t format;
    std::int32_t halfSeconds;
    std::int32_t periodPosition;
    bool flag;
    std::int16_t transparency;
    std::int16_t row;
    std::int32_t seconds;
};

} // namespace

// Every text the program writes reads back through its key's conversion, in every
// locale: negative, zero, positive and fractional values, and the largest double.
TEST_F(SettingsTest, EveryWrittenTextReadsBackInEveryLocale)
{
    const StoredValues table[] = {
        {-10.0, -34.6, -1, 13.5, 9, 1, 1, false, 0, 0, 5},
        {-0.5, -0.04, 0, 120.0, 0, 6, 6, true, 50, 4, 1800},
        {0.0, 0.0, 255, 9.1235, 4, 3, 4, true, 25, 3, 90},
        {1.5, 12.25, 16777215, 48.0, 5, 2, 2, false, 1, 1, 45},
        {10.0, 1.7976931348623157e308, 65280, 7.25, 7, 4, 5, true, 13, 2, 600},
        {-7.3, -1.7976931348623157e308, 8421504, 200.0625, 1, 5, 3, false, 49, 0, 1230},
    };
    for (const QLocale &locale : RoundTripLocales) {
        for (const StoredValues &v : table) {
            SCOPED_TRACE(locale.name().toStdString() + ", row " + std::to_string(&v - table));
            QFile::remove(path);
            const auto num = [](auto value) { return QString::number(value); };
            // The texts as the settings dialog writes them at OK.
            Put(SectionSettings, QStringLiteral("NumIP"), num(v.row));
            Put(SectionSettings, QStringLiteral("TimeOut"), num(v.seconds));
            Put(SectionSettings, QStringLiteral("TCorrect"), LocRealText(v.correction, locale));
            Put(SectionSSaver, QStringLiteral("SSTCol"), num(v.color));
            Put(SectionSSaver, QStringLiteral("SSFBold"), BoolText(v.flag));
            Put(SectionSSaver, QStringLiteral("SSFItal"), BoolText(!v.flag));
            Put(SectionSSaver, QStringLiteral("SSFSize"), FontSizeText(v.fontSize, locale));
            Put(SectionSSaver, QStringLiteral("SSFChar"), num(v.row));
            Put(SectionSSaver, QStringLiteral("TimeColor"), num(v.color));
            Put(SectionSSaver, QStringLiteral("TViewPeriod"), num(v.periodPosition));
            Put(SectionSSaver, QStringLiteral("TOutTime"), num(v.halfSeconds));
            Put(SectionSSaver, QStringLiteral("ViewDiffTime"), v.flag ? QStringLiteral("1") : QStringLiteral("0"));
            Put(SectionSSaver, QStringLiteral("IfNotUpd"), v.flag ? QStringLiteral("0") : QStringLiteral("1"));
            Put(SectionSSaver, QStringLiteral("TmprFrmt"), num(v.format));
            Put(SectionSSaver, QStringLiteral("SSTrans"), num(v.transparency));
            Put(SectionSSaver, QStringLiteral("SSBCol"), num(v.color));

            // Without a stored reading, the default shows the design value.
            Load(locale);
            EXPECT_DOUBLE_EQ(state.TempCorrection, v.correction);
            EXPECT_NEAR(state.ReadingTemperature + state.TempCorrection, -34.6, 1e-9);

            // The reading as the saver writes it after a reply.
            state.ReadingDate = QDate(2026, 12, 13);
            state.ReadingClock = QTime(7, 5);
            state.ReadingTemperature = v.temperature;
            ASSERT_TRUE(SaveTemper2Reg(store, state, locale));
            Load(locale);
            EXPECT_EQ(state.ReadingTime, QDateTime(QDate(2026, 12, 13), QTime(7, 5)));
            EXPECT_NEAR(state.ReadingTemperature, v.temperature, std::fabs(v.temperature) * 1e-14)
                << store.Read(SectionSettings, QStringLiteral("Temper"), {}).toStdString();
            EXPECT_EQ(state.ProviderIndex, v.row);
            EXPECT_EQ(state.PollTimeout, v.seconds);
            EXPECT_EQ(state.TemperatureColor, v.color);
            EXPECT_EQ(state.AgeColor, v.color);
            EXPECT_EQ(loaded.BackgroundColor, v.color);
            EXPECT_EQ(font.Bold, v.flag);
            EXPECT_EQ(font.Italic, !v.flag);
            // The size is a leading number, which knows only the point: a comma locale
            // keeps the whole points.
            const bool pointLocale = locale.decimalPoint() == QStringLiteral(".");
            EXPECT_DOUBLE_EQ(font.Size, pointLocale ? v.fontSize : std::trunc(v.fontSize));
            EXPECT_EQ(font.Charset, v.row);
            EXPECT_EQ(state.AgeCheckMs, *AgeCheckPeriodMs(v.periodPosition));
            EXPECT_EQ(state.AgeMessageMs, v.halfSeconds * 500);
            EXPECT_EQ(state.ShowAge, v.flag ? 1 : 0);
            EXPECT_EQ(state.AgeOnlyWhenStale, !v.flag);
            EXPECT_EQ(state.DisplayFormat, v.format);
            EXPECT_EQ(state.Transparency, v.transparency);
        }
    }
}

// A first start in each locale shows the design value: the default "Temper" text,
// made in the locale, must convert back.
TEST_F(SettingsTest, FirstStartShowsTheDesignValueInEveryLocale)
{
    for (const QLocale &locale : RoundTripLocales) {
        Load(locale);
        EXPECT_EQ(FormatTemperature(state.ReadingTemperature + state.TempCorrection, state.DisplayFormat),
                  QStringLiteral("-34.6"))
            << locale.name().toStdString();
    }
}

// A hand-edited correction so large that the default reading (-34.6 minus it) sits at
// the top of the double range: its default text must still convert back.
TEST_F(SettingsTest, ExtremeCorrectionStillGivesTheDefaultReading)
{
    const struct { const char *text; double value; } cases[] = {
        {"-1.7976931348623157e308", -1.7976931348623157e308}, {"1.7976931348623157e308", 1.7976931348623157e308},
    };
    for (const auto &c : cases) {
        Put(SectionSettings, QStringLiteral("TCorrect"), QString::fromLatin1(c.text));
        Load();
        EXPECT_EQ(state.TempCorrection, c.value);
        // The default text has at most 15 digits, so it is as near as those allow.
        EXPECT_NEAR(state.ReadingTemperature, -34.6 - c.value, std::fabs(c.value) * 1e-14) << c.text;
    }
}

// The size must be a positive, finite number once rounded to the font's four decimals;
// otherwise the design size stays.
TEST_F(SettingsTest, FontSizeIsCheckedAfterRounding)
{
    const struct { const char *text; double size; } cases[] = {
        {"0.00001", 120.0}, {"0.00004", 120.0}, {"0.0001", 0.0001}, {"1e305", 120.0},
        {"-0.00001", 120.0}, {"72.00004", 72.0},
    };
    for (const auto &c : cases) {
        Put(SectionSSaver, QStringLiteral("SSFSize"), QString::fromLatin1(c.text));
        Load();
        EXPECT_EQ(font.Size, c.size) << c.text;
    }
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
    EXPECT_EQ(font.Name, QStringLiteral("PT Sans"));

    state.ReadingTemperature = -7.5;
    ASSERT_TRUE(SaveTemper2Reg(store, state, QLocale::c()));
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

void KeepQtMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_qtMessages.append(message);
}

struct CorruptStore {
    const char *name;
    std::function<void(const QString &path)> make;
    std::int32_t pollTimeout;   // what the start-up read finds
    bool writable;              // whether the reading can be stored into it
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
        {"50 MB file",
         [](const QString &p) { WriteFile(p, "[Settings]\nTimeOut=45\n" + QByteArray(50'000'000, 'x')); }, 90, false},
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
        EXPECT_EQ(FormatTemperature(state.ReadingTemperature + state.TempCorrection, state.DisplayFormat),
                  QStringLiteral("-34.6"));
        EXPECT_EQ(font.Size, 120.0);

        state.ReadingTemperature = -7.5;
        EXPECT_EQ(SaveTemper2Reg(store, state, QLocale::c()), c.writable) << store.LastError().toStdString();
        Load();
        if (c.writable) {
            EXPECT_EQ(state.ReadingTemperature, -7.5);
            EXPECT_EQ(state.PollTimeout, c.pollTimeout) << "the keys already there are kept";
        } else {
            EXPECT_FALSE(store.LastError().isEmpty());
            EXPECT_EQ(QFileInfo(path).size(), before.size()) << "the file was changed";
        }
    }
}

// A read-only store: read as usual, the reading not stored. Root may write anyway, so
// the test then runs as nobody in a child process.
TEST_F(SettingsTest, ReadOnlyStoreIsReadAndRefusesWrites)
{
    WriteFile(path, "[Settings]\nTimeOut=45\n");
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    const auto check = [this] {
        Load();
        const bool read = state.PollTimeout == 45;
        const bool refused = !SaveTemper2Reg(store, state, QLocale::c()) && !store.LastError().isEmpty();
        return read && refused;
    };
    if (geteuid() != 0) {
        EXPECT_TRUE(check());
        return;
    }
    const auto open = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
        | QFileDevice::ReadOther | QFileDevice::ExeOther;
    ASSERT_TRUE(QFile::setPermissions(dir.path(), open));
    ASSERT_TRUE(QFile::setPermissions(QFileInfo(path).absolutePath(), open));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const bool dropped = setgroups(0, nullptr) == 0 && setresgid(65534, 65534, 65534) == 0
            && setresuid(65534, 65534, 65534) == 0;
        std::_Exit(!dropped ? 2 : check() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: could not become nobody; 1: not read, or written";
}
