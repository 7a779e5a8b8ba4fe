// The start-up read of every key and the write of the last reading.
#include "mPublic.h"

#include "FontObject.h"
#include "SaverState.h"
#include "ServerDirectory.h"
#include "SettingsKeys.h"
#include "SettingsStore.h"

#include <cmath>
#include <limits>

namespace mPublic {

namespace {

constexpr double kDefaultTemperature = -34.6;
constexpr std::int32_t DefaultPollSeconds = 90;
constexpr std::int32_t DefaultAgeMessageHalfSeconds = 3;
constexpr std::int32_t DefaultAgeCheckPosition = 4;

} // namespace

// A text that does not convert (only a hand-edited store holds one) gives the default
// value, the value of the default text; it is passed as a value rather than taken from
// the default text, so a default that does not convert back cannot leave the read
// without a value.
LoadedSettings ReadSettings(const SettingsStore &settingsStore, const LocaleInfo &locale, SaverState &state,
                            ServerDirectory &directory, FontObject &font, std::int32_t backgroundDefault)
{
    // One read of the store for all keys, which also makes them one consistent state.
    const SettingsSnapshot store = settingsStore.ReadAll();

    directory.ApplyInetIP(Keys::InetIP.RawText(store));

    // Zero is the old way of saying "not set"; a negative period would poll at every tick.
    const std::int32_t timeout = Keys::TimeOut.Read(store, locale, 0);
    state.PollTimeout = timeout > 0 ? timeout : DefaultPollSeconds;

    state.TempCorrection = Keys::TCorrect.Read(store, locale, 0.0);
    state.ReadingDate = Keys::Date.Read(store, locale, CalendarDate{2012, 12, 7});
    state.ReadingClock = Keys::Time.Read(store, locale, ClockTime{9, 24});
    // The stored reading is raw; without one, the default is chosen so that the corrected
    // value on the screen is the design value.
    const double defaultTemperature = kDefaultTemperature - state.TempCorrection;
    state.ReadingTemperature =
        Keys::Temper.ReadWithDefault(store, locale, LocRealText(defaultTemperature, locale), defaultTemperature);
    state.ReadingTime = DateTime(state.ReadingDate, state.ReadingClock);

    state.DisplayFormat = Keys::TmprFrmt.Read(store, locale, 0);
    state.AgeOnlyWhenStale = Keys::IfNotUpd.Read(store, locale, true);
    state.AgeColor = Keys::TimeColor.Read(store, locale, DefaultAgeColor);

    // Half-seconds; a product that does not fit, or a message time that is not positive,
    // is no usable timer interval.
    const std::int64_t halfSeconds = Keys::TOutTime.Read(store, locale, DefaultAgeMessageHalfSeconds);
    const std::int64_t messageMs = halfSeconds * 500;
    state.AgeMessageMs = messageMs > 0 && messageMs <= std::numeric_limits<std::int32_t>::max()
                             ? static_cast<std::int32_t>(messageMs)
                             : DefaultAgeMessageHalfSeconds * 500;

    const std::int32_t position = Keys::TViewPeriod.Read(store, locale, DefaultAgeCheckPosition);
    state.AgeCheckMs = AgeCheckPeriodMs(position).value_or(*AgeCheckPeriodMs(DefaultAgeCheckPosition));
    state.ShowAge = Keys::ViewDiffTime.Read(store, locale, 1);
    state.MoveEvery = 10;

    LoadedSettings loaded;
    loaded.NumIPText = Keys::NumIP.RawText(store);
    const auto row = Keys::NumIP.Convert(loaded.NumIPText, locale);
    if (row && *row >= 0 && *row < ServerDirectory::kRowCount) {
        state.ProviderIndex = *row;
    } else {
        // Out of the table: as if nothing were stored, so the row is guessed.
        loaded.NumIPText.clear();
        state.ProviderIndex = 0;
    }

    state.TemperatureColor = Keys::SSTCol.Read(store, locale, DefaultTemperatureColor);

    font.Bold = Keys::SSFBold.ReadWithDefault(store, locale, BoolText(font.Bold), font.Bold);
    font.Name = Keys::SSFName.ReadWithDefault(store, locale, font.Name, font.Name);
    font.Italic = Keys::SSFItal.ReadWithDefault(store, locale, BoolText(font.Italic), font.Italic);
    // The default is written with a point because a leading number knows no other separator.
    const double size =
        Keys::SSFSize.ReadWithDefault(store, locale, LocRealText(font.Size, LocaleInfo::C()), font.Size);
    // A font needs a positive, finite size; one that is not so once rounded to the four
    // decimals the font object keeps (0.00001, or 1e305 whose product overflows) keeps
    // the current size.
    const double roundedSize = std::nearbyint(size * 10000.0) / 10000.0;
    if (std::isfinite(roundedSize) && roundedSize > 0.0)
        font.Size = roundedSize;
    font.Charset = Keys::SSFChar.ReadWithDefault(store, locale, IntegerText(font.Charset), font.Charset);

    state.Transparency = Keys::SSTrans.Read(store, locale, 0);
    loaded.BackgroundColor =
        Keys::SSBCol.ReadWithDefault(store, locale, IntegerText(backgroundDefault), backgroundDefault);
    return loaded;
}

bool SaveTemper2Reg(SettingsStore &store, const SaverState &state, const LocaleInfo &locale)
{
    // One write of the three keys, after every reply.
    return store.Write(kSectionSettings,
                       {{std::string(Keys::Date.Key), Keys::Date.Text(state.ReadingDate, locale)},
                        {std::string(Keys::Time.Key), Keys::Time.Text(state.ReadingClock, locale)},
                        {std::string(Keys::Temper.Key), Keys::Temper.Text(state.ReadingTemperature, locale)}});
}

} // namespace mPublic
