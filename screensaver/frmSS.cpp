#include "frmSS.h"

#include "CoreQt.h"
#include "SaverSocket.h"
#include "platform/ParentWindowWatch.h"
#include "platform/QtPlatformChoice.h"
#include "platform/TerminationSignals.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include "frmOptions.h"
#include "WindowTransparency.h"

#include <cstdio>
#include <cstdlib>

frmSS::frmSS(SaverSocket &ws, Program program, QWidget *parent)
    : QWidget(parent), m_program(std::move(program)), m_view(*this, m_font, [this] { TakeFocus(); }),
      m_session(*this, m_view, m_font, ws, m_clock, m_store,
                {m_program.requestTag, m_program.policy, coreqt::ToLocaleInfo(QLocale())}),
      m_systemFlag(m_x11), m_wayland(qtplatform::IsWayland(QGuiApplication::platformName().toStdString()))
{
    setWindowTitle(m_program.name);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);

    auto *terminations = new TerminationSignals(this);
    connect(terminations, &TerminationSignals::Received, this, [this] { m_session.Stop(); });
    terminations->Install();
}

frmSS::~frmSS()
{
    // The foreign parent window would take this widget's native window down with it.
    if (m_hostWindow && windowHandle())
        windowHandle()->setParent(nullptr);
}

std::string frmSS::RunFullScreen()
{
    // On Wayland the desktop's own idle actions, its lock screen above all, are the
    // user's settings and come after the saver as the user set them: nothing holds them
    // off (an inhibitor would keep an unattended machine unlocked for as long as the
    // figure shows). No saver of the X server's is there to hold off either.
    if (!m_wayland)
        m_systemFlag.SetActive(false);

    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    QScreen *primary = QGuiApplication::primaryScreen();
    // Every other screen goes dark too, in the window's own background colour.
    for (QScreen *screen : QGuiApplication::screens()) {
        if (screen == primary)
            continue;
        auto *blank = new QWidget(this, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        m_view.AddBlankScreen(blank);
        blank->setMouseTracking(true);
        blank->installEventFilter(this);
        blank->setScreen(screen);
        blank->setGeometry(screen->geometry());
        KeepOffTaskbar(blank);
        blank->showFullScreen();
        m_otherScreens << blank;
    }
    // A Wayland client cannot place its windows; the screen is what names the output
    // each one is made full screen on.
    setScreen(primary);
    setGeometry(primary->geometry());
    KeepOffTaskbar(this);
    showFullScreen();

    QGuiApplication::setOverrideCursor(Qt::BlankCursor);
    m_cursorHidden = true;
    // The whole desktop is see-through, not only the primary screen.
    const std::int16_t transparency = m_session.State().Transparency;
    mWinTrans::SetTransparency(transparency, this);
    for (QWidget *blank : m_otherScreens)
        mWinTrans::SetTransparency(transparency, blank);
    TakeFocus();
    // A Wayland compositor gives the keyboard to the full-screen surface it shows and has
    // no grab to ask for; the refocus asks for the activation again.
    if (m_wayland)
        return {};
    // Under a window manager the window is mapped only once the manager has seen to it,
    // and a grab before that fails: ask again until it is granted, for five seconds at
    // most (another program may hold the keyboard); the refocus goes on asking after that.
    m_keyboardGrabRetry = new QTimer(this);
    m_keyboardGrabRetry->setInterval(100);
    connect(m_keyboardGrabRetry, &QTimer::timeout, this, [this, tries = 0]() mutable {
        if (GrabKeyboard() || ++tries >= 50)
            m_keyboardGrabRetry->stop();
    });
    if (!GrabKeyboard())
        m_keyboardGrabRetry->start();
    return {};
}

std::string frmSS::RunPreview(const commandline::Options &options)
{
    // A QT_QPA_PLATFORM of the user's wins the platform choice, but only X11 lets a
    // window live inside another program's.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return QStringLiteral("drawing in another program's window needs Qt's X11 platform (QT_QPA_PLATFORM=xcb), "
                              "not %1")
            .arg(QGuiApplication::platformName())
            .toStdString();
    const std::uint32_t window = options.rootWindow ? m_x11.RootWindowId() : options.windowId;
    if (!m_x11.IsOpen())
        return QStringLiteral("cannot open the X display to find window 0x%1").arg(window, 0, 16).toStdString();
    const std::optional<QRect> parentRect = m_x11.WindowGeometry(window);
    if (!parentRect)
        return QStringLiteral("there is no window 0x%1 (%2) to draw in").arg(window, 0, 16).arg(window).toStdString();

    m_onRootWindow = window == m_x11.RootWindowId();
    m_parentWatch = new ParentWindowWatch(m_x11, window, this);
    connect(m_parentWatch, &ParentWindowWatch::Resized, this, &frmSS::FollowParentSize);
    connect(m_parentWatch, &ParentWindowWatch::Destroyed, this, [this] { m_session.Unload(); });
    if (!m_parentWatch->Start())
        return QStringLiteral("window 0x%1 went away").arg(window, 0, 16).toStdString();

    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    winId();
    m_hostWindow.reset(QWindow::fromWinId(window));
    windowHandle()->setParent(m_hostWindow.get());
    m_view.KeepUnscaledFontSize(m_font.Size);
    FollowParentSize(parentRect->size());
    show();
    return {};
}

void frmSS::FollowParentSize(QSize size)
{
    setGeometry(0, 0, size.width(), size.height());
    // The figure follows the parent's width against the primary screen's. The root window
    // spans every monitor, so its width would blow the figure up on two; there it keeps
    // the size the full-screen run shows.
    m_view.FitFontToSurface(m_font, m_onRootWindow);
}

void frmSS::ShowSettings()
{
    frmOptions dialog(m_session.State(), m_font, m_store, m_session.Engine().Directory(), QLocale(), this);
    dialog.exec();
}

void frmSS::ShowFailure(const QString &programName, const Failure &failure)
{
    if (!failure.line.empty())
        std::fprintf(stderr, "%s: %s\n", qPrintable(programName), failure.line.c_str());
    QMessageBox::critical(nullptr, QString::fromStdString(failure.title), QString::fromStdString(failure.text),
                          QMessageBox::Ok);
}

void frmSS::ReportError(const std::string &line)
{
    std::fprintf(stderr, "%s: %s\n", qPrintable(m_program.name), line.c_str());
}

void frmSS::RestoreDesktop()
{
    if (m_cursorHidden) {
        QGuiApplication::restoreOverrideCursor();
        m_cursorHidden = false;
    }
    if (!m_wayland)
        m_systemFlag.SetActive(true);
}

void frmSS::KeepOffTaskbar(QWidget *window)
{
    // A Wayland window's id is no X11 window, and a full-screen surface there has no
    // task-bar entry to keep off.
    if (!m_wayland)
        m_x11.KeepOffTaskbar(static_cast<std::uint32_t>(window->winId()));
}

void frmSS::EndProcess(int status)
{
    // Nothing is torn down by hand: the timers, the socket and the windows go with the
    // process. Letting Qt unwind an embedded window can hang on the foreign parent.
    std::fflush(nullptr);
    std::_Exit(status);
}

void frmSS::TakeFocus()
{
    raise();
    activateWindow();
    setFocus(Qt::OtherFocusReason);
    GrabKeyboard();
}

bool frmSS::GrabKeyboard()
{
    // A key must end the saver even where the window manager keeps the focus elsewhere
    // (focus-stealing prevention), so the keyboard is grabbed. Asking again while the
    // grab is held only renews it.
    if (m_wayland || m_session.IsPreview() || !isVisible() || !windowHandle())
        return false;
    return windowHandle()->setKeyboardGrabEnabled(true);
}

bool frmSS::HandleInput(QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress: m_session.OnKeyDown(); return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: m_session.OnMouseDown(); return true;
    case QEvent::Enter:
        // Where the pointer enters the saver's surfaces is where it rests, the first
        // position seen. A Wayland compositor tells it only with the enter, and its
        // first move is already the user's; taken as the resting place, that move would
        // be let pass. X11 keeps to the moves, as the saver always has.
        if (m_wayland) {
            const QPointF p = static_cast<QEnterEvent *>(event)->globalPosition();
            m_session.OnMouseMove(static_cast<float>(p.x()), static_cast<float>(p.y()));
        }
        return false;
    case QEvent::MouseMove: {
        // Screen positions, so that moves over the other screens' windows count alike.
        const QPointF p = static_cast<QMouseEvent *>(event)->globalPosition();
        m_session.OnMouseMove(static_cast<float>(p.x()), static_cast<float>(p.y()));
        return true;
    }
    default: return false;
    }
}

void frmSS::keyPressEvent(QKeyEvent *event) { HandleInput(event); }

void frmSS::mousePressEvent(QMouseEvent *event) { HandleInput(event); }

void frmSS::mouseMoveEvent(QMouseEvent *event) { HandleInput(event); }

void frmSS::enterEvent(QEnterEvent *event) { HandleInput(event); }

void frmSS::closeEvent(QCloseEvent *event)
{
    event->ignore();
    m_session.Unload();
}

bool frmSS::eventFilter(QObject *watched, QEvent *event)
{
    if (m_otherScreens.contains(qobject_cast<QWidget *>(watched)) && HandleInput(event))
        return true;
    return QWidget::eventFilter(watched, event);
}
