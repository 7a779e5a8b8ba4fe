#pragma once

#include <windows.h>

#include <array>
#include <cstdint>

// The colour chooser of the settings dialog, on the system's colour dialog. Colours are
// 0x00BBGGRR values, as COLORREF and the settings store both keep them.
namespace mColorSelect {

inline constexpr int kCustomColorCount = 16;

// Opens ChooseColorW over form, unfolded and on the start colour. Returns the chosen
// colour, or the start colour when the dialog is cancelled or cannot be shown. The
// sixteen custom colours start black and are handed from one dialog to the next for the
// rest of the run; they are never stored.
std::int32_t SelectColor(std::int32_t startColor, HWND form);

// The custom colours as the last dialog left them.
const std::array<COLORREF, kCustomColorCount> &CustomColors();

} // namespace mColorSelect
