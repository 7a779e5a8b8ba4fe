#pragma once

#include "LogFont.h"

#include <windows.h>

struct FontObject;

// The font chooser of the settings dialog, on the system's font dialog: the temperature
// label's font object is preset into ChooseFontW and, when the user confirms, changed in
// place. The record and its rules are shared with the Qt chooser (LogFont.h).
namespace mFontSelect {

LOGFONTW ToLogFontW(const LogFont &record);
// The dialog's choice; the size comes from the dialog's point size, in tenths.
LogFont FromLogFontW(const LOGFONTW &font, int pointSizeTenths);

// Shows the font dialog over owner, with the screen fonts and no effects. True when the
// user confirmed and the font object holds the choice; false when the dialog was
// cancelled or could not be shown, leaving every property as it was.
bool SelectFont(FontObject &font, HWND owner);

} // namespace mFontSelect
