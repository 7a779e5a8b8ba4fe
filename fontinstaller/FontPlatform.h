#pragma once

#include <span>
#include <string>

// The operations the installer needs from the system. The installer's logic talks
// to the system only through this, so tests can stand in a double that refuses.
// Texts are UTF-8 on every platform.
class FontPlatform {
public:
    struct Folder {
        // Empty when the folder could not be determined or created.
        std::string path;
        // Why not, when the system said; empty when there was nothing to say.
        std::string reason;
    };

    virtual ~FontPlatform() = default;

    // The user's fonts folder, created if missing, its path ending in the
    // platform's separator.
    virtual Folder FontsFolder() = 0;

    // Creates or replaces the file with exactly these bytes. Returns an empty
    // string on success, else the reason it failed.
    virtual std::string WriteFile(const std::string &path, std::span<const unsigned char> data) = 0;

    // Registers the font file with the system; returns the number of faces the
    // system accepted from it, 0 when it refused the file.
    virtual int RegisterFont(const std::string &path) = 0;

    // Tells running programs that the fonts in this folder changed. Nothing
    // depends on the outcome, as with a broadcast nobody answers.
    virtual void AnnounceFontChange(const std::string &folder) = 0;

protected:
    FontPlatform() = default;
    FontPlatform(const FontPlatform &) = default;
    FontPlatform &operator=(const FontPlatform &) = default;
};
