#pragma once

// Host-name look-ups on Windows: WSAAsyncGetHostByName, completed through the layer's
// window (Win32Readiness.h), each completion handed on as a record to the poster the
// look-up was started with. UI thread only.

#include <windows.h>

#include <cstdint>

namespace socklayer::win32 {

// A look-up completion reached the layer's window.
void OnLookupNotice(WPARAM wParam, LPARAM lParam);

// True when a record of this stamp is a look-up completion.
bool IsLookupStamp(uint64_t stamp);
// Claims the completion of the look-up the stamp names: false when the look-up was
// cancelled or its completion claimed already.
bool ClaimLookup(uint64_t stamp);

// Cancels every look-up under way, without waiting for it.
void CancelAllLookups();

} // namespace socklayer::win32
