// Run: bench/run.sh bench_core_formats
#include "FontObject.h"
#include "SaverState.h"
#include "ServerDirectory.h"
#include "CoreQt.h"
#include "IniSettingsStore.h"
#include "SettingsKeys.h"
#include "ReadingProtocol.h"
#include "mPublic.h"

#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Eight inputs mixing signs, zero, a value just below zero and one with more decimals than are
// shown; the loops cycle through them rather than timing a single value.
const double kValues[] = {-34.6, 2.25, 0.0, -0.04, 17.35, 99.95, -12.5, 3.14159};

void FormatTemperature(benchmark::State &state)
{
    std::size_t i = 0;
    for (auto _ : state) {
        // i++ modulo the array size walks the eight values in turn, and DoNotOptimize keeps the
        // otherwise unused result from being optimised away.
        benchmark::DoNotOptimize(mPublic::FormatTemperature(kValues[i++ % std::size(kValues)], 4));
    }
}
BENCHMARK(FormatTemperature);

// Baseline: the locale's own fixed-point text, without the sign section, the 15-digit
// rounding or the suffix.
void QLocaleFixedPoint(benchmark::State &state)
{
    // A fixed locale keeps this baseline independent of the machine's own locale settings.
    const QLocale locale(QLocale::Russian);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(locale.toString(kValues[i++ % std::size(kValues)], 'f', 1));
    }
}
BENCHMARK(QLocaleFixedPoint);

// A date, a time and a temperature separated by single blanks, parsed by both reply benchmarks.
const QByteArray Reply("07.12.2012 09:24:00 -34.6");

void ParseReply(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(
            readingprotocol::ParseReply(std::string_view(Reply.constData(), static_cast<std::size_t>(Reply.size()))));
}
BENCHMARK(ParseReply);

// Baseline: split at the blanks and convert each field with the plain Qt calls.
void QtSplitAndConvert(benchmark::State &state)
{
    for (auto _ : state) {
        // The split gives exactly three fields for this reply, which at(0) to at(2) rely on.
        const QList<QByteArray> fields = Reply.split(' ');
        benchmark::DoNotOptimize(QDate::fromString(QString::fromLatin1(fields.at(0)), QStringLiteral("dd.MM.yyyy")));
        benchmark::DoNotOptimize(QTime::fromString(QString::fromLatin1(fields.at(1)), QStringLiteral("HH:mm:ss")));
        benchmark::DoNotOptimize(fields.at(2).toDouble());
    }
}
BENCHMARK(QtSplitAndConvert);

// A scratch Temper.ini that lives as long as the object; dir is declared before path, so path is
// built from a directory that already exists.
struct SettingsFile {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("Temper.ini"));
    SettingsFile()
    {
        // Only four keys are written, so most of the 21 keys read below are absent from the file.
        IniSettingsStore store(path);
        store.Write(mPublic::kSectionSettings, "TimeOut", "45");
        store.Write(mPublic::kSectionSettings, "Temper", "-2.5");
        store.Write(mPublic::kSectionSSaver, "SSFName", "PT Sans");
        store.Write(mPublic::kSectionSSaver, "SSTCol", "65280");
    }
};

// The start-up read: every key through the store, one lookup each.
void ReadAllSettings(benchmark::State &state)
{
    // The file is written once, before the timed loop, so only the reads are measured.
    const SettingsFile file;
    const IniSettingsStore store(file.path);
    const LocaleInfo locale = coreqt::ToLocaleInfo(QLocale::c());
    for (auto _ : state) {
        // Fresh objects on each pass, so every iteration fills empty state.
        SaverState saver;
        ServerDirectory directory;
        FontObject font;
        benchmark::DoNotOptimize(mPublic::ReadSettings(store, locale, saver, directory, font, 0));
    }
}
BENCHMARK(ReadAllSettings);

// Baseline: one QSettings object reading the same 21 keys as plain strings.
void OneQSettingsReadsTwentyOneKeys(benchmark::State &state)
{
    const SettingsFile file;
    static const char *const kKeys[] = {
        "Settings/InetIP",    "Settings/TimeOut",    "Settings/TCorrect", "Settings/Date",    "Settings/Time",
        "Settings/Temper",    "SSaver/TmprFrmt",     "SSaver/IfNotUpd",   "SSaver/TimeColor", "SSaver/TOutTime",
        "SSaver/TViewPeriod", "SSaver/ViewDiffTime", "Settings/NumIP",    "SSaver/SSTCol",    "SSaver/SSFBold",
        "SSaver/SSFName",     "SSaver/SSFItal",      "SSaver/SSFSize",    "SSaver/SSFChar",   "SSaver/SSTrans",
        "SSaver/SSBCol"};
    for (auto _ : state) {
        // A new QSettings on each pass, so opening and parsing the file is timed along with the
        // lookups.
        const QSettings settings(file.path, QSettings::IniFormat);
        for (const char *key : kKeys)
            benchmark::DoNotOptimize(settings.value(QLatin1String(key)).toString());
    }
}
BENCHMARK(OneQSettingsReadsTwentyOneKeys);

} // namespace

// Supplies main, which parses the benchmark flags and runs every registered benchmark.
BENCHMARK_MAIN();
