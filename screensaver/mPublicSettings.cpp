// The start-up read of every key and the write of the last reading.
#include "mPublic.h"

#include "FontObject.h"
#include "SaverState.h"
#include "ServerDirectory.h"
#include "SettingsStore.h"

#include <cmath>
#include <limits>
#include <type_traits>

namespace mPublic {

namespace {

constexpr double DefaultTemperature = -34.6;
constexpr std::int32_t DefaultPollSeconds = 90;
constexpr std::int32_t DefaultAgeMessageHalfSeconds = 3;
constexpr std::int32_t DefaultAgeCheckPosition = 4;

// Reads one key and converts it. A text that does not convert (only a hand-edited store
// holds one) gives the default value, the value of the default text; it is passed as a
// value rather than taken from the default text, so a default that does not convert
// back cannot leave the read without a value.
template <typename Convert,
          typename Value = typename std::invoke_result_t<Convert, const QString &>::value_type>
Value ReadKey(const SettingsSnapshot &store, const QString &section, const QString &key,
              const QString &defaultText, Convert convert, std::type_identity_t<Value> defaultValue)
{
    return convert(store.Read(section, key, defaultText)).value_or(defaultValue);
}

} // namespace

LoadedSettings ReadSettings(const SettingsStore &settingsStore, const QLocale &locale, SaverState &state,
                            ServerDirectory &directory, FontObject &font,
                            std::int32_t backgroundDefault)
{
    // One open of the file for all keys, which also makes them one consistent state.
    const SettingsSnapshot store = settingsStore.ReadAll();
    const QString &S = SectionSettings;
    const QString &V = SectionSSaver;
    const auto locInt16 = [&](const QString &t) { return LocInt16(t, locale); };
    const auto locInt32 = [&](const QString &t) { return LocInt32(t, locale); };
    const auto locReal = [&](const QString &t) { return LocReal(t, locale); };
    const auto toBool = [&](const QString &t) { return ToBool(t, locale); };

    directory.ApplyInetIP(store.Read(S, QStringLiteral("InetIP"), QString()));

    // Zero is the old way of saying "not set"; a negative period would poll at every tick.
    const std::int32_t timeout = ReadKey(store, S, QStringLiteral("TimeOut"), QString(), LeadInt32, 0);
    state.PollTimeout = timeout > 0 ? timeout : DefaultPollSeconds;

    state.TempCorrection = ReadKey(store, S, QStringLiteral("TCorrect"), QStringLiteral("0"), locReal, 0.0);
    state.ReadingDate = ReadKey(store, S, QStringLiteral("Date"), QStringLiteral("07.12.2012"),
                                [&](const QString &t) { return ToDate(t, locale); }, QDate(2012, 12, 7));
    state.ReadingClock = ReadKey(store, S, QStringLiteral("Time"), QStringLiteral("09:24:00"),
                                 [&](const QString &t) { return ToTime(t, locale); }, QTime(9, 24));
    // The stored reading is raw; without one, the default is chosen so that the corrected
    // value on the screen is the design value.
    const double defaultTemperature = DefaultTemperature - state.TempCorrection;
    state.ReadingTemperature = ReadKey(store, S, QStringLiteral("Temper"),
                                       LocRealText(defaultTemperature, locale), locReal, defaultTemperature);
    state.ReadingTime = QDateTime(state.ReadingDate, state.ReadingClock);

    state.DisplayFormat = ReadKey(store, V, QStringLiteral("TmprFrmt"), QStringLiteral("0"), LeadInt16, 0);
    state.AgeOnlyWhenStale = ReadKey(store, V, QStringLiteral("IfNotUpd"), QStringLiteral("True"), toBool, true);
    state.AgeColor = ReadKey(store, V, QStringLiteral("TimeColor"), QStringLiteral("255"), locInt32, 255);

    // Half-seconds; a product that does not fit, or a message time that is not positive,
    // is no usable timer interval.
    const std::int64_t halfSeconds = ReadKey(store, V, QStringLiteral("TOutTime"), QStringLiteral("3"), locInt32,
                                               DefaultAgeMessageHalfSeconds);
    const std::int64_t messageMs = halfSeconds * 500;
    state.AgeMessageMs = messageMs > 0 && messageMs <= std::numeric_limits<std::int32_t>::max()
        ? static_cast<std::int32_t>(messageMs)
        : DefaultAgeMessageHalfSeconds * 500;

    const std::int32_t position = ReadKey(store, V, QStringLiteral("TViewPeriod"), QStringLiteral("4"), locInt32,
                                           DefaultAgeCheckPosition);
    state.AgeCheckMs = AgeCheckPeriodMs(position).value_or(*AgeCheckPeriodMs(DefaultAgeCheckPosition));
    state.ShowAge = ReadKey(store, V, QStringLiteral("ViewDiffTime"), QStringLiteral("1"), locInt16, 1);
    state.MoveEvery = 10;

    LoadedSettings loaded;
    loaded.NumIPText = store.Read(S, QStringLiteral("NumIP"), QString());
    const auto row = LeadInt16(loaded.NumIPText);
    if (row && *row >= 0 && *row < ServerDirectory::RowCount) {
        state.ProviderIndex = *row;
    } else {
        // Out of the table: as if nothing were stored, so the row is guessed.
        loaded.NumIPText.clear();
        state.ProviderIndex = 0;
    }

    state.TemperatureColor = ReadKey(store, V, QStringLiteral("SSTCol"), QStringLiteral("65280"), locInt32, 65280);

    font.Bold = ReadKey(store, V, QStringLiteral("SSFBold"), BoolText(font.Bold), toBool, font.Bold);
    font.Name = store.Read(V, QStringLiteral("SSFName"), font.Name);
    font.Italic = ReadKey(store, V, QStringLiteral("SSFItal"), BoolText(font.Italic), toBool, font.Italic);
    // The default is written with a point because a leading number knows no other separator.
    const double size = ReadKey(store, V, QStringLiteral("SSFSize"), LocRealText(font.Size, QLocale::c()),
                                LeadReal, font.Size);
    // A font needs a positive, finite size; one that is not so once rounded to the four
    // decimals the font object keeps (0.00001, or 1e305 whose product overflows) keeps
    // the current size.
    const double roundedSize = std::nearbyint(size * 10000.0) / 10000.0;
    if (std::isfinite(roundedSize) && roundedSize > 0.0)
        font.Size = roundedSize;
    font.Charset = ReadKey(store, V, QStringLiteral("SSFChar"), QString::number(font.Charset),
                           [](const QString &t) {
                               const auto v = LeadReal(t);
                               return v ? RoundToInt32(*v) : std::nullopt;
                           },
                           font.Charset);

    state.Transparency = ReadKey(store, V, QStringLiteral("SSTrans"), QStringLiteral("0"), locInt16, 0);
    loaded.BackgroundColor = ReadKey(store, V, QStringLiteral("SSBCol"),
                                     QString::number(backgroundDefault), locInt32, backgroundDefault);
    return loaded;
}

bool SaveTemper2Reg(SettingsStore &store, const SaverState &state, const QLocale &locale)
{
    // One open and one flush of the file for the three keys, after every reply.
    return store.Write(SectionSettings, {{QStringLiteral("Date"), DateText(state.ReadingDate)},
                                         {QStringLiteral("Time"), ClockText(state.ReadingClock)},
                                         {QStringLiteral("Temper"), LocRealText(state.ReadingTemperature, locale)}});
}

} // namespace mPublic
