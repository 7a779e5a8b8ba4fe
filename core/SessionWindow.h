#pragma once

#include "CommandLine.h"

#include <string>

// What the saver session needs of the window around it, on any platform: the set-up of
// each run mode, the settings dialog, the desktop given back, the messages to the user
// and the end of the process. The window itself only creates, paints, moves, reports
// input and closes; which of these happens when is the session's.
class SessionWindow {
public:
    // A failure the user is told of before the program ends: a box with an error icon
    // and an OK button, and, when `line` is not empty, that line on the error output.
    // Texts are UTF-8.
    struct Failure {
        std::string title;
        std::string text;
        std::string line;
        int status = 1; // the program's exit status
    };

    virtual ~SessionWindow() = default;

    // Shown topmost over the desktop, the cursor hidden, the system's own saver held off
    // and the transparency applied. Empty on success, else why the window cannot be made.
    virtual std::string RunFullScreen() = 0;
    // Shown inside the host's window the command line names, the figure scaled to it;
    // input stays the host's. Empty on success, else why that window cannot be used.
    virtual std::string RunPreview(const commandline::Options &options) = 0;
    // The settings dialog, modal; returns once it is closed, saved or not.
    virtual void ShowSettings() = 0;
    // The cursor and the system's saver flag as they were before the run; safe to call
    // in every run mode, also where nothing was changed.
    virtual void RestoreDesktop() = 0;
    // Returns once the user has closed the box.
    virtual void ShowFailure(const Failure &failure) = 0;
    // One line on the error output, after the program's name.
    virtual void ReportError(const std::string &line) = 0;
    // Ends the process at once: nothing is torn down by hand, the timers, the socket and
    // the windows go with it.
    virtual void EndProcess(int status) = 0;
};
