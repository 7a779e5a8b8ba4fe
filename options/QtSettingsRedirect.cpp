#include "QtSettingsRedirect.h"

#include <QSettings>
#include <QStandardPaths>

QtSettingsRedirect::QtSettingsRedirect()
{
    if (m_dir.isValid())
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
}

// Back to Qt's own default for user settings: the XDG configuration folder.
QtSettingsRedirect::~QtSettingsRedirect()
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
}
