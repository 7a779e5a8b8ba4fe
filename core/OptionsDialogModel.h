#pragma once

#include "LocaleInfo.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class ServerDirectory;
class SettingsStore;
struct FontObject;
struct SaverState;

// The settings dialog without its window: what every control holds, the texts its
// value boxes show, which control enables which, and what OK writes. A window (Qt or
// Win32) shows these values, hands the user's changes back and asks for the texts; it
// keeps nothing of its own but widgets.
//
// It is loaded from SaverState, the temperature label's font object (edited in place by
// the font chooser, so a change reaches the label even when the dialog is cancelled) and
// the two keys the saver's state does not carry, "SSTrans" and "SSBCol". Values outside
// the controls' ranges come only from a hand-edited store; they are brought to the
// nearest value a control can show. Numbers are shown and parsed in the given locale.
// Cancel is the model left alone: nothing is written and SaverState keeps its values.
class OptionsDialogModel {
public:
    // The five bars. Each has a value box, or for Trans the caption, that shows its value.
    enum class Bar { TimeOpros, T, MsgPeriod, MsgTOut, Trans };
    // A bar's positions run from top (the up arrow's end) to bottom, in steps of one.
    struct BarRange {
        int top;
        int bottom;
        int pageStep;
    };
    // The three colour boxes, colours 0x00BBGGRR.
    enum class Box { FontColor, BackColor, MsgColor };

    static constexpr int kFormatCount = 10;
    // The height given to the format list, box and dropped list together, in pixels at
    // 96 dpi: tall enough for all ten entries.
    static constexpr int kFormatListHeight = 200;

    OptionsDialogModel(SaverState &state, FontObject &labelFont, SettingsStore &store, const ServerDirectory &directory,
                       LocaleInfo locale);

    static BarRange Range(Bar bar);
    int Position(Bar bar) const;
    // The bar was moved to position (clamped into its range). Returns the position the bar
    // is to take: the one given, except that the polling bar falls back from its three
    // shortest periods to half a minute unless a modifier key is held.
    int Move(Bar bar, int position);
    // What the bar's value box shows: «1.5» minutes or «10s», «-0.3», «4», «1.5», and
    // « Прозрачность 25% » for the transparency caption.
    std::string Text(Bar bar) const;

    // Shift, Ctrl or Alt is down: the polling bar may reach 5, 10 and 15 seconds.
    void SetModifierHeld(bool held) { m_modifierHeld = held; }
    bool ModifierHeld() const { return m_modifierHeld; }

    const std::vector<std::string> &ProviderNames() const { return m_providerNames; }
    int ProviderIndex() const { return m_providerIndex; }
    void SetProviderIndex(int index);

    // The last reading with the loaded correction in each of the ten formats.
    const std::array<std::string, kFormatCount> &FormatSamples() const { return m_formatSamples; }
    int FormatIndex() const { return m_formatIndex; }
    void SetFormatIndex(int index);

    // The age message check box. While it is clear, the message frame with everything in
    // it, the two value boxes and the message colour box are disabled; their values stay
    // and are still written at OK.
    bool ShowAge() const { return m_showAge; }
    void SetShowAge(bool show) { m_showAge = show; }
    bool MessageControlsEnabled() const { return m_showAge; }

    bool AgeOnlyWhenStale() const { return m_ageOnlyWhenStale; }
    void SetAgeOnlyWhenStale(bool onlyWhenStale) { m_ageOnlyWhenStale = onlyWhenStale; }

    std::int32_t Color(Box box) const { return m_colors[static_cast<std::size_t>(box)]; }
    void SetColor(Box box, std::int32_t color) { m_colors[static_cast<std::size_t>(box)] = color; }

    // The temperature label's font object, for the font chooser.
    FontObject &Font() const { return m_font; }

    // The polling period and correction that OK stores.
    std::int32_t PollSeconds() const;
    double Correction() const;

    // What OK writes: all seventeen keys, changed or not, in their fixed order.
    struct KeyText {
        std::string_view section;
        std::string_view key;
        std::string text;
    };
    std::vector<KeyText> KeyTexts() const;

    // A write the store refused, and the message the dialog shows for it.
    struct SaveFailure {
        std::string key;
        std::string error;
        std::string Message() const;
    };
    // OK: writes the keys one by one in their order, then sets ProviderIndex,
    // PollTimeout and TempCorrection in SaverState. On a refused write it stops there and
    // leaves SaverState as it was, so the dialog can stay open and OK be tried again.
    std::optional<SaveFailure> Save();

private:
    int &PositionOf(Bar bar) { return m_positions[static_cast<std::size_t>(bar)]; }

    SaverState &m_state;
    FontObject &m_font;
    SettingsStore &m_store;
    LocaleInfo m_locale;
    bool m_modifierHeld = false;

    std::vector<std::string> m_providerNames;
    int m_providerIndex = 0;
    std::array<std::string, kFormatCount> m_formatSamples;
    int m_formatIndex = 0;
    std::array<int, 5> m_positions{};
    bool m_showAge = true;
    bool m_ageOnlyWhenStale = true;
    std::array<std::int32_t, 3> m_colors{};
};
