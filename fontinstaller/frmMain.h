#pragma once

#include "FontPlatform.h"

#include <QString>

#include <memory>

class QMessageBox;

// letterfall's form. It is never shown: its load handler runs the installation and
// ends the program before a window would appear, so the only thing the user sees
// is the one message box that tells how it went.
class frmMain {
public:
    static const QString kTitle;

    explicit frmMain(FontPlatform &platform);

    // Installs the carried fonts and shows the outcome; returns the process's exit
    // status, 0 when both fonts were installed.
    int Load();

    // The box the outcome is shown in: the text as given, an OK button, no icon.
    static std::unique_ptr<QMessageBox> CreateMessageBox(const QString &text);

private:
    FontPlatform &m_platform;
};
