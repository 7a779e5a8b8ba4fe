#pragma once

#include "LogFont.h"

#include <cstdint>

class QFont;
class QWidget;
struct FontObject;

// The font chooser of the settings dialog: the temperature label's font object is
// preset into Qt's modal font dialog and, when the user confirms, changed in place. The
// record and its rules are shared with the Windows chooser (LogFont.h).
namespace mFontSelect {

// The dialog's preset for a record (face, size, weight, italic, effects).
QFont ToQFont(const LogFont &record);
// The dialog's choice as a record; the character set is the one handed in.
LogFont FromQFont(const QFont &font, std::int32_t charSet);
// Shows the modal font dialog over owner. True when the user confirmed and the font
// object now holds the choice; false when cancelled, leaving every property as it was.
bool SelectFont(FontObject &font, QWidget *owner);

} // namespace mFontSelect
