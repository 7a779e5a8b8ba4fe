// The carried fonts on Windows: each is a custom resource of the program whose type
// is the font's file name and whose id is its place in the list counted from 1, as
// the program has always stored them. They are found in the running module, so the
// data stay mapped in memory for the life of the process.
#include "EmbeddedFonts.h"

#include "WideText.h"

#include <windows.h>

#include <array>
#include <vector>

namespace {

// Given by the build from the fonts it compiled into the resource script, in order.
constexpr std::array<const char *, 2> kFontFiles{LETTERFALL_FONT_FILES};

std::vector<embeddedfonts::EmbeddedFont> LoadFonts()
{
    std::vector<embeddedfonts::EmbeddedFont> fonts;
    HMODULE module = GetModuleHandleW(nullptr);
    for (std::size_t index = 0; index < kFontFiles.size(); ++index) {
        const std::wstring type = Widen(kFontFiles[index]);
        HRSRC found = FindResourceExW(module, type.c_str(), MAKEINTRESOURCEW(index + 1),
                                      MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
        HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
        const void *data = loaded ? LockResource(loaded) : nullptr;
        const DWORD size = found ? SizeofResource(module, found) : 0;
        // A missing resource is a broken build; the font is carried empty and
        // the system refuses it, which the user hears about with its path.
        fonts.push_back({kFontFiles[index], {static_cast<const unsigned char *>(data), data ? size : 0}});
    }
    return fonts;
}

} // namespace

std::span<const embeddedfonts::EmbeddedFont> embeddedfonts::All()
{
    static const std::vector<EmbeddedFont> fonts = LoadFonts();
    return fonts;
}
