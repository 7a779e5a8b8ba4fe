#pragma once

#include <stdexcept>
#include <string>

// A font file that could not be put in place: the folder is write-protected, the
// name is taken by something that is not a file, the disk is full. It ends the
// installation at once; fonts installed before it stay installed.
class FontWriteError : public std::runtime_error {
public:
    FontWriteError(const std::string &path, const std::string &reason)
        : std::runtime_error(path + ": " + reason), m_path(path), m_reason(reason)
    {
    }

    const std::string &Path() const { return m_path; }
    const std::string &Reason() const { return m_reason; }

private:
    std::string m_path;
    std::string m_reason;
};
