#include "StatusServer.h"

#include "ApiJson.h"
#include "GatedHttpServer.h"
#include "HoursQuery.h"
#include "Metrics.h"
#include "PageLanguage.h"
#include "StatusPage.h"

#include <chrono>
#include <httplib.h>

namespace temperd {

namespace {

// A Raspberry Pi serves a page to a household: a few workers do, and a browser opens at
// most six connections to a server.
ConnectionGate::Limits Limits()
{
    ConnectionGate::Limits limits;
    limits.connections = 64;
    limits.workers = 4;
    // Browsers send their header at once: seconds are plenty even over a poor Wi-Fi, and
    // they bound how long a client that does not can hold a place.
    limits.headerTime = std::chrono::seconds(5);
    // The page is some tens of kilobytes, the history's JSON up to a few hundred.
    limits.answerTime = std::chrono::seconds(10);
    // Each of the library's lines is capped at 8 KiB; a browser's whole header is under 2.
    limits.headerBytes = 16 * 1024;
    limits.requestsPerConnection = 100;
    return limits;
}
// Points of the API's history: about one per pixel of a wide screen's plot.
constexpr int kCurvePoints = 1440;
// Points of the page's curve: fine enough for its 800 units of width, and small enough that
// a phone draws a month at once.
constexpr int kPagePoints = 480;

std::time_t StepOf(int hours, int points)
{
    return std::max<std::time_t>(1, (static_cast<std::time_t>(hours) * 3600 + points - 1) / points);
}

void Refuse(httplib::Response &response, int status, const std::string &text)
{
    response.status = status;
    response.set_content(text + "\n", "text/plain; charset=utf-8");
}

} // namespace

StatusServer::StatusServer(const StatusReport &report)
    : m_report(report), m_server(std::make_unique<GatedHttpServer>(Limits()))
{
    // GET and HEAD carry no body.
    m_server->set_payload_max_length(1024);
    m_server->set_default_headers(
        {{"X-Content-Type-Options", "nosniff"}, {"Cache-Control", "no-store"}, {"Referrer-Policy", "no-referrer"}});
    Route();
}

StatusServer::~StatusServer() { Stop(); }

bool StatusServer::HoursOf(const httplib::Request &request, httplib::Response &response, int &hours) const
{
    std::optional<std::string> value;
    if (request.has_param("hours"))
        value = request.get_param_value("hours");
    const auto parsed = hoursquery::Parse(value, m_report.KeepDays() * 24);
    if (!parsed.hours) {
        Refuse(response, 400, parsed.error);
        return false;
    }
    hours = *parsed.hours;
    return true;
}

void StatusServer::Route()
{
    // Nothing here changes state: any other method is refused before a route is looked up.
    m_server->set_pre_routing_handler([](const httplib::Request &request, httplib::Response &response) {
        if (request.method == "GET" || request.method == "HEAD")
            return httplib::Server::HandlerResponse::Unhandled;
        response.set_header("Allow", "GET, HEAD");
        Refuse(response, 405, "only GET and HEAD are served here");
        return httplib::Server::HandlerResponse::Handled;
    });
    m_server->set_error_handler([](const httplib::Request &, httplib::Response &response) {
        if (response.body.empty())
            Refuse(response, response.status, response.status == 404 ? "no such page" : "bad request");
    });
    const auto page = [this](const httplib::Request &request, httplib::Response &response, int hours) {
        const std::time_t now = std::time(nullptr);
        const auto snapshot = m_report.Collect(now);
        const auto curve = m_report.Curve(now, hours, kPagePoints);
        const PageLanguage language = ChoosePageLanguage(request.get_header_value("Accept-Language"));
        response.set_header("Content-Security-Policy", statuspage::kContentSecurityPolicy);
        response.set_header("Vary", "Accept-Language");
        response.set_content(statuspage::Render(snapshot, curve, hours, StepOf(hours, kPagePoints), language),
                             "text/html; charset=utf-8");
    };
    m_server->Get(
        "/", [page](const httplib::Request &request, httplib::Response &response) { page(request, response, 24); });
    m_server->Get("/history", [this, page](const httplib::Request &request, httplib::Response &response) {
        int hours = 0;
        if (HoursOf(request, response, hours))
            page(request, response, hours);
    });
    m_server->Get("/metrics", [this](const httplib::Request &, httplib::Response &response) {
        response.set_content(metrics::Render(m_report.Collect(std::time(nullptr))), "text/plain; version=0.0.4");
    });
    m_server->Get("/api/v1/reading", [this](const httplib::Request &, httplib::Response &response) {
        response.set_content(apijson::Reading(m_report.Collect(std::time(nullptr))), "application/json");
    });
    m_server->Get("/api/v1/history", [this](const httplib::Request &request, httplib::Response &response) {
        int hours = 0;
        if (!HoursOf(request, response, hours))
            return;
        const std::time_t now = std::time(nullptr);
        const auto spans = m_report.Curve(now, hours, kCurvePoints);
        const std::time_t step = StepOf(hours, kCurvePoints);
        response.set_content(apijson::History(spans, now - static_cast<std::time_t>(hours) * 3600, now, step),
                             "application/json");
    });
}

std::string StatusServer::Start(const std::string &address, std::uint16_t port)
{
    // Port 0 is for tests: bind_to_port does not tell the port it got.
    const int bound =
        port == 0 ? m_server->bind_to_any_port(address) : (m_server->bind_to_port(address, port) ? port : -1);
    if (bound <= 0)
        return "cannot serve the status page on " + address + ":" + std::to_string(port)
               + " (TCP): the address is not this host's or the port is taken";
    m_port = static_cast<std::uint16_t>(bound);
    m_server->StartGate();
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    return {};
}

void StatusServer::Stop()
{
    if (!m_thread.joinable())
        return;
    // A stop before the listening loop has begun would be missed: wait for it to run.
    for (int i = 0; i < 2000 && !m_server->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    m_server->stop();
    m_thread.join();
    m_server->StopConnections();
}

} // namespace temperd
