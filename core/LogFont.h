#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

struct FontObject;

// The font record the font chooser is preset from and read back into, and the rules
// that move the temperature label's font object in and out of it. The Qt and the Win32
// choosers share them, so both cut and carry a font the same way.
namespace mFontSelect {

// A face name as the font record holds it: at most 31 characters and an ending NUL.
// A slot holds one UTF-16 unit, as the Windows record does, rather than one byte of a
// single-byte code page, which could not carry every name (Cyrillic ones included).
inline constexpr int kFaceSize = 32;
using FaceBuffer = std::array<char16_t, kFaceSize>;

inline constexpr std::int32_t kWeightBold = 700;
inline constexpr std::int32_t kWeightNormal = 400;

// The font as handed to and taken back from the chooser. Effects are carried through;
// the chooser offers no choice of them.
struct LogFont {
    std::int32_t Height = 0; // negative character height in pixels at the screen's dpi
    std::int32_t Weight = 0; // 700 bold, 400 normal
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    std::int32_t CharSet = 0; // carried through as a number
    std::int32_t PointSizeTenths = 0;
    FaceBuffer FaceName{};
};

// Copies the first min(length, 31) UTF-16 units of the UTF-8 text and puts a NUL behind
// them. A surrogate pair is never split: a character that does not fit whole is left out.
void StrToFaceBytes(std::string_view text, FaceBuffer &face);
// The characters up to the first NUL, or all 32 when there is none, as UTF-8.
std::string FaceBytesToStr(const FaceBuffer &face);

// The negative pixel height of a font of that many points at dpi dots per inch,
// rounded half to even: 120 points at 96 dpi is -160, 8.25 points -11.
std::int32_t HeightAt(double points, int dpi);

// The record for the font object at the screen's dpi; a font with an empty name keeps
// an empty face and no style, which opens the chooser without a preselection.
LogFont ToLogFont(const FontObject &font, int dpi);
// Writes a confirmed choice into the font object: bold only for a weight of exactly
// 700, name through the face buffer, size in tenths of a point.
void ApplyChoice(const LogFont &record, FontObject &font);

} // namespace mFontSelect
