#pragma once

#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <string>

namespace temperd {

// A connection as the HTTP library reads and writes one request on it: first the bytes
// already read for it, then the socket, and everything by one deadline. The library's own
// stream gives each wait a fresh timeout, so a client that sends or takes a byte at a time
// could hold it for ever.
class DeadlineStream : public httplib::Stream {
public:
    DeadlineStream(int fd, std::string bytes, std::chrono::steady_clock::time_point deadline);

    bool is_readable() const override;
    bool is_writable() const override;
    ssize_t read(char *ptr, size_t size) override;
    ssize_t write(const char *ptr, size_t size) override;
    void get_remote_ip_and_port(std::string &ip, int &port) const override;
    void get_local_ip_and_port(std::string &ip, int &port) const override;
    int socket() const override { return m_fd; }

    // All the bytes the library has taken.
    std::size_t Taken() const { return m_taken; }
    // The bytes read for it that it has not taken.
    std::string Rest() const { return m_bytes.substr(m_offset); }

private:
    // Until the socket is ready for the events or the deadline passes; false then.
    bool WaitFor(short events) const;

    int m_fd;
    std::string m_bytes;
    std::size_t m_offset = 0;
    std::size_t m_taken = 0;
    std::chrono::steady_clock::time_point m_deadline;
};

} // namespace temperd
