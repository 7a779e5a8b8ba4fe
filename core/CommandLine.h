#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// How the saver was started. Two families of hosts start it: the Windows-style switches
// it has always taken ("/s", "/p N", "/c"), and the xscreensaver conventions that the
// Linux hosts use (-root, -window-id ID, $XSCREENSAVER_WINDOW). The same rules serve the
// Qt and the Win32 programs, so texts are UTF-8 and numbers plain.
namespace commandline {

enum class RunMode {
    FullScreen, // the saver's own full-screen window
    Preview,    // drawn inside a window someone else owns
    Settings,   // the settings dialog, then the end
};

// The two words users try next to a manual page: a text to print instead of a run.
enum class InfoRequest {
    None,
    Help,    // --help
    Version, // --version
};

struct Options {
    // Not None: print the text asked for and end, before anything needs a display; the
    // other members then keep their defaults.
    InfoRequest info = InfoRequest::None;
    RunMode mode = RunMode::FullScreen;
    // The number written after the first three characters of the argument text,
    // taken whatever the switch is ("/c:1234" gives 1234 too; on Windows it names the
    // dialog's owner).
    std::int32_t previewParent = 0;
    // Started by a Linux screen-saver host; it behaves like a preview.
    bool hostRun = false;
    // -root without $XSCREENSAVER_WINDOW: draw on the screen's root window.
    bool rootWindow = false;
    // The window to draw in, for Preview unless rootWindow.
    std::uint32_t windowId = 0;
    // Not empty when the command line names a window that is not a window id; the
    // program says so and ends with status 2.
    std::string error;
};

// The arguments after the program's path joined by blanks, as the Windows command line
// would have held them.
std::string ArgumentText(const std::vector<std::string> &arguments);

// A window id written in decimal or as 0x-hex, blanks around it allowed. Nothing for
// any other text, for 0 and for numbers past 32 bits.
std::optional<std::uint32_t> ParseWindowId(std::string_view text);

// The integer part of the number after the first three characters of the argument text
// (leading blanks skipped; decimal, or 0x-hex as window ids are written on X11). 0 when
// the text is 3 characters or shorter, holds no number, or the number does not fit.
std::int32_t PreviewParentOf(std::string_view argumentText);

// arguments: without the program's path. xscreensaverWindow: $XSCREENSAVER_WINDOW.
Options Parse(const std::vector<std::string> &arguments, std::string_view xscreensaverWindow);

} // namespace commandline
