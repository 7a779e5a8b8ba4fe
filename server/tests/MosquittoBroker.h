#pragma once

#include "FreePort.h"
#include "Process.h"

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <netinet/in.h>
#include <pwd.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

// A real mosquitto broker that a test starts on a free loopback port with a configuration
// of its own, stops and starts again on the same port; and mosquitto_pub to publish to it.
class MosquittoBroker {
public:
    // extraConfig goes into the listener's configuration (authentication, TLS).
    MosquittoBroker(std::filesystem::path dir, const std::string &extraConfig) : m_dir(std::move(dir))
    {
        m_port = FreeTcpPort();
        // As root mosquitto changes to its own user, who could not read the test's files.
        const passwd *user = ::getpwuid(::geteuid());
        std::ofstream(Config()) << "user " << (user != nullptr ? user->pw_name : "root") << "\n"
                                << "persistence false\n"
                                << "log_dest file " << (m_dir / "broker.log").string() << "\n"
                                << "log_type all\n"
                                << "listener " << m_port << " 127.0.0.1\n"
                                << extraConfig;
    }

    // Starts the broker and waits until it takes connections.
    bool Start()
    {
        m_process =
            std::make_unique<testsupport::ChildProcess>(std::vector<std::string>{MOSQUITTO_BROKER, "-c", Config()});
        for (int i = 0; i < 100; ++i) {
            if (Accepts())
                return true;
            if (!m_process->Running())
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    void Stop()
    {
        if (!m_process)
            return;
        m_process->Signal(SIGTERM);
        m_process->WaitExit(std::chrono::seconds(5));
        m_process.reset();
    }

    // A signal to the broker: SIGSTOP freezes it as a hung broker would be, SIGCONT thaws it.
    void Signal(int number)
    {
        if (m_process)
            m_process->Signal(number);
    }

    // Publishes one message; arguments are mosquitto_pub's further options (-r, -u, ...).
    bool Publish(const std::string &topic, const std::string &payload, std::vector<std::string> options = {}) const
    {
        options.insert(options.begin(), {"-m", payload});
        return RunPublisher(topic, options);
    }

    // Publishes a file's content, for a payload too long for a command line.
    bool PublishFile(const std::string &topic, const std::string &path, std::vector<std::string> options = {}) const
    {
        options.insert(options.begin(), {"-f", path});
        return RunPublisher(topic, options);
    }

    std::uint16_t Port() const { return m_port; }

    std::string Log() const
    {
        std::ifstream in(m_dir / "broker.log");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    bool RunPublisher(const std::string &topic, const std::vector<std::string> &options) const
    {
        std::vector<std::string> argv{MOSQUITTO_PUB, "-h", "127.0.0.1", "-p", std::to_string(m_port), "-t", topic};
        argv.insert(argv.end(), options.begin(), options.end());
        testsupport::ChildProcess publisher(argv);
        return publisher.WaitExit(std::chrono::seconds(5)) == 0;
    }

    std::string Config() const { return (m_dir / "mosquitto.conf").string(); }

    static std::uint16_t FreeTcpPort() { return FreeLoopbackPort(SOCK_STREAM); }

    bool Accepts() const
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(m_port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool connected = ::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) == 0;
        ::close(fd);
        return connected;
    }

    std::filesystem::path m_dir;
    std::uint16_t m_port = 0;
    std::unique_ptr<testsupport::ChildProcess> m_process;
};
