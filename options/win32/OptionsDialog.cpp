#include "OptionsDialog.h"

#include "frmOptions.h"

bool ShowOptionsDialog(HWND owner, SaverState &state, FontObject &labelFont, SettingsStore &store,
                       const ServerDirectory &directory, const LocaleInfo &locale)
{
    // A handle from the command line that names no window gives a dialog of its own.
    if (owner && !IsWindow(owner))
        owner = nullptr;
    frmOptions dialog(state, labelFont, store, directory, locale);
    return dialog.Create(owner) && dialog.RunModal();
}
