#include "FontconfigPlatform.h"
#include "frmMain.h"

#include <QApplication>

#include <cstdio>
#include <cstring>

namespace {

constexpr const char *kHelpText = "usage: letterfall\n"
                                  "\n"
                                  "Installs the fonts PT Sans Bold and PT Sans Bold Italic, which it carries, for\n"
                                  "the current user (into $XDG_DATA_HOME/fonts, by default ~/.local/share/fonts)\n"
                                  "and says in a message box whether that worked.\n"
                                  "\n"
                                  "  --help     print this text and exit\n"
                                  "  --version  print the version and exit\n"
                                  "\n"
                                  "Exit status: 0 when both fonts were installed, 1 when one failed, 2 without a\n"
                                  "display. See letterfall(1).\n";

// A text that could not be written (a full disk, a closed pipe) is no success.
int Print(const char *text)
{
    std::fputs(text, stdout);
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    // The two words users try next to a manual page, taken only as the whole first
    // argument and before anything needs a display; any other argument is ignored.
    if (argc > 1 && std::strcmp(argv[1], "--help") == 0)
        return Print(kHelpText);
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0)
        return Print("letterfall (Nivalis) " NIVALIS_VERSION "\n");

    // Every outcome is told in a message box. Without a display Qt would abort with a
    // core dump and a paragraph about platform plugins; say it plainly instead, before
    // anything is installed that the user would not hear about.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        std::fprintf(stderr, "letterfall: no display to show its messages on (DISPLAY is not set); "
                             "nothing was installed\n");
        return 2;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(frmMain::kTitle);
    FontconfigPlatform platform;
    return frmMain(platform).Load();
}
