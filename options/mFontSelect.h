#pragma once

#include <QChar>
#include <QString>

#include <array>
#include <cstdint>

class QFont;
class QWidget;
struct FontObject;

// The font chooser of the settings dialog: the temperature label's font object is
// preset into a modal font dialog and, when the user confirms, changed in place.
namespace mFontSelect {

// A face name as the font record holds it: at most 31 characters and an ending NUL.
// Linux face names are Unicode, so a slot holds one UTF-16 unit rather than one byte of
// a single-byte code page, which could not carry every name (Cyrillic ones included).
inline constexpr int FaceSize = 32;
using FaceBuffer = std::array<QChar, FaceSize>;

// The font as handed to and taken back from the dialog. Effects are carried through;
// the dialog offers no choice of them.
struct LogFont {
    std::int32_t Weight = 0; // 700 bold, 400 normal
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    std::int32_t CharSet = 0; // carried through as a number; Linux fonts have none
    std::int32_t PointSizeTenths = 0;
    FaceBuffer FaceName{};
};

// Copies the first min(length, 31) characters and puts a NUL behind them. A surrogate
// pair is never split: a character that does not fit whole is left out.
void StrToFaceBytes(const QString &text, FaceBuffer &face);
// The characters up to the first NUL, or all 32 when there is none.
QString FaceBytesToStr(const FaceBuffer &face);

// The record for the font object; a font with an empty name gives an empty face, which
// opens the dialog without a preselection.
LogFont ToLogFont(const FontObject &font);
// The dialog's preset for a record (face, size, weight, italic, effects).
QFont ToQFont(const LogFont &record);
// The dialog's choice as a record; the character set is the one handed in.
LogFont FromQFont(const QFont &font, std::int32_t charSet);
// Writes a confirmed choice into the font object: bold only for a weight of exactly
// 700, name through the face buffer, size in tenths of a point.
void ApplyChoice(const LogFont &record, FontObject &font);

// Shows the modal font dialog over owner. True when the user confirmed and the font
// object now holds the choice; false when cancelled, leaving every property as it was.
bool SelectFont(FontObject &font, QWidget *owner);

} // namespace mFontSelect
