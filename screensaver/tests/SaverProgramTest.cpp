// The program frame around the window: a socket library that cannot start is told to the
// user as on every platform, and ends the program with a status, not with an uncaught
// exception.
#include "SaverProgram.h"
#include "SaverSession.h"
#include "SaverSocket.h"

#include <QApplication>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// HOME points at a fresh folder, so nothing the program stores while failing can reach the user's
// real settings.
TEST(SaverProgram, ASocketLibraryThatCannotStartShowsTheFailedBindsBoxAndEndsWithStatusOne)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    qputenv("HOME", home.path().toUtf8());
    const SaverSocket::Failure failure{10091, "Network subsystem is unavailable."};
    QString title;
    QString text;
    // The program name in argv is the prefix of the standard-error line checked at the end.
    char name[] = "nivalis";
    char *argv[] = {name, nullptr};
    int argc = 1;

    testing::internal::CaptureStderr();
    const int status = saverprogram::Run(argc, argv,
                                         {QStringLiteral("nivalis"), "Scr_A ", ReadingExchange::ErrorPolicy::Rebind,
                                          [&]() -> std::unique_ptr<SaverSocket> {
                                              // The timer fires only once an event loop runs,
                                              // which here is the box's own modal loop. It reads
                                              // and accepts the box so that Run can go on. With no
                                              // box up, the texts stay empty and the checks below
                                              // fail.
                                              QTimer::singleShot(0, [&] {
                                                  auto *box =
                                                      qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                                                  if (!box)
                                                      return;
                                                  title = box->windowTitle();
                                                  text = box->text();
                                                  box->accept();
                                              });
                                              // The throw leaves the factory inside Run, which
                                              // must catch it and turn it into the box and status
                                              // 1.
                                              throw failure;
                                          }});
    const std::string errors = testing::internal::GetCapturedStderr();

    EXPECT_EQ(status, 1);
    // The expected title and text come from the session's own rule for the same failure, so this
    // test follows any change to that wording.
    const SessionWindow::Failure expected = SaverSession::BindFailure(failure);
    EXPECT_EQ(title, QString::fromStdString(expected.title));
    EXPECT_EQ(text, QString::fromStdString(expected.text));
    EXPECT_NE(errors.find("nivalis: the socket library cannot start: Network subsystem is unavailable. (10091)\n"),
              std::string::npos)
        << errors;
}

} // namespace
