#pragma once

#include <arpa/inet.h>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

// A broker of a few lines for what mosquitto cannot be made to do: refuse MQTT 5 as an
// MQTT 3.1.1 broker does, or end a connection giving an MQTT 5 reason. It takes
// connections on a loopback port one after another, on a thread of its own, and hands
// each to the next of the test's scripts once its CONNECT has come. The last connection
// stays open until the broker goes, so that the client does not see it end.
class ScriptedMqttBroker {
public:
    using Bytes = std::vector<std::uint8_t>;

    class Connection {
    public:
        explicit Connection(int fd) : m_fd(fd) {}

        // The next packet whole (first byte, length, body), or nothing when the peer is
        // gone or sends nothing within a few seconds.
        std::optional<Bytes> Receive()
        {
            Bytes packet;
            if (!ReceiveInto(packet, 1))
                return std::nullopt;
            std::size_t length = 0;
            for (int shift = 0;; shift += 7) {
                if (shift > 21 || !ReceiveInto(packet, 1))
                    return std::nullopt;
                length |= std::size_t(packet.back() & 0x7f) << shift;
                if ((packet.back() & 0x80) == 0)
                    break;
            }
            if (!ReceiveInto(packet, length))
                return std::nullopt;
            return packet;
        }

        bool Send(const Bytes &bytes)
        {
            return ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size());
        }

        void Close()
        {
            if (m_fd >= 0)
                ::close(m_fd);
            m_fd = -1;
        }

        // The packet identifier of a SUBSCRIBE, for its SUBACK.
        static Bytes PacketId(const Bytes &subscribe) { return {subscribe[2], subscribe[3]}; }

    private:
        bool ReceiveInto(Bytes &packet, std::size_t count)
        {
            while (count > 0) {
                pollfd ready{m_fd, POLLIN, 0};
                if (::poll(&ready, 1, 10000) != 1)
                    return false;
                std::uint8_t buffer[4096];
                const ssize_t got = ::recv(m_fd, buffer, std::min(count, sizeof buffer), 0);
                if (got <= 0)
                    return false;
                packet.insert(packet.end(), buffer, buffer + got);
                count -= std::size_t(got);
            }
            return true;
        }

        int m_fd;
    };

    // A script gets the connection and the protocol level of its CONNECT (4 for MQTT
    // 3.1.1, 5 for MQTT 5).
    using Script = std::function<void(Connection &, int level)>;

    explicit ScriptedMqttBroker(std::vector<Script> scripts) : m_scripts(std::move(scripts))
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof local;
        if (::bind(m_listener, reinterpret_cast<sockaddr *>(&local), sizeof local) == 0 && ::listen(m_listener, 4) == 0
            && ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&local), &size) == 0)
            m_port = ntohs(local.sin_port);
        m_thread = std::thread([this] { Run(); });
    }

    ~ScriptedMqttBroker()
    {
        m_stopping = true;
        m_thread.join();
        ::close(m_listener);
    }

    ScriptedMqttBroker(const ScriptedMqttBroker &) = delete;
    ScriptedMqttBroker &operator=(const ScriptedMqttBroker &) = delete;

    std::uint16_t Port() const { return m_port; }

    // The protocol level of each CONNECT so far, in order.
    std::vector<int> Levels() const
    {
        const std::lock_guard lock(m_mutex);
        return m_levels;
    }

private:
    void Run()
    {
        std::optional<Connection> last;
        for (const Script &script : m_scripts) {
            const int fd = Accept();
            if (fd < 0)
                return;
            if (last)
                last->Close();
            last.emplace(fd);
            const auto connect = last->Receive();
            // The CONNECT's variable header: "MQTT" as a two-byte-long string, then the level.
            const std::size_t at = connect ? connect->size() - Remaining(*connect) + 6 : 0;
            if (!connect || (*connect)[0] != 0x10 || connect->size() <= at)
                return;
            const int level = (*connect)[at];
            {
                const std::lock_guard lock(m_mutex);
                m_levels.push_back(level);
            }
            script(*last, level);
        }
        while (!m_stopping)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (last)
            last->Close();
    }

    int Accept()
    {
        while (!m_stopping) {
            pollfd ready{m_listener, POLLIN, 0};
            if (::poll(&ready, 1, 100) == 1)
                return ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        }
        return -1;
    }

    static std::size_t Remaining(const Bytes &packet)
    {
        std::size_t i = 1;
        while (i < packet.size() && (packet[i] & 0x80) != 0)
            ++i;
        return packet.size() - i - 1;
    }

    std::vector<Script> m_scripts;
    int m_listener = -1;
    std::uint16_t m_port = 0;
    std::atomic<bool> m_stopping{false};
    mutable std::mutex m_mutex;
    std::vector<int> m_levels;
    std::thread m_thread;
};
