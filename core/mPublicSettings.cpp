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
constexpr std::int32_t kDefaultPollSeconds = 90;
constexpr std::int32_t kDefaultAgeMessageHalfSeconds = 3;
constexpr std::int32_t kDefaultAgeCheckPosition = 4;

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

    directory.ApplyInetIP(keys::InetIP.RawText(store));

    // Zero is the old way of saying "not set"; a negative period would poll at every tick.
    const std::int32_t timeout = keys::TimeOut.Read(store, locale, 0);
    state.PollTimeout = timeout > 0 ? timeout : kDefaultPollSeconds;

    state.TempCorrection = keys::TCorrect.Read(store, locale, 0.0);
    state.ReadingDate = keys::Date.Read(store, locale, CalendarDate{2012, 12, 7});
    state.ReadingClock = keys::Time.Read(store, locale, ClockTime{9, 24});
    // The stored reading is raw; without one, the default is chosen so that the corrected
    // value on the screen is the design value.
    const double defaultTemperature = kDefaultTemperature - state.TempCorrection;
    state.ReadingTemperature =
        keys::Temper.ReadWithDefault(store, locale, LocRealText(defaultTemperature, locale), defaultTemperature);
    state.ReadingTime = DateTime(state.ReadingDate, state.ReadingClock);

    state.DisplayFormat = keys::TmprFrmt.Read(store, locale, 0);
    state.AgeOnlyWhenStale = keys::IfNotUpd.Read(store, locale, true);
    state.AgeColor = keys::TimeColor.Read(store, locale, kDefaultAgeColor);

    // Half-seconds; a product that does not fit, or a message time that is not positive,
    // is no usable timer interval.
    const std::int64_t halfSeconds = keys::TOutTime.Read(store, locale, kDefaultAgeMessageHalfSeconds);
    const std::int64_t messageMs = halfSeconds * 500;
    state.AgeMessageMs = messageMs > 0 && messageMs <= std::numeric_limits<std::int32_t>::max()
                             ? static_cast<std::int32_t>(messageMs)
                             : kDefaultAgeMessageHalfSeconds * 500;

    const std::int32_t position = keys::TViewPeriod.Read(store, locale, kDefaultAgeCheckPosition);
    state.AgeCheckMs = AgeCheckPeriodMs(position).value_or(*AgeCheckPeriodMs(kDefaultAgeCheckPosition));
    state.ShowAge = keys::ViewDiffTime.Read(store, locale, 1);
    state.MoveEvery = 10;

    LoadedSettings loaded;
    loaded.numIpText = keys::NumIP.RawText(store);
    const auto row = keys::NumIP.Convert(loaded.numIpText, locale);
    if (row && *row >= 0 && *row < ServerDirectory::kRowCount) {
        state.ProviderIndex = *row;
    } else {
        // Out of the table: as if nothing were stored, so the row is guessed.
        loaded.numIpText.clear();
        state.ProviderIndex = 0;
    }

    state.TemperatureColor = keys::SSTCol.Read(store, locale, kDefaultTemperatureColor);

    font.Bold = keys::SSFBold.ReadWithDefault(store, locale, BoolText(font.Bold), font.Bold);
    font.Name = keys::SSFName.ReadWithDefault(store, locale, font.Name, font.Name);
    font.Italic = keys::SSFItal.ReadWithDefault(store, locale, BoolText(font.Italic), font.Italic);
    // The default is written with a point because a leading number knows no other separator.
    const double size =
        keys::SSFSize.ReadWithDefault(store, locale, LocRealText(font.Size, LocaleInfo::C()), font.Size);
    // A font needs a positive, finite size; one that is not so once rounded to the four
    // decimals the font object keeps (0.00001, or 1e305 whose product overflows) keeps
    // the current size.
    const double roundedSize = std::nearbyint(size * 10000.0) / 10000.0;
    if (std::isfinite(roundedSize) && roundedSize > 0.0)
        font.Size = roundedSize;
    font.Charset = keys::SSFChar.ReadWithDefault(store, locale, IntegerText(font.Charset), font.Charset);

    state.Transparency = keys::SSTrans.Read(store, locale, 0);
    loaded.backgroundColor =
        keys::SSBCol.ReadWithDefault(store, locale, IntegerText(backgroundDefault), backgroundDefault);
    return loaded;
}

bool SaveTemper2Reg(SettingsStore &store, const SaverState &state, const LocaleInfo &locale)
{
    // One write of the three keys, after every reply.
    return store.Write(kSectionSettings,
                       {{std::string(keys::Date.Key), keys::Date.Text(state.ReadingDate, locale)},
                        {std::string(keys::Time.Key), keys::Time.Text(state.ReadingClock, locale)},
                        {std::string(keys::Temper.Key), keys::Temper.Text(state.ReadingTemperature, locale)}});
}

} // namespace mPublic
