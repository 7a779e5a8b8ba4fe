#include "SaverHost.h"

#include <array>
#include <fstream>
#include <iterator>

#include <dirent.h>
#include <sys/stat.h>

namespace idlewatch {

namespace {

constexpr std::array kHosts = {"xscreensaver", "mate-screensaver", "xfce4-screensaver"};

// The program's name from its command line: the comm field cuts names at 15 characters.
std::string ProgramName(const std::string &folder)
{
    std::ifstream file(folder + "/cmdline", std::ios::binary);
    std::string first;
    std::getline(file, first, '\0');
    const size_t slash = first.rfind('/');
    return slash == std::string::npos ? first : first.substr(slash + 1);
}

} // namespace

std::string RunningSaverHost(const std::string &procRoot, unsigned uid)
{
    DIR *folder = opendir(procRoot.c_str());
    if (folder == nullptr)
        return {};
    std::string found;
    while (dirent *entry = readdir(folder)) {
        const std::string name = entry->d_name;
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::string process = procRoot + "/" + name;
        struct stat info {};
        if (stat(process.c_str(), &info) != 0 || info.st_uid != uid)
            continue;
        const std::string program = ProgramName(process);
        for (const char *host : kHosts) {
            if (program == host)
                found = program;
        }
        if (!found.empty())
            break;
    }
    closedir(folder);
    return found;
}

} // namespace idlewatch
