#pragma once

#include <QTemporaryDir>

// Qt's colour dialog reads and writes its custom colours in the user's QtProject.conf.
// The program's custom colours must not outlive the run, so while a colour dialog
// exists (and when it is destroyed, which is when Qt writes) that file is redirected
// into a folder that is removed with this object. The settings store names its file
// explicitly and is not affected.
class QtSettingsRedirect {
public:
    QtSettingsRedirect();
    ~QtSettingsRedirect();
    QtSettingsRedirect(const QtSettingsRedirect &) = delete;
    QtSettingsRedirect &operator=(const QtSettingsRedirect &) = delete;

    bool Valid() const { return m_dir.isValid(); }

private:
    QTemporaryDir m_dir;
};
