#include "SaverSession.h"

#include "SettingsStore.h"
#include "SocketErrors.h"

#include <chrono>

namespace {

// A failed start-up ends the program with this status; a window the command line names
// that cannot be used, with kBadWindowStatus, as a bad command line does.
constexpr int kFailedStartStatus = 1;
constexpr int kBadWindowStatus = 2;
constexpr int kEndedStatus = 0;

} // namespace

SaverSession::SaverSession(SessionWindow &window, SaverView &view, FontObject &font, SaverSocket &socket,
                           SaverClock &clock, SettingsStore &store, Setup setup)
    : m_window(window), m_store(store),
      m_random(static_cast<std::mt19937::result_type>(std::chrono::system_clock::now().time_since_epoch().count())),
      m_engine(m_state, font, view, socket, clock, store,
               {std::move(setup.requestTag), setup.policy,
                setup.random ? std::move(setup.random) : std::function<double()>([this] { return m_unit(m_random); }),
                setup.locale})
{
}

SessionWindow::Failure SaverSession::BindFailure(const SaverSocket::Failure &failure)
{
    // Windows reports 87 when a protection program keeps the saver off the network; what
    // the user can do about it differs from any other failure, so it is said in words.
    if (failure.number == sockerr::InvalidParameter)
        return {"Блокировано открытие порта...",
                "Какая-то программа защиты не даёт работать с сетью.\r\n"
                "Возможно антивирус или фаервол.\r\n"
                "Работа программы невозможна!",
                "", kFailedStartStatus};
    return {"Ошибка загрузки: Form_Load Error",
            "Номер: " + std::to_string(failure.number) + "\r\n" + failure.description, "", kFailedStartStatus};
}

SessionWindow::Failure SaverSession::StartFailure(const SaverSocket::Failure &failure)
{
    SessionWindow::Failure shown = BindFailure(failure);
    // Under a screen-saver host nobody may be there to read the box; the host keeps what
    // its savers write to the error output.
    shown.line =
        "the socket library cannot start: " + failure.description + " (" + std::to_string(failure.number) + ")";
    return shown;
}

std::optional<int> SaverSession::Load(const commandline::Options &options)
{
    if (const auto failure = m_engine.Load()) {
        m_bindFailed = true;
        const SessionWindow::Failure shown = BindFailure(*failure);
        m_window.ShowFailure(shown);
        return shown.status;
    }
    m_state.PreviewParent = options.previewParent;
    // The one place the run mode's preview state is set; everything else reads it.
    m_state.IsPreview = options.mode == commandline::RunMode::Preview;

    switch (options.mode) {
    case commandline::RunMode::FullScreen:
        if (const std::string error = m_window.RunFullScreen(); !error.empty()) {
            m_window.ReportError(error);
            return kFailedStartStatus;
        }
        break;
    case commandline::RunMode::Preview:
        m_engine.Ticks().noRefocus = true;
        if (const std::string error = m_window.RunPreview(options); !error.empty()) {
            m_window.ReportError(error);
            return kBadWindowStatus;
        }
        break;
    case commandline::RunMode::Settings:
        // The timers go on behind the dialog and must not take the focus from it.
        m_engine.Ticks().noRefocus = true;
        m_window.ShowSettings();
        Unload();
        return std::nullopt;
    }
    m_engine.Display().MoveLabel();
    return std::nullopt;
}

void SaverSession::Unload()
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    m_window.RestoreDesktop();
    // The store has written the reading through to its file or the registry by the time
    // it returns; nothing after this would save it.
    if (!m_engine.SaveReading())
        m_window.ReportError("the last reading was not saved: " + m_store.LastError());
    m_window.EndProcess(kEndedStatus);
}

void SaverSession::Stop()
{
    if (m_bindFailed) {
        m_window.EndProcess(kFailedStartStatus);
        return;
    }
    Unload();
}

void SaverSession::OnKeyDown()
{
    if (!m_state.IsPreview)
        Unload();
}

void SaverSession::OnMouseDown()
{
    if (!m_state.IsPreview)
        Unload();
}

void SaverSession::OnMouseMove(float x, float y)
{
    if (!m_state.IsPreview && m_input.OnMouseMove(x, y))
        Unload();
}
