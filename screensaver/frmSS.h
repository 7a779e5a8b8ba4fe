#pragma once

#include "CommandLine.h"
#include "FontObject.h"
#include "InputExitRule.h"
#include "LabelView.h"
#include "QtSaverClock.h"
#include "ReadingExchange.h"
#include "SaverEngine.h"
#include "SaverState.h"
#include "IniSettingsStore.h"
#include "platform/ScreenSaverFlag.h"
#include "platform/X11Connection.h"

#include <QWidget>

#include <memory>
#include <random>

class ParentWindowWatch;
class QTimer;
class QWindow;
class SaverSocket;

// The screen-saver window, frameless: full screen, or embedded into a host's window for a
// preview. It owns the platform hooks, the input rules and the saver's engine, and is the
// surface its view draws the temperature label on; everything that decides what to show
// and when lives in the engine.
class frmSS : public QWidget {
    Q_OBJECT

public:
    struct Program {
        QString name;           // for messages: "nivalis", "nivalisx"
        std::string requestTag; // "Scr_A " or "Scr_X "
        ReadingExchange::ErrorPolicy policy;
    };

    frmSS(SaverSocket &ws, Program program, QWidget *parent = nullptr);
    ~frmSS() override;

    // The load handler: the start-up sequence, then the run mode. Returns the status to
    // end the program with at once (a failed bind, a window that does not exist), or
    // nothing when the event loop is to run. The settings mode never returns.
    std::optional<int> Load(const commandline::Options &options);

    // The unload handler: the desktop restored, the reading written, the process ended.
    [[noreturn]] void Unload();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void RunFullScreen();
    // Empty on success, else why the window cannot be used.
    QString RunPreview(std::uint32_t window);
    void FollowParentSize(QSize size);
    void TakeFocus();
    void RestoreDesktop();
    void ShowSettings();
    void ShowBindFailure(const SaverSocket::Failure &failure);
    bool HandleInput(QEvent *event);
    // Full screen only: takes the keyboard; true once the server has granted it.
    bool GrabKeyboard();

    Program m_program;
    SaverState m_state;
    FontObject m_font;
    // Drawing on the root window: the whole desktop, where the figure keeps its size.
    bool m_onRootWindow = false;
    IniSettingsStore m_store;
    QtSaverClock m_clock;
    std::mt19937 m_random;
    std::uniform_real_distribution<double> m_unit{0.0, 1.0};
    LabelView m_view;
    SaverEngine m_engine;
    InputExitRule m_input;
    X11Connection m_x11;
    ScreenSaverFlag m_systemFlag;
    bool m_cursorHidden = false;
    bool m_bindFailed = false;
    QList<QWidget *> m_otherScreens;
    // Asks for the keyboard until the server grants it (the window must be mapped first).
    QTimer *m_keyboardGrabRetry = nullptr;
    ParentWindowWatch *m_parentWatch = nullptr;
    // The foreign window the saver is embedded into. It is the parent of this widget's
    // native window, so it must outlive it; see the destructor.
    std::unique_ptr<QWindow> m_hostWindow;
};
