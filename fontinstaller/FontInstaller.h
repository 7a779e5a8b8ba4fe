#pragma once

#include "EmbeddedFonts.h"
#include "FontPlatform.h"

#include <span>
#include <string>

// What letterfall does: puts each carried font into the user's fonts folder and
// registers it, stopping at the first failure, and says in one message how it
// went. It shows nothing itself, so it runs without a display, and it is plain
// C++, so the Linux and the Windows front-ends run the very same steps.
class FontInstaller {
public:
    struct Outcome {
        // UTF-8; lines are separated by '\n', which a front-end turns into its
        // platform's line break.
        std::string message;
        bool installed = false;
    };

    static const std::string kNoFolderMessage;
    // Also the message of a font file that cannot be written, which then names the
    // path and, on a third line, the system's reason.
    static const std::string kRefusedMessage;
    static const std::string kSuccessMessage;

    explicit FontInstaller(FontPlatform &platform, std::span<const embeddedfonts::EmbeddedFont> fonts);

    // Installs the fonts in their order; the fonts after a failed one are not tried.
    Outcome Run();

    // Installs one font: iRes is its place in the carried list counted from 1, sPath
    // the destination folder ending in its separator, sFont its file name. True
    // when the system accepted the font. Throws FontWriteError when the file cannot
    // be put in place.
    bool AddFont(int iRes, const std::string &sPath, const std::string &sFont);

private:
    FontPlatform &m_platform;
    std::span<const embeddedfonts::EmbeddedFont> m_fonts;
};
