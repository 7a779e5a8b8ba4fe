#pragma once

#include <windows.h>

class ServerDirectory;
class SettingsStore;
struct FontObject;
struct LocaleInfo;
struct SaverState;

// The settings dialog of "/c" and "/c:HWND": modal, centred on owner, or on the screen
// when owner is null. The font chooser edits labelFont in place. True when OK wrote the
// settings (and set ProviderIndex, PollTimeout and TempCorrection in state); false after
// Cancel, or when the window could not be made.
bool ShowOptionsDialog(HWND owner, SaverState &state, FontObject &labelFont, SettingsStore &store,
                       const ServerDirectory &directory, const LocaleInfo &locale);
