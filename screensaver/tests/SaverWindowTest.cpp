// The window's own part of the start-up: a socket that cannot be bound is reported in a
// box and ends the program before anything is written or changed. And the view it draws
// with, on a surface of its own.
#include "FakeSocket.h"
#include "FontObject.h"
#include "LabelView.h"
#include "WindowTransparency.h"
#include "frmSS.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>

namespace {

// The rule of which box a failed bind shows is the session's; the window shows the box it
// is handed, and the program ends before anything is written or changed.
TEST(FailedBind, ShowsTheSessionsBoxAndEndsWithoutTheUnloadSteps)
{
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    qputenv("HOME", config.path().toUtf8());

    FakeSocket ws;
    ws.failBind = true;
    ws.bindError = 87;
    frmSS form(ws, {QStringLiteral("nivalisx"), "Scr_X ", ReadingExchange::ErrorPolicy::KeepSocket});
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        box->accept();
    });

    const SessionWindow::Failure expected = SaverSession::BindFailure({87, "Address already in use."});
    EXPECT_EQ(form.Load(commandline::Options{}), std::optional<int>(1));
    EXPECT_EQ(title, QString::fromStdString(expected.title));
    EXPECT_EQ(text, QString::fromStdString(expected.text));
    EXPECT_EQ(icon, QMessageBox::Critical);
    EXPECT_TRUE(ws.sent.empty());
    EXPECT_FALSE(QFile::exists(config.filePath("Temper/Temper.ini"))) << "the store was written";
    EXPECT_FALSE(form.isVisible());
}

// A stop (SIGTERM) while the box is up ends the program as the failed bind does, with
// status 1 and without the unload steps that would write the store.
TEST(FailedBindStop, EndsWithStatusOneAndWritesNothing)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    qputenv("HOME", config.path().toUtf8());
    EXPECT_EXIT(
        {
            FakeSocket ws;
            ws.failBind = true;
            ws.bindError = 10048;
            frmSS form(ws, {QStringLiteral("nivalisx"), "Scr_X ", ReadingExchange::ErrorPolicy::KeepSocket});
            QTimer::singleShot(0, [] {
                if (QApplication::activeModalWidget())
                    std::raise(SIGTERM);
            });
            form.Load(commandline::Options{});
            std::_Exit(3); // the box was closed some other way
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_FALSE(QFile::exists(config.filePath("Temper/Temper.ini"))) << "the store was written";
}

// The figure always shows a point, also where the user's locale writes a comma (the
// suite runs this under ru_RU.UTF-8 as well); the first start shows the design value.
TEST(FirstStart, FigureShowsTheDesignValueWithAPoint)
{
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    qputenv("HOME", config.path().toUtf8());

    FakeSocket ws;
    frmSS form(ws, {QStringLiteral("nivalisx"), "Scr_X ", ReadingExchange::ErrorPolicy::KeepSocket});
    ASSERT_EQ(form.Load(commandline::Options{}), std::nullopt);
    const auto *label = form.findChild<QLabel *>(QStringLiteral("lblTemper"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("-34.6 "));
}

// The figure grows to the left: its right edge stays put whatever the text or the font,
// which is what keeps it on the surface where the display logic placed it. Colours come
// as 0x00BBGGRR, and a blank screen added later takes the background the surface has.
TEST(LabelView, KeepsTheRightEdgeAndPaintsTheColoursInTheirByteOrder)
{
    QWidget surface;
    surface.resize(800, 600);
    FontObject font;
    font.Size = 20;
    LabelView view(surface, font, [] {});
    const auto *label = surface.findChild<QLabel *>(QStringLiteral("lblTemper"));
    ASSERT_NE(label, nullptr);

    view.MoveLabelTo(300, 40);
    const ViewRect placed = view.LabelRect();
    view.SetLabelText("+127.3 ");
    const ViewRect wider = view.LabelRect();
    EXPECT_GT(wider.width, placed.width);
    EXPECT_EQ(wider.Right(), placed.Right());
    EXPECT_EQ(wider.top, placed.top);
    font.Size = 60;
    view.SetLabelFont(font);
    const ViewRect larger = view.LabelRect();
    EXPECT_GT(larger.height, wider.height);
    EXPECT_EQ(larger.Right(), placed.Right());
    EXPECT_EQ(label->text(), QStringLiteral("+127.3 "));

    view.SetLabelColor(0x0000FF);
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    view.SetBackgroundColor(0x00FF00);
    QWidget blank;
    view.AddBlankScreen(&blank);
    EXPECT_EQ(blank.palette().color(QPalette::Window), QColor(0, 255, 0));
    view.SetBackgroundColor(0xFF0000);
    EXPECT_EQ(surface.palette().color(QPalette::Window), QColor(0, 0, 255));
    EXPECT_EQ(blank.palette().color(QPalette::Window), QColor(0, 0, 255));
}

TEST(WindowTransparency, SetsTheWindowsOpacityFromThePercentage)
{
    QWidget w;
    mWinTrans::SetTransparency(50, &w);
    EXPECT_NEAR(w.windowOpacity(), 127 / 255.0, 1e-3);
    mWinTrans::SetTransparency(0, &w);
    EXPECT_DOUBLE_EQ(w.windowOpacity(), 1.0);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
