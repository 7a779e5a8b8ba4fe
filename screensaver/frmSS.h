#pragma once

#include "CommandLine.h"
#include "FontObject.h"
#include "IniSettingsStore.h"
#include "LabelView.h"
#include "QtSaverClock.h"
#include "ReadingExchange.h"
#include "SaverSession.h"
#include "SessionWindow.h"
#include "platform/ScreenSaverFlag.h"
#include "platform/X11Connection.h"

#include <QWidget>

#include <memory>

class ParentWindowWatch;
class QTimer;
class QWindow;
class SaverSocket;

// The screen-saver window, frameless: full screen, or embedded into a host's window for a
// preview. It is the surface its view draws the temperature label on, makes and shows
// itself as the session asks, owns the X11 platform hooks, and reports its input and its
// end to the session, which decides everything else.
class frmSS : public QWidget, public SessionWindow {
    Q_OBJECT

public:
    struct Program {
        QString name;           // for messages: "nivalis", "nivalisx"
        std::string requestTag; // "Scr_A " or "Scr_X "
        ReadingExchange::ErrorPolicy policy;
    };

    frmSS(SaverSocket &ws, Program program, QWidget *parent = nullptr);
    ~frmSS() override;

    // The load handler: the session's start-up sequence, then the run mode. Returns the
    // status to end the program with at once (a failed bind, a window that does not
    // exist), or nothing when the event loop is to run. The settings mode never returns.
    std::optional<int> Load(const commandline::Options &options) { return m_session.Load(options); }

    // What the user is told before the program ends, without a window: the box, and the
    // line on the error output.
    static void ShowFailure(const QString &programName, const Failure &failure);

    // SessionWindow
    std::string RunFullScreen() override;
    std::string RunPreview(const commandline::Options &options) override;
    void ShowSettings() override;
    void RestoreDesktop() override;
    void ShowFailure(const Failure &failure) override { ShowFailure(m_program.name, failure); }
    void ReportError(const std::string &line) override;
    [[noreturn]] void EndProcess(int status) override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FollowParentSize(QSize size);
    void TakeFocus();
    bool HandleInput(QEvent *event);
    // Full screen only, on X11: no task-bar entry for the window.
    void KeepOffTaskbar(QWidget *window);
    // Full screen only: takes the keyboard; true once the server has granted it.
    bool GrabKeyboard();

    Program m_program;
    // The label's font, which the display and the settings dialog share.
    FontObject m_font;
    // Drawing on the root window: the whole desktop, where the figure keeps its size.
    bool m_onRootWindow = false;
    IniSettingsStore m_store;
    QtSaverClock m_clock;
    LabelView m_view;
    SaverSession m_session;
    X11Connection m_x11;
    ScreenSaverFlag m_systemFlag;
    // A native Wayland client: none of the X11 hooks apply, and input comes only as the
    // compositor hands it to the surfaces.
    bool m_wayland = false;
    bool m_cursorHidden = false;
    QList<QWidget *> m_otherScreens;
    // Asks for the keyboard until the server grants it (the window must be mapped first).
    QTimer *m_keyboardGrabRetry = nullptr;
    ParentWindowWatch *m_parentWatch = nullptr;
    // The foreign window the saver is embedded into. It is the parent of this widget's
    // native window, so it must outlive it; see the destructor.
    std::unique_ptr<QWindow> m_hostWindow;
};
