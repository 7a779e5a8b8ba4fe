// A listener at the process's descriptor limit with a client waiting: accepting
// fails for want of a descriptor until one is free again.
#include "DriverSupport.h"

#include <arpa/inet.h>
#include <atomic>
#include <dlfcn.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace drivertest;
using testsupport::PumpUntil;

namespace {
std::atomic<int> acceptCalls{0};
} // namespace

// Counts the process's accept4 calls, passing each on to the C library's (or to the
// sanitizer's wrapper of it).
extern "C" int accept4(int fd, sockaddr *__restrict address, socklen_t *__restrict length, int flags)
{
    using Accept4 = int (*)(int, sockaddr *, socklen_t *, int);
    static const auto next = reinterpret_cast<Accept4>(::dlsym(RTLD_NEXT, "accept4"));
    ++acceptCalls;
    return next(fd, address, length, flags);
}

namespace {

// Takes every free descriptor below a lowered limit, and gives all back on release.
class DescriptorHog {
public:
    DescriptorHog()
    {
        ::getrlimit(RLIMIT_NOFILE, &m_saved);
        rlimit lowered = m_saved;
        lowered.rlim_cur = std::min<rlim_t>(m_saved.rlim_cur, 1024);
        ::setrlimit(RLIMIT_NOFILE, &lowered);
        int fd = -1;
        while ((fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0)
            m_taken.push_back(fd);
        m_error = errno;
    }
    DescriptorHog(const DescriptorHog &) = delete;
    DescriptorHog &operator=(const DescriptorHog &) = delete;
    ~DescriptorHog() { Release(); }

    void Release()
    {
        for (int fd : m_taken)
            ::close(fd);
        m_taken.clear();
        ::setrlimit(RLIMIT_NOFILE, &m_saved);
    }
    bool Exhausted() const { return !m_taken.empty() && m_error == EMFILE; }

private:
    rlimit m_saved{};
    int m_error = 0;
    std::vector<int> m_taken;
};

// Mended: out of descriptors, the listener asked again at once for the connection it
// could not take, and spun through failed accepts without end; nobody was told, and
// the client was neither accepted nor refused.
TEST(AcceptLimit, ListenerBacksOffTellsOnceAndAcceptsWhenADescriptorIsFree)
{
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizers' runtime tests memory through a pipe of its own; with every
    // descriptor taken it reports objects it cannot read as faults that are not there.
    GTEST_SKIP() << "needs descriptors the sanitizer runtime takes";
#endif
    Recorder events;
    CSocketDriver listener(&events);
    listener.Listen();
    std::unique_ptr<CSocketDriver> server;
    events.onRequest = [&](int32_t id) {
        server = std::make_unique<CSocketDriver>();
        server->Accept(id);
    };
    const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(listener.LocalPort()));

    DescriptorHog hog;
    ASSERT_TRUE(hog.Exhausted());
    // The handshake completes in the kernel; the connection waits to be accepted.
    ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    acceptCalls = 0;
    testsupport::Settle(2000, [] { modSocketDriver::EventLoop().ProcessEvents(50); });
    const int calls = acceptCalls;
    EXPECT_GE(calls, 1);
    EXPECT_LE(calls, 20) << "accepts tried in 2 s";
    ASSERT_EQ(events.errors.size(), 1u);
    EXPECT_EQ(events.errors[0].number, 10024);
    EXPECT_EQ(events.errors[0].description, "Too many open files.");
    EXPECT_EQ(events.errors[0].source, "CSocketDriver.PostSocket");
    EXPECT_EQ(listener.State(), CSocketDriver::kStateListening) << "still listening";
    EXPECT_TRUE(events.requests.empty());

    hog.Release();
    ASSERT_TRUE(PumpUntil([&] { return server != nullptr; }, 3000));
    EXPECT_EQ(server->State(), CSocketDriver::kStateConnected);
    EXPECT_EQ(events.errors.size(), 1u);
    ::close(client);
}

} // namespace
