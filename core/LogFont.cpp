/*
 * Converts the settings' FontObject to and from a font record whose face name is a fixed buffer of
 * UTF-16 units ending in a 0 unit, whose height is in device pixels at a given dpi, and whose size
 * is in tenths of a point. Names go from UTF-8 to UTF-16 on the way in and come back with
 * surrogate pairs rejoined. ApplyChoice writes every FontObject field from the record, while
 * ToLogFont leaves the style fields at the record's defaults when the name is empty.
 */
#include "LogFont.h"

#include "FontObject.h"
#include "Utf8Text.h"

#include <cmath>

namespace mFontSelect {

namespace {

std::u16string ToUtf16(std::string_view text)
{
    std::u16string units;
    while (!text.empty()) {
        std::size_t length = 0;
        const char32_t c = utf8text::Decode(text, length);
        text.remove_prefix(length);
        // Code points above the 16-bit range become a surrogate pair: for example, U+1F600 gives
        // 0xF600 after the subtraction, which yields 0xD83D and 0xDE00.
        if (c >= 0x10000) {
            units.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            units.push_back(static_cast<char16_t>(c));
        }
    }
    return units;
}

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

} // namespace

void StrToFaceBytes(std::string_view text, FaceBuffer &face)
{
    const std::u16string units = ToUtf16(text);
    std::size_t n = std::min<std::size_t>(units.size(), kFaceSize - 1);
    // When truncation would keep the first half of a pair without its second, that half is dropped
    // as well.
    if (n > 0 && n < units.size() && IsHighSurrogate(units[n - 1]))
        --n;
    for (std::size_t i = 0; i < n; ++i)
        face[i] = units[i];
    // At most kFaceSize - 1 units are copied, so the terminating 0 always fits.
    face[n] = 0;
}

std::string FaceBytesToStr(const FaceBuffer &face)
{
    std::string text;
    for (std::size_t i = 0; i < face.size() && face[i] != 0; ++i) {
        char32_t c = face[i];
        if (IsHighSurrogate(face[i]) && i + 1 < face.size() && IsLowSurrogate(face[i + 1])) {
            c = 0x10000 + ((c - 0xD800) << 10) + (face[i + 1] - 0xDC00);
            ++i;
        } else if (IsHighSurrogate(face[i]) || IsLowSurrogate(face[i])) {
            c = 0xFFFD; // half a pair, from a record filled by someone else
        }
        utf8text::Append(text, c);
    }
    return text;
}

std::int32_t HeightAt(double points, int dpi)
{
    // The height is negative and in pixels; 120 points at 96 dpi gives 160, which is stored as
    // -160.
    return -static_cast<std::int32_t>(std::nearbyint(points * dpi / 72.0));
}

LogFont ToLogFont(const FontObject &font, int dpi)
{
    LogFont record;
    // The character set goes through even without a face: a chooser that has no notion of
    // it must not reset it.
    record.CharSet = font.Charset;
    if (!font.Name.empty()) {
        record.Italic = font.Italic;
        record.Underline = font.Underline;
        record.StrikeOut = font.Strikethrough;
        StrToFaceBytes(font.Name, record.FaceName);
        record.Weight = font.Bold ? kWeightBold : kWeightNormal;
    }
    record.Height = HeightAt(font.Size, dpi);
    // The size keeps one decimal here, so 12.34 points is stored as 123 and comes back from
    // ApplyChoice as 12.3.
    record.PointSizeTenths = static_cast<std::int32_t>(std::nearbyint(10.0 * font.Size));
    return record;
}

void ApplyChoice(const LogFont &record, FontObject &font)
{
    // Only the exact bold weight reads as bold; any other weight a chooser returns clears it.
    font.Bold = record.Weight == kWeightBold;
    font.Charset = record.CharSet;
    font.Italic = record.Italic;
    font.Name = FaceBytesToStr(record.FaceName);
    font.Size = record.PointSizeTenths / 10.0;
    font.Strikethrough = record.StrikeOut;
    font.Underline = record.Underline;
}

} // namespace mFontSelect
