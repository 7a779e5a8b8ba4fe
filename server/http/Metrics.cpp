#include "Metrics.h"

#include <cstdio>

namespace temperd::metrics {

namespace {

void Family(std::string &out, const char *name, const char *type, const char *help)
{
    out += std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " " + type + "\n";
}

std::string Number(double value)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// A label value: backslash, double quote and line feed are escaped, as the format asks.
std::string LabelValue(const std::string &value)
{
    std::string out;
    for (const char c : value) {
        if (c == '\\' || c == '"')
            out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out;
}

} // namespace

std::string Render(const StatusSnapshot &s)
{
    std::string out;
    // With no reading yet the two series are absent rather than a made-up 0, so an alert on
    // the temperature never fires on a server that just started.
    Family(out, "temperd_temperature_celsius", "gauge", "The latest good reading in degrees Celsius.");
    if (s.latest)
        out += "temperd_temperature_celsius " + Number(s.latest->celsius) + "\n";
    Family(out, "temperd_reading_timestamp_seconds", "gauge",
           "When the latest good reading was taken, in seconds since the Unix epoch.");
    if (s.latest)
        out += "temperd_reading_timestamp_seconds " + std::to_string(s.latest->measuredAt) + "\n";
    Family(out, "temperd_source_up", "gauge", "1 when the last read of the source gave a reading, else 0.");
    out += std::string("temperd_source_up ") + (s.health.up ? "1" : "0") + "\n";
    // Only an MQTT source keeps a connection; for the others the series is absent rather than
    // a 0 that would read as a broker lost.
    Family(out, "temperd_mqtt_connected", "gauge", "1 while connected to the MQTT broker, else 0.");
    if (s.link)
        out += std::string("temperd_mqtt_connected ") + (s.link->connected ? "1" : "0") + "\n";
    Family(out, "temperd_requests_total", "counter", "Saver requests since start, by what became of them.");
    out += "temperd_requests_total{result=\"answered\"} " + std::to_string(s.requests.answered) + "\n";
    out += "temperd_requests_total{result=\"rate_limited\"} " + std::to_string(s.requests.rateLimited) + "\n";
    out += "temperd_requests_total{result=\"malformed\"} " + std::to_string(s.requests.malformed) + "\n";
    Family(out, "temperd_source_reads_total", "counter", "Reads of the source since start, by outcome.");
    out += "temperd_source_reads_total{result=\"ok\"} " + std::to_string(s.health.goodReads) + "\n";
    out += "temperd_source_reads_total{result=\"failed\"} " + std::to_string(s.health.failedReads) + "\n";
    Family(out, "temperd_history_ok", "gauge", "1 when the history is written to its file, else 0.");
    out += std::string("temperd_history_ok ") + (s.historyProblem.empty() ? "1" : "0") + "\n";
    Family(out, "temperd_build_info", "gauge", "The running build; always 1.");
    out += "temperd_build_info{version=\"" + LabelValue(s.version) + "\"} 1\n";
    return out;
}

} // namespace temperd::metrics
