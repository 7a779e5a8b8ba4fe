#include "TempDir.h"
#include "TimeZoneGuard.h"
#include "history/DayFigures.h"
#include "history/HistoryStore.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using temperd::HistoryPoint;
using temperd::HistoryStore;
using temperd::Reading;
namespace dayfigures = temperd::dayfigures;

constexpr std::time_t kNoon = 1781179200; // 2026-06-11 12:00:00 UTC

class History : public TempDir {
protected:
    HistoryStore::LogLine Logger()
    {
        return [this](const std::string &line) { m_log += line + "\n"; };
    }
    std::string m_log;
};

std::vector<double> Celsius(const std::vector<HistoryPoint> &points)
{
    std::vector<double> values;
    for (const HistoryPoint &point : points)
        values.push_back(point.celsius);
    return values;
}

TEST_F(History, ReadingsSurviveARestartAndOldOnesAreDropped)
{
    const std::string dir = PathOf("state/temperd");
    {
        HistoryStore history(dir, 2, Logger());
        history.Add(Reading{-3.5, kNoon - 3 * 86400}); // older than the two days kept
        history.Add(Reading{-1.0, kNoon - 60});
        history.Add(Reading{-1.0, kNoon - 60}); // the same reading again is kept once
        history.Add(Reading{0.5, kNoon});
        history.Flush(kNoon);
        EXPECT_EQ(history.Waiting(), 0u);
        // Not yet written: still shown, and lost by nothing but a crash.
        history.Add(Reading{1.5, kNoon + 10});
        history.Flush(kNoon + 10);
    }
    EXPECT_EQ(m_log, "") << "a healthy start says nothing";
    HistoryStore again(dir, 2, Logger());
    again.Flush(kNoon + 20);
    EXPECT_EQ(Celsius(again.Points(0, kNoon + 3600)), (std::vector<double>{-1.0, 0.5, 1.5}));
    EXPECT_EQ(again.Points(kNoon, kNoon + 10).size(), 1u) << "the end of a span is not in it";
}

TEST_F(History, AFileThatCannotBeUsedIsSaidAndTheReadingsWait)
{
    namespace fs = std::filesystem;
    const fs::path root = m_dir;
    const struct {
        const char *name;
        std::function<std::string()> breakIt; // returns the state folder
        std::function<void()> mend;
        const char *says;
    } cases[] = {
        {"damaged database",
         [root] {
             fs::create_directories(root / "damaged");
             std::ofstream(root / "damaged/history.sqlite3") << std::string(8192, 'x');
             return (root / "damaged").string();
         },
         [root] { fs::remove(root / "damaged/history.sqlite3"); }, "is damaged"},
        {"folder is a file",
         [root] {
             std::ofstream(root / "plain") << "x";
             return (root / "plain/temperd").string();
         },
         [root] { fs::remove(root / "plain"); }, "cannot make the folder"},
        {"no folder named", [] { return std::string(); }, nullptr, "give --state-dir"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        m_log.clear();
        HistoryStore history(c.breakIt(), 30, Logger());
        history.Add(Reading{4.0, kNoon});
        history.Flush(kNoon);
        EXPECT_NE(history.Problem().find(c.says), std::string::npos) << history.Problem();
        EXPECT_NE(m_log.find(c.says), std::string::npos) << m_log;
        history.Add(Reading{5.0, kNoon + 10});
        history.Flush(kNoon + 10);
        EXPECT_EQ(m_log.find("history:"), m_log.rfind("history:")) << "one line per change, not per flush\n" << m_log;
        EXPECT_EQ(Celsius(history.Points(kNoon, kNoon + 60)), (std::vector<double>{4.0, 5.0}));
        if (!c.mend)
            continue;
        c.mend();
        history.Flush(kNoon + 20);
        EXPECT_EQ(history.Problem(), "");
        EXPECT_EQ(history.Waiting(), 0u) << "written once the file could be used again";
        EXPECT_EQ(Celsius(history.Points(kNoon, kNoon + 60)), (std::vector<double>{4.0, 5.0}));
    }
}

TEST_F(History, AReadOnlyFolderIsSaid)
{
    std::filesystem::create_directories(PathOf("ro"));
    ::chmod(PathOf("ro").c_str(), 0500);
    if (::access(PathOf("ro").c_str(), W_OK) == 0)
        GTEST_SKIP() << "this user writes to read-only folders (real root); the unprivileged run covers this";
    HistoryStore history(PathOf("ro"), 30, Logger());
    history.Add(Reading{4.0, kNoon});
    history.Flush(kNoon);
    EXPECT_NE(history.Problem().find("cannot"), std::string::npos) << history.Problem();
    EXPECT_EQ(history.Waiting(), 1u);
    ::chmod(PathOf("ro").c_str(), 0700);
}

TEST_F(History, LongSpansAreThinnedInTheDatabase)
{
    HistoryStore history(PathOf("s"), 30, Logger());
    // Three hours at one reading every 10 s: a rising hour, a flat one, and one the file
    // has not had yet, which must be taken into the spans just the same.
    for (std::time_t t = 0; t < 3 * 3600; t += 10) {
        if (t == 2 * 3600)
            history.Flush(kNoon + t);
        history.Add(Reading{t < 3600 ? static_cast<double>(t) / 3600.0 : 1.0, kNoon + t});
    }
    const auto spans = history.Spans(kNoon, kNoon + 3 * 3600, 3600);
    ASSERT_EQ(spans.size(), 3u);
    EXPECT_EQ(spans[0].from, kNoon);
    EXPECT_DOUBLE_EQ(spans[0].lowest, 0.0);
    EXPECT_NEAR(spans[0].highest, 3590.0 / 3600.0, 1e-9);
    EXPECT_NEAR(spans[0].mean, 0.5 - 5.0 / 3600.0, 1e-9);
    EXPECT_EQ(spans[2].from, kNoon + 7200);
    EXPECT_DOUBLE_EQ(spans[1].mean, 1.0);
    EXPECT_DOUBLE_EQ(spans[2].mean, 1.0);
    EXPECT_EQ(history.Spans(kNoon - 7200, kNoon, 600).size(), 0u) << "no spans where there are no readings";
}

TEST(DayFigures, LocalDaysFollowTheZoneAcrossSummerTime)
{
    const TimeZoneGuard zone("Europe/Berlin");
    const struct {
        std::time_t at;
        std::time_t dayStart;
        std::time_t nextDayStart;
    } cases[] = {
        // 2026-03-29: summer time starts at 02:00, the day has 23 hours.
        {1774778400 /* 2026-03-29 12:00 CEST */, 1774738800 /* 00:00 CET */, 1774821600 /* 03-30 00:00 CEST */},
        // 2026-10-25: summer time ends at 03:00, the day has 25 hours.
        {1792922400 /* 2026-10-25 12:00 CET */, 1792879200 /* 00:00 CEST */, 1792969200 /* 10-26 00:00 CET */},
        // A minute before midnight is the old day.
        {1781215140 /* 2026-06-11 23:59 CEST */, 1781128800, 1781215200},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(dayfigures::LocalDayStart(c.at), c.dayStart) << c.at;
        EXPECT_EQ(dayfigures::NextLocalDayStart(c.at), c.nextDayStart) << c.at;
    }
}

TEST(DayFigures, ExtremesAreTheFirstTimesOfTheDaysLowestAndHighest)
{
    const auto extremes = dayfigures::ExtremesOf({{100, 2.0}, {200, -1.0}, {300, 5.0}, {400, -1.0}, {500, 5.0}});
    ASSERT_TRUE(extremes.lowest && extremes.highest);
    EXPECT_EQ(extremes.lowest->at, 200);
    EXPECT_EQ(extremes.lowest->celsius, -1.0);
    EXPECT_EQ(extremes.highest->at, 300);
    EXPECT_FALSE(dayfigures::ExtremesOf({}).lowest);
}

TEST(DayFigures, TrendOfTheLastHour)
{
    const std::time_t now = kNoon;
    auto line = [now](double perHour, std::time_t span) {
        std::vector<HistoryPoint> points;
        for (std::time_t t = now - span; t <= now; t += 60)
            points.push_back({t, 3.0 + perHour * static_cast<double>(t - now) / 3600.0});
        return points;
    };
    using dayfigures::Trend;
    const struct {
        std::vector<HistoryPoint> points;
        Trend trend;
    } cases[] = {
        {line(2.0, 3600), Trend::Rising},
        {line(-0.6, 3600), Trend::Falling},
        {line(0.3, 3600), Trend::Steady},
        {line(-0.3, 3600), Trend::Steady},
        {line(5.0, 300), Trend::Unknown},                                      // five minutes say nothing of the hour
        {{{now - 7200, -10.0}, {now - 3600, 3.0}, {now, 3.0}}, Trend::Steady}, // older readings do not count
        {{}, Trend::Unknown},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(dayfigures::TrendOf(cases[i].points, now), cases[i].trend) << "case " << i;
}

} // namespace
