#pragma once

#include "EmbeddedFonts.h"
#include "FontPlatform.h"

#include <QString>

#include <span>

// What letterfall does: puts each carried font into the user's fonts folder and
// registers it, stopping at the first failure, and says in one message how it
// went. It shows nothing itself, so it runs without a display.
class FontInstaller {
public:
    struct Outcome {
        QString message;
        bool installed = false;
    };

    static const QString NoFolderMessage;
    static const QString RefusedMessage;
    static const QString WriteFailedMessage;
    static const QString SuccessMessage;

    explicit FontInstaller(FontPlatform &platform, std::span<const EmbeddedFonts::EmbeddedFont> fonts);

    // Installs the fonts in their order; the fonts after a failed one are not tried.
    Outcome run();

    // Installs one font: iRes is its place in the carried list counted from 1, sPath
    // the destination folder ending in '/', sFont its file name. True when the
    // system accepted the font. Throws FontWriteError when the file cannot be put
    // in place.
    bool AddFont(int iRes, const QString &sPath, const QString &sFont);

private:
    FontPlatform &m_platform;
    std::span<const EmbeddedFonts::EmbeddedFont> m_fonts;
};
