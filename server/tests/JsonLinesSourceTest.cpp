/*
 * Tests JsonLinesSource in two layers. ReadingFromLine turns one line into a temperature and a
 * time, checked against a fixed arrival moment. Read follows a regular file, a FIFO or standard
 * input from call to call. Between reads the source keeps its offset, any unfinished line, its
 * last reading and the kinds of drop already reported. WaitFd exposes a descriptor the poller can
 * wait on. Tests that touch files use the TempDir fixture's Write, PathOf and m_dir.
 */
#include "sources/JsonLinesSource.h"
#include "TempDir.h"
#include "TimeZoneGuard.h"

#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace temperd;

namespace {

// Every expected time is derived from this moment; for example "2024-01-02 02:00:00" read in UTC
// is 1 h 4 min 5 s earlier, hence kArrival - 3845.
constexpr std::time_t kArrival = 1704164645; // 2024-01-02 03:04:05 UTC

} // namespace

// Without a "time" the reading is stamped with the arrival passed in. The cases show temperature_C
// winning over temperature_F, which wins over temperature; 68 °F and 32 °F convert to 20 and 0 °C.
TEST(JsonLinesSource, TemperatureAndTimeFromOneLine)
{
    // Zone-less times such as "2024-01-02 02:00:00" are read as local time, so the zone is pinned
    // to UTC for the expected numbers to hold.
    const TimeZoneGuard zone("UTC0");
    // "-" names standard input, but no Read is made here; the empty match list lets every line
    // through.
    const JsonLinesSource source("-", {});
    // A case with no celsius expects the line to give no reading; its measuredAt is then never
    // compared.
    const struct {
        const char *line;
        std::optional<double> celsius;
        std::time_t measuredAt;
    } cases[] = {
        {R"({"temperature_C": -12.5})", -12.5, kArrival},
        {R"({"temperature_F": 68})", 20.0, kArrival},
        {R"({"temperature": 3.5})", 3.5, kArrival},
        {R"({"temperature_C": 1, "temperature_F": 68, "temperature": 9})", 1.0, kArrival},
        {R"({"temperature_F": 32, "temperature": 9})", 0.0, kArrival},
        {R"({"temperature": "21.5"})", 21.5, kArrival},
        {R"({"time": "2024-01-02 02:00:00", "temperature_C": 1})", 1.0, kArrival - 3845},
        {R"({"time": "2024-01-02T02:00:00.123456", "temperature_C": 1})", 1.0, kArrival - 3845},
        {R"({"time": "2024-01-02T05:00:00+03:00", "temperature_C": 1})", 1.0, kArrival - 3845},
        {R"({"time": "2024-01-02T02:00:00Z", "temperature_C": 1})", 1.0, kArrival - 3845},
        {R"({"time": "1704160800", "temperature_C": 1})", 1.0, kArrival - 3845},
        {R"({"time": 1704160800.5, "temperature_C": 1})", 1.0, kArrival - 3845},
        {R"({"time": "2030-01-01 00:00:00", "temperature_C": 1})", 1.0, kArrival}, // never the future
        // A clock never set counts from 1970: no moment of measurement, the arrival is.
        {R"({"time": "1970-01-01 00:00:05", "temperature_C": 1})", 1.0, kArrival},
        {R"({"time": 5, "temperature_C": 1})", 1.0, kArrival},
        {R"({"time": "946684799", "temperature_C": 1})", 1.0, kArrival},
        {R"({"time": "946684800", "temperature_C": 1})", 1.0, 946684800},
        {R"({"time": "yesterday", "temperature_C": 1})", std::nullopt, 0},
        {R"({"time": "2024-13-02 02:00:00", "temperature_C": 1})", std::nullopt, 0},
        {R"({"time": "2024-01-02 2:00:00", "temperature_C": 1})", std::nullopt, 0},
        {R"({"humidity": 55})", std::nullopt, 0},
        {R"({"temperature_C": "warm"})", std::nullopt, 0},
        {R"({"temperature_C": 400})", std::nullopt, 0},
        {R"({"temperature_C": true})", std::nullopt, 0},
        {"garbage", std::nullopt, 0},
        // rtl_433 -r replaying a recording: the time is an offset into it.
        {R"({"time" : "@0.524288s", "temperature_C": 1})", 1.0, kArrival},
        {R"({"time" : "@12s", "temperature_C": 1})", 1.0, kArrival},
        {R"({"time" : "@s", "temperature_C": 1})", std::nullopt, 0},
        {R"({"time" : "@-1s", "temperature_C": 1})", std::nullopt, 0},
        // A field of no interest cannot cost the line its temperature.
        {R"({"rain_mm": 1e-400, "temperature_C": -3.5})", -3.5, kArrival},
        {R"({"rain_mm": 1e400, "temperature_C": -3.5})", std::nullopt, 0}, // beyond JSON numbers
        {R"({"note": "\udc00", "temperature_C": 2})", 2.0, kArrival},
        {R"({"temperature_C": 1e999, "temperature": 2})", std::nullopt, 0},
        {"{\"note\": \"\xff\", \"temperature_C\": 2}", std::nullopt, 0},
    };
    // Each case is independent: ReadingFromLine is const and keeps nothing between lines.
    for (const auto &c : cases) {
        const auto reading = source.ReadingFromLine(c.line, kArrival);
        // Presence is asserted first, so a case that wrongly reads or wrongly drops stops the test
        // before *c.celsius is dereferenced on an empty optional.
        ASSERT_EQ(reading.has_value(), c.celsius.has_value()) << c.line;
        if (reading) {
            EXPECT_DOUBLE_EQ(reading->celsius, *c.celsius) << c.line;
            EXPECT_EQ(reading->measuredAt, c.measuredAt) << c.line;
        }
    }
}

// In POSIX TZ the sign is inverted: "MSK-3" is UTC+3, so local 06:04:05 is 03:04:05 UTC, exactly
// kArrival.
TEST(JsonLinesSource, LocalTimeFollowsTheZone)
{
    const TimeZoneGuard zone("MSK-3");
    const JsonLinesSource source("-", {});
    // The line must be read in the zone set by the guard, not in UTC, or the result would be three
    // hours late.
    const auto reading = source.ReadingFromLine(R"({"time":"2024-01-02 06:04:05","temperature_C":1})", kArrival);
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->measuredAt, kArrival);
}

// Every listed field must be present and equal; a numeric id 1234 matches the text "1234", and a
// line missing "id" is refused.
TEST(JsonLinesSource, MatchPicksOneSensor)
{
    const JsonLinesSource source("-", {{"model", "Acurite-Tower"}, {"id", "1234"}});
    const struct {
        const char *line;
        bool used;
    } cases[] = {
        {R"({"model":"Acurite-Tower","id":1234,"temperature_C":1})", true},
        {R"({"model":"Acurite-Tower","id":"1234","temperature_C":1})", true},
        {R"({"model":"Acurite-Tower","id":1235,"temperature_C":1})", false},
        {R"({"model":"LaCrosse-TX141","id":1234,"temperature_C":1})", false},
        {R"({"id":1234,"temperature_C":1})", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(source.ReadingFromLine(c.line, kArrival).has_value(), c.used) << c.line;
}

// Fixture alias so file tests get a fresh directory and its Write and PathOf helpers.
class JsonLinesFile : public TempDir {};

// The first Read takes the last complete line (2.0), skipping "noise".
TEST_F(JsonLinesFile, FollowsAGrowingLog)
{
    const std::string path = Write("rtl.json", R"({"temperature_C":1})"
                                               "\n"
                                               "noise\n"
                                               R"({"temperature_C":2})"
                                               "\n");
    JsonLinesSource source(path, {});
    // An empty string means the path can be read.
    EXPECT_EQ(source.CheckReadable(), "");
    // The reading comes from the newest line, not the first.
    SourceResult result = source.Read(kArrival);
    ASSERT_TRUE(result.reading) << result.error;
    EXPECT_DOUBLE_EQ(result.reading->celsius, 2.0);

    // No news: the last reading stands with its own timestamp.
    result = source.Read(kArrival + 60);
    // With no new lines Read still returns the held reading, stamped kArrival rather than the
    // newer arrival kArrival + 60.
    ASSERT_TRUE(result.reading);
    EXPECT_EQ(result.reading->measuredAt, kArrival);

    // Half a line is kept until its end arrives.
    Write("rtl.json", R"({"temperature_C":)", true);
    // Write with true appends; the unterminated text gives no reading, so 2.0 stands.
    EXPECT_DOUBLE_EQ(source.Read(kArrival + 70).reading->celsius, 2.0);
    Write("rtl.json", "3}\n", true);
    result = source.Read(kArrival + 80);
    // The fragment and its end join into one line: {"temperature_C":3}.
    EXPECT_DOUBLE_EQ(result.reading->celsius, 3.0);
    // The joined line has no time, so it takes the arrival of the read that completed it.
    EXPECT_EQ(result.reading->measuredAt, kArrival + 80);
}

// The poller waits on WaitFd; appending must make it readable, and a Read must drain it again.
TEST_F(JsonLinesFile, NewLineWakesThePollerAndIsStampedWhenWritten)
{
    const std::string path = Write("rtl.json", R"({"temperature_C":1})"
                                               "\n");
    JsonLinesSource source(path, {});
    ASSERT_TRUE(source.Read(kArrival).reading);
    // The descriptor is only checked after a first Read.
    ASSERT_GE(source.WaitFd(), 0) << "a growing file is watched";
    // A zero timeout checks the current state without waiting; 2000 ms allows for slow
    // notification.
    const auto readable = [&](int timeoutMs) {
        pollfd watch{source.WaitFd(), POLLIN, 0};
        return ::poll(&watch, 1, timeoutMs) == 1;
    };
    EXPECT_FALSE(readable(0)) << "nothing new, nothing to wake for";

    Write("rtl.json",
          R"({"temperature_C":4.5})"
          "\n",
          true);
    ASSERT_TRUE(readable(2000)) << "the new line did not wake the poller";
    const SourceResult result = source.Read(kArrival + 3);
    ASSERT_TRUE(result.reading) << result.error;
    EXPECT_DOUBLE_EQ(result.reading->celsius, 4.5);
    EXPECT_EQ(result.reading->measuredAt, kArrival + 3);
    // If the watch stayed readable after Read, a poll loop would wake at once forever.
    EXPECT_FALSE(readable(0)) << "a read must leave the watch quiet, or the poller spins";

    // After a rotation the new file is watched in its turn.
    ASSERT_EQ(std::rename(path.c_str(), PathOf("rtl.json.1").c_str()), 0);
    Write("rtl.json", R"({"temperature_C":5})"
                      "\n");
    // This Read notices the new file behind the old name and must move the watch to it; its result
    // is not what is checked.
    source.Read(kArrival + 4);
    EXPECT_FALSE(readable(0));
    Write("rtl.json",
          R"({"temperature_C":6})"
          "\n",
          true);
    ASSERT_TRUE(readable(2000)) << "the rotated-in file is not watched";
    EXPECT_DOUBLE_EQ(source.Read(kArrival + 5).reading->celsius, 6.0);
}

// The padding makes the first file longer than its replacement, so the rewritten file ends before
// the place where the earlier read stopped.
TEST_F(JsonLinesFile, StartsOverWhenTruncatedOrReplaced)
{
    const std::string path = Write("rtl.json", R"({"temperature_C":1, "padding":"xxxxxxxxxxxxxxxxxxxxxxxx"})"
                                               "\n");
    JsonLinesSource source(path, {});
    ASSERT_TRUE(source.Read(kArrival).reading);

    Write("rtl.json", R"({"temperature_C":4})"
                      "\n"); // cut in place and rewritten, shorter
    // The 4.0 shows the source read the shorter file from its start rather than waiting past its
    // end.
    EXPECT_DOUBLE_EQ(source.Read(kArrival + 10).reading->celsius, 4.0);

    const std::string rotated = Write("rtl.json.new", R"({"temperature_C":5})"
                                                      "\n");
    // rename puts a different file behind the same path, which must also be read from its start.
    ASSERT_EQ(std::rename(rotated.c_str(), path.c_str()), 0);
    EXPECT_DOUBLE_EQ(source.Read(kArrival + 20).reading->celsius, 5.0);
}

// A line for another model gives no reading, and the error says why.
TEST_F(JsonLinesFile, FailsUntilAMatchingLineComes)
{
    const std::string path = Write("rtl.json", R"({"model":"other","temperature_C":1})"
                                               "\n");
    JsonLinesSource source(path, {{"model", "mine"}});
    const SourceResult result = source.Read(kArrival);
    EXPECT_FALSE(result.reading);
    EXPECT_NE(result.error.find("no matching reading"), std::string::npos) << result.error;
    // A missing path and a directory both fail CheckReadable with a message.
    EXPECT_NE(JsonLinesSource(PathOf("missing"), {}).CheckReadable(), "");
    EXPECT_NE(JsonLinesSource(m_dir.string(), {}).CheckReadable(), "");
}

// Over 2 MiB of older lines precede the one wanted; the result must still be the final line.
TEST_F(JsonLinesFile, LongLogTakenUpNearItsEndStillGivesItsLatestLine)
{
    std::string log;
    while (log.size() < 2 * 1024 * 1024)
        log += R"({"model":"old","temperature_C":1.0,"time":"2020-01-01 00:00:00"})"
               "\n";
    log += R"({"model":"new","temperature_C":-8.5})"
           "\n";
    const std::string path = Write("rtl.json", log);
    JsonLinesSource source(path, {});
    const SourceResult result = source.Read(kArrival);
    ASSERT_TRUE(result.reading) << result.error;
    EXPECT_DOUBLE_EQ(result.reading->celsius, -8.5);
    // The final line has no time, so it is stamped with the arrival.
    EXPECT_EQ(result.reading->measuredAt, kArrival);
}

// The second line is about 100 KiB.
TEST_F(JsonLinesFile, OverlongLineIsDroppedWhole)
{
    const std::string huge(100 * 1024, 'x');
    const std::string path = Write("rtl.json", R"({"temperature_C":1})"
                                               "\n"
                                               R"({"temperature_C":9,"p":")"
                                                   + huge + "\"}\n");
    JsonLinesSource source(path, {});
    // The oversize line is not read, so the previous line's 1.0 stands.
    EXPECT_DOUBLE_EQ(source.Read(kArrival).reading->celsius, 1.0);
    Write("rtl.json",
          R"({"temperature_C":6})"
          "\n",
          true);
    // The next line reads normally, so nothing of the dropped line's tail was joined to it.
    EXPECT_DOUBLE_EQ(source.Read(kArrival).reading->celsius, 6.0);
}

TEST_F(JsonLinesFile, PipeIsWatchedAndStampedOnArrival)
{
    const std::string path = PathOf("fifo");
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    // O_RDWR opens a FIFO without waiting for the other end, as rtl_433 would have it open.
    const int writer = ::open(path.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    JsonLinesSource source(path, {});
    // Nothing has been written yet, so there is no reading.
    EXPECT_FALSE(source.Read(kArrival).reading);
    EXPECT_GE(source.WaitFd(), 0);
    const std::string line = R"({"temperature_C":-4.5})"
                             "\n";
    ASSERT_EQ(::write(writer, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    const SourceResult result = source.Read(kArrival + 5);
    ASSERT_TRUE(result.reading) << result.error;
    EXPECT_DOUBLE_EQ(result.reading->celsius, -4.5);
    // A line from a pipe carries no time here and is stamped with the arrival of the Read that
    // took it.
    EXPECT_EQ(result.reading->measuredAt, kArrival + 5);
    ::close(writer);
}

TEST(JsonLinesSource, StandardInputThatEndsKeepsNoFalseFreshness)
{
    // json:- reads the server's own standard input; stand a pipe in for it.
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    // The real standard input is saved so it can be restored after the test.
    const int savedStdin = ::dup(STDIN_FILENO);
    ASSERT_GE(savedStdin, 0);
    // Closing ends[0] afterwards leaves STDIN_FILENO as the only read end of the pipe.
    ASSERT_EQ(::dup2(ends[0], STDIN_FILENO), STDIN_FILENO);
    ::close(ends[0]);

    JsonLinesSource source("-", {});
    EXPECT_FALSE(source.Read(kArrival).reading) << "nothing has come yet";
    EXPECT_EQ(source.WaitFd(), STDIN_FILENO);
    const std::string line = R"({"temperature_C":7.5})"
                             "\n";
    ASSERT_EQ(::write(ends[1], line.data(), line.size()), static_cast<ssize_t>(line.size()));
    ::close(ends[1]);
    // Both reads and the descriptor are captured before standard input is restored, so a failing
    // ASSERT below cannot return with the pipe still in place.
    const SourceResult last = source.Read(kArrival + 1);
    const SourceResult after = source.Read(kArrival + 2);
    const int waitAfter = source.WaitFd();

    ::dup2(savedStdin, STDIN_FILENO);
    ::close(savedStdin);
    // Checks come only after the restore.
    ASSERT_TRUE(last.reading) << last.error;
    EXPECT_DOUBLE_EQ(last.reading->celsius, 7.5);
    // Once the writer is gone every read fails, so the poller keeps the last reading with
    // its own time instead of passing it off as fresh; and nothing is watched any more.
    EXPECT_FALSE(after.reading);
    // The source must report that its input ended.
    EXPECT_NE(after.error.find("ended"), std::string::npos) << after.error;
    EXPECT_EQ(waitAfter, -1);
}

// Each kind of drop is told once per source in note; error names the last line meant for this
// source that was dropped.
TEST_F(JsonLinesFile, SaysOnceForEachKindWhyLinesWereDropped)
{
    const std::string path = Write("rtl.json", R"({"time":"soon","temperature_C":1})"
                                               "\n"
                                               R"({"time":"later","temperature_C":2})"
                                               "\n"
                                               "{\"temperature_C\":\n");
    JsonLinesSource source(path, {});
    SourceResult result = source.Read(kArrival);
    EXPECT_FALSE(result.reading);
    // "later" is absent because a bad time was already told for "soon".
    EXPECT_TRUE(result.note.starts_with("dropped a \"time\" that is not understood: soon; dropped a line that is "
                                        "not a flat JSON object: not JSON: syntax error"))
        << result.note;
    EXPECT_TRUE(result.error.starts_with("no matching reading yet; the last line meant for us was dropped: "
                                         "a line that is not a flat JSON object: not JSON"))
        << result.error;

    // A kind already told is not told again; a new kind is, once.
    Write("rtl.json",
          R"({"time":"never","temperature_C":3})"
          "\n",
          true);
    result = source.Read(kArrival);
    EXPECT_EQ(result.note, "");
    // Although not told again, the newest dropped line still shows in error.
    EXPECT_NE(result.error.find("never"), std::string::npos) << result.error;
    Write("rtl.json",
          R"({"temperature_C":"warm"})"
          "\n"
          R"({"temperature_F":70})"
          "\n",
          true);
    result = source.Read(kArrival);
    EXPECT_EQ(result.note, "dropped a \"temperature_C\" that is not a number: warm");
    ASSERT_TRUE(result.reading);
    // 70 °F is (70 - 32) × 5/9 ≈ 21.1 °C, and the earlier "warm" line does not prevent this later
    // reading.
    EXPECT_NEAR(result.reading->celsius, 21.1, 0.1);

    // Lines of other sensors are no fault of the input and say nothing.
    JsonLinesSource picky(path, {{"model", "mine"}});
    // Lines with a bad time but no "model":"mine" belong to other sensors and are not noted; the
    // unparseable line cannot be matched, so its drop is still told.
    EXPECT_EQ(picky.Read(kArrival).note, "dropped a line that is not a flat JSON object: not JSON: syntax error while "
                                         "parsing value - unexpected end of input; expected '[', '{', or a literal");
}
