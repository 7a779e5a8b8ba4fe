#pragma once

#include "FontPlatform.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <map>
#include <vector>

// Stands in for the system where the tests need it to say no: no fonts folder,
// a file that cannot be written, a font the system refuses. It records every
// call so a test can tell what was and was not attempted.
class FakeFontPlatform final : public FontPlatform {
public:
    FontPlatform::Folder folder{QStringLiteral("/fonts/"), {}};
    QSet<QString> unwritable; // paths whose write fails
    QSet<QString> refused;    // paths whose registration gives 0

    QStringList writes;
    QStringList registrations;
    QStringList announcements;
    std::map<QString, std::vector<unsigned char>> files;

    Folder fontsFolder() override { return folder; }

    QString writeFile(const QString &path, std::span<const unsigned char> data) override
    {
        writes << path;
        if (unwritable.contains(path))
            return QStringLiteral("Permission denied");
        files[path].assign(data.begin(), data.end());
        return {};
    }

    int registerFont(const QString &path) override
    {
        registrations << path;
        return refused.contains(path) ? 0 : 1;
    }

    void announceFontChange(const QString &folderPath) override { announcements << folderPath; }
};
