#include "frmSS.h"

#include "CoreQt.h"
#include "SaverSocket.h"
#include "SocketErrors.h"
#include "platform/ParentWindowWatch.h"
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

#include <chrono>
#include <cstdio>
#include <cstdlib>

frmSS::frmSS(SaverSocket &ws, Program program, QWidget *parent)
    : QWidget(parent), m_program(std::move(program)),
      m_random(static_cast<std::mt19937::result_type>(std::chrono::system_clock::now().time_since_epoch().count())),
      m_view(*this, m_font, [this] { TakeFocus(); }),
      m_engine(m_state, m_font, m_view, ws, m_clock, m_store,
               {m_program.requestTag, m_program.policy, [this] { return m_unit(m_random); },
                coreqt::ToLocaleInfo(QLocale())}),
      m_systemFlag(m_x11)
{
    setWindowTitle(m_program.name);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);

    auto *terminations = new TerminationSignals(this);
    connect(terminations, &TerminationSignals::Received, this, [this] {
        // A stop while the box of a failed bind is up ends as that failure does: with
        // nothing written, since nothing was read.
        if (m_bindFailed)
            std::_Exit(1);
        Unload();
    });
    terminations->Install();
}

frmSS::~frmSS()
{
    // The foreign parent window would take this widget's native window down with it.
    if (m_hostWindow && windowHandle())
        windowHandle()->setParent(nullptr);
}

std::optional<int> frmSS::Load(const commandline::Options &options)
{
    if (const auto failure = m_engine.Load()) {
        m_bindFailed = true;
        ShowBindFailure(*failure);
        return 1;
    }
    m_view.KeepUnscaledFontSize(m_font.Size);
    m_state.PreviewParent = options.previewParent;

    switch (options.mode) {
    case commandline::RunMode::FullScreen: RunFullScreen(); break;
    case commandline::RunMode::Preview: {
        m_engine.Ticks().noRefocus = true;
        const std::uint32_t window = options.rootWindow ? m_x11.RootWindowId() : options.windowId;
        const QString error = RunPreview(window);
        if (!error.isEmpty()) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(m_program.name), qPrintable(error));
            return 2;
        }
        break;
    }
    case commandline::RunMode::Settings:
        m_engine.Ticks().noRefocus = true;
        ShowSettings();
        Unload();
    }
    m_engine.Display().MoveLabel();
    return std::nullopt;
}

void frmSS::RunFullScreen()
{
    m_state.IsPreview = false;
    m_input.isPreview = false;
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
        blank->setGeometry(screen->geometry());
        m_x11.KeepOffTaskbar(static_cast<std::uint32_t>(blank->winId()));
        blank->showFullScreen();
        m_otherScreens << blank;
    }
    setGeometry(primary->geometry());
    m_x11.KeepOffTaskbar(static_cast<std::uint32_t>(winId()));
    showFullScreen();

    QGuiApplication::setOverrideCursor(Qt::BlankCursor);
    m_cursorHidden = true;
    // The whole desktop is see-through, not only the primary screen.
    mWinTrans::SetTransparency(m_state.Transparency, this);
    for (QWidget *blank : m_otherScreens)
        mWinTrans::SetTransparency(m_state.Transparency, blank);
    TakeFocus();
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
}

QString frmSS::RunPreview(std::uint32_t window)
{
    m_state.IsPreview = true;
    m_input.isPreview = true;
    if (!m_x11.IsOpen())
        return QStringLiteral("cannot open the X display to find window 0x%1").arg(window, 0, 16);
    const std::optional<QRect> parentRect = m_x11.WindowGeometry(window);
    if (!parentRect)
        return QStringLiteral("there is no window 0x%1 (%2) to draw in").arg(window, 0, 16).arg(window);

    m_onRootWindow = window == m_x11.RootWindowId();
    m_parentWatch = new ParentWindowWatch(m_x11, window, this);
    connect(m_parentWatch, &ParentWindowWatch::Resized, this, &frmSS::FollowParentSize);
    connect(m_parentWatch, &ParentWindowWatch::Destroyed, this, [this] { Unload(); });
    if (!m_parentWatch->Start())
        return QStringLiteral("window 0x%1 went away").arg(window, 0, 16);

    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    winId();
    m_hostWindow.reset(QWindow::fromWinId(window));
    windowHandle()->setParent(m_hostWindow.get());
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
    frmOptions dialog(m_state, m_font, m_store, m_engine.Directory(), QLocale(), this);
    dialog.exec();
}

void frmSS::ShowBindFailure(const SaverSocket::Failure &failure)
{
    QString text;
    QString title;
    if (failure.number == sockerr::InvalidParameter) {
        text = QStringLiteral("Какая-то программа защиты не даёт работать с сетью.\r\n"
                              "Возможно антивирус или фаервол.\r\n"
                              "Работа программы невозможна!");
        title = QStringLiteral("Блокировано открытие порта...");
    } else {
        text = QStringLiteral("Номер: %1\r\n%2").arg(failure.number).arg(QString::fromStdString(failure.description));
        title = QStringLiteral("Ошибка загрузки: Form_Load Error");
    }
    QMessageBox::critical(nullptr, title, text, QMessageBox::Ok);
}

void frmSS::RestoreDesktop()
{
    if (m_cursorHidden) {
        QGuiApplication::restoreOverrideCursor();
        m_cursorHidden = false;
    }
    m_systemFlag.SetActive(true);
}

void frmSS::Unload()
{
    RestoreDesktop();
    // The store flushes every write to its file before it returns.
    if (!m_engine.SaveReading())
        std::fprintf(stderr, "%s: the last reading was not saved: %s\n", qPrintable(m_program.name),
                     m_store.LastError().c_str());
    // Nothing is torn down by hand: the timers, the socket and the windows go with the
    // process. Letting Qt unwind an embedded window can hang on the foreign parent.
    std::fflush(nullptr);
    std::_Exit(0);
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
    if (m_state.IsPreview || !isVisible() || !windowHandle())
        return false;
    return windowHandle()->setKeyboardGrabEnabled(true);
}

bool frmSS::HandleInput(QEvent *event)
{
    bool end = false;
    switch (event->type()) {
    case QEvent::KeyPress: end = m_input.OnKeyDown(); break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: end = m_input.OnMouseDown(); break;
    case QEvent::MouseMove: {
        // Screen positions, so that moves over the other screens' windows count alike.
        const QPointF p = static_cast<QMouseEvent *>(event)->globalPosition();
        end = m_input.OnMouseMove(static_cast<float>(p.x()), static_cast<float>(p.y()));
        break;
    }
    default: return false;
    }
    if (end)
        Unload();
    return true;
}

void frmSS::keyPressEvent(QKeyEvent *event) { HandleInput(event); }

void frmSS::mousePressEvent(QMouseEvent *event) { HandleInput(event); }

void frmSS::mouseMoveEvent(QMouseEvent *event) { HandleInput(event); }

void frmSS::closeEvent(QCloseEvent *event)
{
    event->ignore();
    Unload();
}

bool frmSS::eventFilter(QObject *watched, QEvent *event)
{
    if (m_otherScreens.contains(qobject_cast<QWidget *>(watched)) && HandleInput(event))
        return true;
    return QWidget::eventFilter(watched, event);
}
