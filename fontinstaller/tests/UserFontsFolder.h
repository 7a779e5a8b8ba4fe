#pragma once

#include "ScopedEnvironment.h"

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// A throw-away home for one test: the XDG data, cache and configuration folders
// point into a temporary directory, and fontconfig reads a configuration that
// names only the per-user fonts folder and cache. So the fonts and their cache
// are the test's own; even as root nothing lands in the system-wide cache.
class UserFontsFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        m_env.Set("HOME", (m_root.path() + QStringLiteral("/home")).toLocal8Bit());
        m_env.Set("XDG_DATA_HOME", (m_root.path() + QStringLiteral("/data")).toLocal8Bit());
        m_env.Set("XDG_CACHE_HOME", (m_root.path() + QStringLiteral("/cache")).toLocal8Bit());
        m_env.Set("XDG_CONFIG_HOME", (m_root.path() + QStringLiteral("/config")).toLocal8Bit());

        const QString config = m_root.path() + QStringLiteral("/fonts.conf");
        QFile file(config);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<?xml version=\"1.0\"?>\n"
                   "<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                   "<fontconfig>\n"
                   "  <dir prefix=\"xdg\">fonts</dir>\n"
                   "  <cachedir prefix=\"xdg\">fontconfig</cachedir>\n"
                   "</fontconfig>\n");
        file.close();
        m_env.Set("FONTCONFIG_FILE", config.toLocal8Bit());
    }

    QString Root() const { return m_root.path(); }
    QString FontsDir() const { return m_root.path() + QStringLiteral("/data/fonts"); }

    ScopedEnvironment m_env;

private:
    QTemporaryDir m_root;
};
