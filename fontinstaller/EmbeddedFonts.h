#pragma once

#include <cstddef>
#include <span>

// The font files that letterfall carries inside itself, in installation order.
// The table is generated at build time from the installed font package, so the
// repository holds no font data.
namespace embeddedfonts {

struct EmbeddedFont {
    // The file name the font is installed under; it also names the font when
    // the installer looks it up, as the resource type did.
    const char *fileName;
    std::span<const unsigned char> data;
};

std::span<const EmbeddedFont> All();

} // namespace embeddedfonts
