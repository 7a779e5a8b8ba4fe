#include "OptionsDialogModel.h"

#include "FontObject.h"
#include "OptionsDialogTexts.h"
#include "SaverState.h"
#include "ServerDirectory.h"
#include "SettingsKeys.h"
#include "SettingsStore.h"
#include "mPublic.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

using Bar = OptionsDialogModel::Bar;

// Seconds between data-age checks for the positions 1..6 of the frequency bar.
constexpr std::array<int, 6> kAgeIntervals = {3, 5, 10, 15, 30, 60};
// How often a minute that gives the message, for the same positions.
constexpr std::array<int, 6> kTimesAMinute = {20, 12, 6, 4, 2, 1};

// The polling bar's positions are step - 64.
constexpr int kPollStepOffset = 64;
// Step 4, half a minute: where the short periods fall back to without a modifier.
constexpr int kHalfMinutePosition = 4 - kPollStepOffset;

int RoundEven(double value) { return static_cast<int>(std::nearbyint(value)); }

// Steps 1..3 are 5, 10 and 15 seconds, steps 4..63 half-minutes from 0.5 to 30 minutes.
int PollStepFromSeconds(int seconds)
{
    const int clamped = std::clamp(seconds, 5, 1800);
    const int step = clamped < 30 ? RoundEven(clamped / 5.0) : RoundEven(clamped / 30.0 + 3.0);
    return std::clamp(step, 1, 63);
}

int SecondsFromPollStep(int step) { return step < 4 ? 5 * step : 30 * step - 90; }

// The frequency position whose interval is nearest to the stored one; the stored
// interval is always one of the six unless the store was edited by hand.
int AgePositionFromMs(int ms)
{
    const int seconds = RoundEven(ms / 1000.0);
    std::size_t best = 0;
    for (std::size_t i = 1; i < kAgeIntervals.size(); ++i) {
        if (std::abs(kAgeIntervals[i] - seconds) < std::abs(kAgeIntervals[best] - seconds))
            best = i;
    }
    return static_cast<int>(best) + 1;
}

int Clamped(Bar bar, int position)
{
    const OptionsDialogModel::BarRange range = OptionsDialogModel::Range(bar);
    return std::clamp(position, std::min(range.top, range.bottom), std::max(range.top, range.bottom));
}

} // namespace

OptionsDialogModel::OptionsDialogModel(SaverState &state, FontObject &labelFont, SettingsStore &store,
                                       const ServerDirectory &directory, LocaleInfo locale)
    : m_state(state), m_font(labelFont), m_store(store), m_locale(std::move(locale)),
      m_providerNames(directory.DisplayNames())
{
    SetProviderIndex(m_state.ProviderIndex);

    // The samples use the correction loaded at start, not the one being edited.
    const double sample = m_state.ReadingTemperature + m_state.TempCorrection;
    for (std::size_t code = 0; code < m_formatSamples.size(); ++code)
        m_formatSamples[code] = mPublic::FormatTemperature(sample, static_cast<std::int16_t>(code));
    SetFormatIndex(m_state.DisplayFormat);

    // Set as with a modifier held, so that a stored 5, 10 or 15 s opens as it is instead
    // of being lifted to half a minute.
    PositionOf(Bar::TimeOpros) = PollStepFromSeconds(m_state.PollTimeout) - kPollStepOffset;
    // Clamped before the conversion: a huge hand-edited number has no integer position.
    const double correction = std::clamp(m_state.TempCorrection, -10.0, 10.0);
    Move(Bar::T, RoundEven(correction * -10.0 - 101.0));
    Move(Bar::MsgPeriod, AgePositionFromMs(m_state.AgeCheckMs));
    Move(Bar::MsgTOut, RoundEven(m_state.AgeMessageMs / -500.0));

    SetColor(Box::FontColor, m_state.TemperatureColor);
    SetColor(Box::MsgColor, m_state.AgeColor);
    // The saver runs the age check only for 1, so only 1 shows as checked.
    m_showAge = m_state.ShowAge == 1;
    m_ageOnlyWhenStale = m_state.AgeOnlyWhenStale;

    // The two keys the saver's state does not carry, read as the saver reads them.
    const SettingsSnapshot stored = m_store.ReadAll();
    Move(Bar::Trans, mPublic::keys::SSTrans.Read(stored, m_locale, 0));
    SetColor(Box::BackColor, mPublic::keys::SSBCol.Read(stored, m_locale, 0));
}

OptionsDialogModel::BarRange OptionsDialogModel::Range(Bar bar)
{
    switch (bar) {
    case Bar::TimeOpros: return {-1, -63, 5};
    case Bar::T: return {-201, -1, 5};
    case Bar::MsgPeriod: return {1, 6, 2};
    case Bar::MsgTOut: return {-6, -1, 2};
    case Bar::Trans: return {0, 50, 10};
    }
    return {0, 0, 1};
}

int OptionsDialogModel::Position(Bar bar) const { return m_positions[static_cast<std::size_t>(bar)]; }

int OptionsDialogModel::Move(Bar bar, int position)
{
    int taken = Clamped(bar, position);
    if (bar == Bar::TimeOpros && !m_modifierHeld && taken + kPollStepOffset <= 3)
        taken = kHalfMinutePosition;
    PositionOf(bar) = taken;
    return taken;
}

std::string OptionsDialogModel::Text(Bar bar) const
{
    const int position = Position(bar);
    switch (bar) {
    case Bar::TimeOpros: {
        const int step = position + kPollStepOffset;
        if (step <= 3)
            return mPublic::IntegerText(5 * step) + "s";
        return mPublic::LocRealText(step / 2.0 - 1.5, m_locale);
    }
    case Bar::T: return mPublic::LocRealText(-0.1 * (position + 101), m_locale);
    case Bar::MsgPeriod: return mPublic::IntegerText(kTimesAMinute[static_cast<std::size_t>(position - 1)]);
    case Bar::MsgTOut: {
        // Exactly one decimal, in the locale's separator: 3,0 2,5 ... 0,5.
        const int halves = -position;
        return mPublic::IntegerText(halves / 2) + m_locale.DecimalPoint + (halves % 2 ? "5" : "0");
    }
    case Bar::Trans:
        return " " + std::string(optionsdialogtexts::kTransStem) + " " + mPublic::IntegerText(position) + "% ";
    }
    return {};
}

void OptionsDialogModel::SetProviderIndex(int index)
{
    m_providerIndex = std::clamp(index, 0, std::max(0, static_cast<int>(m_providerNames.size()) - 1));
}

void OptionsDialogModel::SetFormatIndex(int index) { m_formatIndex = std::clamp(index, 0, kFormatCount - 1); }

std::int32_t OptionsDialogModel::PollSeconds() const
{
    return SecondsFromPollStep(Position(Bar::TimeOpros) + kPollStepOffset);
}

// Taken from the text shown, so the store holds what the user saw.
double OptionsDialogModel::Correction() const { return mPublic::LocReal(Text(Bar::T), m_locale).value_or(0.0); }

std::vector<OptionsDialogModel::KeyText> OptionsDialogModel::KeyTexts() const
{
    namespace keys = mPublic::keys;
    const auto text = [this](const auto &key, const auto &value) {
        return KeyText{key.Section, key.Key, key.Text(value, m_locale)};
    };
    const auto int16 = [](int value) { return static_cast<std::int16_t>(value); };
    return {
        text(keys::NumIP, int16(m_providerIndex)),
        text(keys::TimeOut, PollSeconds()),
        text(keys::TCorrect, Correction()),
        text(keys::SSTCol, Color(Box::FontColor)),
        text(keys::SSFBold, m_font.Bold),
        text(keys::SSFName, m_font.Name),
        text(keys::SSFItal, m_font.Italic),
        text(keys::SSFSize, m_font.Size),
        text(keys::SSFChar, m_font.Charset),
        text(keys::TimeColor, Color(Box::MsgColor)),
        text(keys::TViewPeriod, Position(Bar::MsgPeriod)),
        text(keys::TOutTime, -Position(Bar::MsgTOut)),
        text(keys::ViewDiffTime, int16(m_showAge ? 1 : 0)),
        text(keys::IfNotUpd, m_ageOnlyWhenStale),
        text(keys::TmprFrmt, int16(m_formatIndex)),
        text(keys::SSTrans, int16(Position(Bar::Trans))),
        text(keys::SSBCol, Color(Box::BackColor)),
    };
}

std::string OptionsDialogModel::SaveFailure::Message() const
{
    return "Не удалось записать настройки (" + key + ").\n" + error;
}

std::optional<OptionsDialogModel::SaveFailure> OptionsDialogModel::Save()
{
    for (const KeyText &write : KeyTexts()) {
        if (!m_store.Write(write.section, write.key, write.text))
            return SaveFailure{std::string(write.key), m_store.LastError()};
    }
    m_state.ProviderIndex = static_cast<std::int16_t>(m_providerIndex);
    m_state.PollTimeout = PollSeconds();
    m_state.TempCorrection = Correction();
    return std::nullopt;
}
