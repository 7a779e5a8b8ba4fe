#pragma once

#include "FontPlatform.h"

#include <map>
#include <set>
#include <string>
#include <vector>

// Stands in for the system where the tests need it to say no: no fonts folder,
// a file that cannot be written, a font the system refuses. It records every
// call so a test can tell what was and was not attempted.
class FakeFontPlatform final : public FontPlatform {
public:
    FontPlatform::Folder folder{"/fonts/", {}};
    std::set<std::string> unwritable; // paths whose write fails
    std::set<std::string> refused;    // paths whose registration gives 0

    std::vector<std::string> writes;
    std::vector<std::string> registrations;
    std::vector<std::string> announcements;
    std::map<std::string, std::vector<unsigned char>> files;

    Folder FontsFolder() override { return folder; }

    std::string WriteFile(const std::string &path, std::span<const unsigned char> data) override
    {
        writes.push_back(path);
        if (unwritable.contains(path))
            return "Permission denied";
        files[path].assign(data.begin(), data.end());
        return {};
    }

    int RegisterFont(const std::string &path) override
    {
        registrations.push_back(path);
        return refused.contains(path) ? 0 : 1;
    }

    void AnnounceFontChange(const std::string &folderPath) override { announcements.push_back(folderPath); }
};
