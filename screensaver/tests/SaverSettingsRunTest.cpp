// The settings dialog as the screen-saver host starts it: the real program with "/c" on
// the X display of the suite, answered with the keyboard through XTEST.

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

QStringList Programs() { return QString::fromUtf8(NIVALIS_PROGRAMS).split(QLatin1Char(';'), Qt::SkipEmptyParts); }

// Runs a helper tool and returns its standard output, or an empty text on failure.
QString Tool(const QString &program, const QStringList &args)
{
    QProcess tool;
    tool.start(program, args);
    if (!tool.waitForFinished(10000) || tool.exitStatus() != QProcess::NormalExit)
        return {};
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

class SettingsRun : public ::testing::TestWithParam<QString> {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            GTEST_SKIP() << "needs the suite's X display";
        ASSERT_TRUE(m_config.isValid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_config.path());
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        m_saver.setProcessEnvironment(env);
        m_saver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    }

    void TearDown() override
    {
        if (m_saver.state() != QProcess::NotRunning) {
            m_saver.kill();
            m_saver.waitForFinished(5000);
        }
    }

    // Starts "/c", waits for the dialog, keeps a picture of it and presses the key.
    void AnswerDialog(const QString &key)
    {
        m_saver.start(GetParam(), {QStringLiteral("/c")});
        ASSERT_TRUE(m_saver.waitForStarted(10000));
        const QString pid = QString::number(m_saver.processId());
        QString window;
        for (int i = 0; i < 200 && window.isEmpty(); ++i) {
            window = Tool(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--pid", pid}).section('\n', 0, 0);
            if (window.isEmpty())
                QThread::msleep(100);
        }
        ASSERT_FALSE(window.isEmpty()) << "the dialog did not come up";

        const QString shot =
            QDir(QStringLiteral(SHOT_DIR))
                .filePath(
                    // The locale in the name: the same test runs at once in the users' locale.
                    QStringLiteral("options-dialog-%1-%2.png").arg(QFileInfo(GetParam()).fileName(), QLocale().name()));
        QFile::remove(shot);
        Tool(QStringLiteral("import"), {"-window", window, shot});
        EXPECT_TRUE(QFile::exists(shot)) << shot.toStdString();

        Tool(QStringLiteral("xdotool"), {"windowfocus", "--sync", window});
        Tool(QStringLiteral("xdotool"), {"key", key});
        ASSERT_TRUE(m_saver.waitForFinished(15000)) << "the program did not end";
        EXPECT_EQ(m_saver.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(m_saver.exitCode(), 0);
    }

    QSettings Stored() const
    {
        return QSettings(m_config.filePath(QStringLiteral(".config/Temper/Temper.ini")), QSettings::IniFormat);
    }

    QTemporaryDir m_config;
    QProcess m_saver;
};

TEST_P(SettingsRun, EnterWritesTheSeventeenKeysWithFreshDefaults)
{
    AnswerDialog(QStringLiteral("Return"));
    const QSettings stored = Stored();
    const std::pair<const char *, const char *> values[] = {
        {"Settings/NumIP", "0"},      {"Settings/TimeOut", "90"},  {"Settings/TCorrect", "0"},
        {"SSaver/SSTCol", "65280"},   {"SSaver/SSFBold", "True"},  {"SSaver/SSFName", "Times New Roman"},
        {"SSaver/SSFItal", "True"},   {"SSaver/SSFSize", "120"},   {"SSaver/SSFChar", "204"},
        {"SSaver/TimeColor", "255"},  {"SSaver/TViewPeriod", "4"}, {"SSaver/TOutTime", "3"},
        {"SSaver/ViewDiffTime", "1"}, {"SSaver/IfNotUpd", "1"},    {"SSaver/TmprFrmt", "0"},
        {"SSaver/SSTrans", "0"},      {"SSaver/SSBCol", "0"},
    };
    for (const auto &[key, text] : values)
        EXPECT_EQ(stored.value(key).toString().toStdString(), text) << key;
    // Besides them only the last reading, which the program writes as it ends.
    EXPECT_EQ(stored.allKeys().size(), 20);
}

TEST_P(SettingsRun, EscWritesOnlyTheLastReading)
{
    AnswerDialog(QStringLiteral("Escape"));
    QStringList keys = Stored().allKeys();
    keys.sort();
    EXPECT_EQ(keys.join(' ').toStdString(), "Settings/Date Settings/Temper Settings/Time");
}

INSTANTIATE_TEST_SUITE_P(Programs, SettingsRun, ::testing::ValuesIn(Programs().toVector()),
                         [](const auto &info) { return QFileInfo(info.param).fileName().toStdString(); });

} // namespace
