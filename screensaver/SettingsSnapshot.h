#pragma once

#include <QHash>
#include <QString>

// Every text of the settings file as it stood when it was read, taken with one open of
// the file: the start-up read asks for all its keys from one snapshot rather than
// parsing the file again for each.
class SettingsSnapshot {
public:
    // The program's file holds a few hundred bytes. One far larger is no settings file of
    // ours, and parsing it would hold up the start and every reply for seconds.
    static constexpr qint64 MaxFileBytes = 1024 * 1024;

    // An absent, unreadable, empty or oversized file gives a snapshot without keys.
    explicit SettingsSnapshot(const QString &filePath);

    // The key's text, or defaultText when the file does not hold the key.
    QString Read(const QString &section, const QString &key, const QString &defaultText) const;

private:
    QHash<QString, QString> m_texts; // "section/key" -> text
};
