#pragma once

#include <array>
#include <cstdint>

class QColor;
class QWidget;

// The colour chooser of the settings dialog. Colours are 0x00BBGGRR values: red in the
// low byte, blue in the third, as the settings store keeps them.
namespace mColorSelect {

inline constexpr int kCustomColorCount = 16;

// Opens a modal colour dialog on the start colour with its custom-colour part shown.
// Returns the chosen colour, or the start colour when the dialog is cancelled.
// The program's sixteen custom colours start black on the first call and are handed
// from one dialog to the next for the rest of the run; they are never stored.
std::int32_t SelectColor(std::int32_t startColor, QWidget *form);

// The custom colours as the last dialog left them (all black before the first call).
std::array<std::int32_t, kCustomColorCount> CustomColors();

QColor ToQColor(std::int32_t bgr);
std::int32_t FromQColor(const QColor &color);

} // namespace mColorSelect
