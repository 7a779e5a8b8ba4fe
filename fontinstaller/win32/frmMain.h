#pragma once

#include "FontPlatform.h"

#include <string>

// Letterfall.exe's form. It is never shown: its load handler runs the installation
// and ends the program before a window would appear, so the only thing the user
// sees is the one message box that tells how it went.
class frmMain {
public:
    static constexpr const wchar_t *kTitle = L"Letterfall";

    explicit frmMain(FontPlatform &platform);

    // Installs the carried fonts and shows the outcome; returns the process's exit
    // status, 0 when both fonts were installed.
    int Load();

    // The installer's UTF-8 message as the box shows it: UTF-16, with Windows'
    // line break (carriage return and line feed) between the lines.
    static std::wstring BoxText(const std::string &message);

private:
    FontPlatform &m_platform;
};
