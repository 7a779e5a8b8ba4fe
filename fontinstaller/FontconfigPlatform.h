#pragma once

#include "FontPlatform.h"

// The installer's operations on a Linux desktop: the per-user fonts folder of the
// XDG base directories, files replaced atomically, and fontconfig for checking a
// font and refreshing the folder's cache.
class FontconfigPlatform final : public FontPlatform {
public:
    FontconfigPlatform() = default;

    Folder FontsFolder() override;
    std::string WriteFile(const std::string &path, std::span<const unsigned char> data) override;
    int RegisterFont(const std::string &path) override;
    void AnnounceFontChange(const std::string &folder) override;
};
