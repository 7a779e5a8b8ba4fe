#pragma once

#include "SettingsSnapshot.h"

#include <QList>
#include <QPair>
#include <QString>

// The per-user settings store of application "Temper": text values addressed by
// section ("Settings", "SSaver") and key, kept in one INI file,
// ~/.config/Temper/Temper.ini, whatever XDG_CONFIG_HOME says (see DefaultFilePath()).
// Reading never fails: a key that was never written reads as the caller's default.
class SettingsStore {
public:
    // The per-user file; tests pass a file of their own.
    SettingsStore();
    explicit SettingsStore(QString filePath);

    QString Read(const QString &section, const QString &key, const QString &defaultText) const;
    // Every key at once, with one open of the file.
    SettingsSnapshot ReadAll() const { return SettingsSnapshot(m_filePath); }

    // Creates or replaces the key and flushes the file. Returns false when the file
    // cannot be written; LastError() then says why.
    bool Write(const QString &section, const QString &key, const QString &text);
    // Several keys of one section, in the given order, with one open and one flush.
    bool Write(const QString &section, const QList<QPair<QString, QString>> &keyTexts);

    QString LastError() const { return m_lastError; }
    const QString &FilePath() const { return m_filePath; }

    static QString DefaultFilePath();

private:
    QString m_filePath;
    QString m_lastError;
};
