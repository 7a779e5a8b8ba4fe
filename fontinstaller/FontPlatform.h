#pragma once

#include <QString>

#include <span>

// The operations the installer needs from the system. The installer's logic talks
// to the system only through this, so tests can stand in a double that refuses.
class FontPlatform {
public:
    struct Folder {
        // Empty when the folder could not be determined or created.
        QString path;
        // Why not, when the system said; empty when there was nothing to say.
        QString reason;
    };

    virtual ~FontPlatform() = default;

    // The user's fonts folder, created if missing, its path ending in '/'.
    virtual Folder fontsFolder() = 0;

    // Creates or replaces the file with exactly these bytes. Returns an empty
    // string on success, else the reason it failed.
    virtual QString writeFile(const QString &path, std::span<const unsigned char> data) = 0;

    // Registers the font file with the system; returns the number of faces the
    // system accepted from it, 0 when it refused the file.
    virtual int registerFont(const QString &path) = 0;

    // Tells running programs that the fonts in this folder changed. Nothing
    // depends on the outcome, as with a broadcast nobody answers.
    virtual void announceFontChange(const QString &folder) = 0;

protected:
    FontPlatform() = default;
    FontPlatform(const FontPlatform &) = default;
    FontPlatform &operator=(const FontPlatform &) = default;
};
