#pragma once

#include <QString>

#include <stdexcept>

// A font file that could not be put in place: the folder is write-protected, the
// name is taken by something that is not a file, the disk is full. It ends the
// installation at once; fonts installed before it stay installed.
class FontWriteError : public std::runtime_error {
public:
    FontWriteError(const QString &path, const QString &reason)
        : std::runtime_error((path + QStringLiteral(": ") + reason).toStdString()), m_path(path), m_reason(reason)
    {
    }

    const QString &path() const { return m_path; }
    const QString &reason() const { return m_reason; }

private:
    QString m_path;
    QString m_reason;
};
