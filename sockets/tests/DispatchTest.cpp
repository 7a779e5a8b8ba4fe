#include "modSocketDriver.h"
#include "LayerSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace modSocketDriver;
using testsupport::Loopback;
using testsupport::PortOf;
using testsupport::PumpUntil;

namespace {

struct Call {
    int32_t hwnd;
    uint32_t msg;
    int32_t wParam;
    int32_t lParam;
};

// A socket object as the dispatcher sees it: it only counts what reaches it.
class RecordingOwner : public ISocketOwner {
public:
    int32_t WndProc(int32_t hwnd, uint32_t uMsg, int32_t wParam, int32_t lParam) override
    {
        calls.push_back({hwnd, uMsg, wParam, lParam});
        if (onCall)
            onCall();
        return 42;
    }
    std::vector<Call> calls;
    std::function<void()> onCall;
};

// Holds the library for the test, as one live socket object would, and checks that
// the test left no registration behind.
class Dispatch : public ::testing::Test {
protected:
    void SetUp() override { InitiateProcesses(); }
    void TearDown() override
    {
        EXPECT_EQ(NotificationWindow(), 0) << "a test left sockets registered";
        FinalizeProcesses();
    }
};

} // namespace

TEST(DispatchHelpers, WordsAndPortConversions)
{
    EXPECT_EQ(LoWord(0x12345678), 0x5678);
    EXPECT_EQ(LoWord(-1), 65535);
    EXPECT_EQ(HiWord(static_cast<int32_t>(0xFFFF0000u)), 65535);
    EXPECT_EQ(HiWord(10061 << 16 | 16), 10061);
    EXPECT_EQ(IntegerToUnsigned(-1), 65535);
    EXPECT_EQ(IntegerToUnsigned(-32768), 32768);
    EXPECT_EQ(IntegerToUnsigned(25002), 25002);
    EXPECT_EQ(UnsignedToInteger(65535), -1);
    EXPECT_EQ(UnsignedToInteger(32768), -32768);
    EXPECT_EQ(UnsignedToInteger(32767), 32767);
    EXPECT_EQ(UnsignedToInteger(0), 0);
    for (int32_t bad : {65536, -1}) {
        try {
            UnsignedToInteger(bad);
            ADD_FAILURE() << bad << " was accepted";
        } catch (const SocketError &e) {
            EXPECT_EQ(e.number, 6);
        }
    }
    EXPECT_EQ(StringFromPointer("10.17.32.16"), "10.17.32.16");
    EXPECT_EQ(StringFromPointer(nullptr), "");
}

TEST(DispatchLibrary, StartAndStopAreCountedOverLiveObjects)
{
    ASSERT_FALSE(Started());
    EXPECT_EQ(InitiateProcesses(), 0);
    EXPECT_EQ(InitiateProcesses(), 0);
    EXPECT_TRUE(Started());
    EXPECT_EQ(UserCount(), 2);
    EXPECT_EQ(FinalizeProcesses(), 0);
    EXPECT_TRUE(Started()) << "the second object still lives";
    EXPECT_EQ(FinalizeProcesses(), 0);
    EXPECT_FALSE(Started());
    EXPECT_EQ(UserCount(), 0);
}

TEST_F(Dispatch, FreedSlotsAreReusedFirst)
{
    RecordingOwner a, b, c;
    RegisterSocket(5, &a, false);
    RegisterSocket(6, &b, false);
    UnregisterSocket(5);
    RegisterSocket(7, &c, false);
    const HandleTable &t = SocketTable();
    EXPECT_EQ(t.Count(), 2);
    EXPECT_EQ(t.SlotOf(7), 1);
    EXPECT_EQ(t.OwnerAt(1), &c);
    EXPECT_EQ(t.SlotOf(6), 2);
    EXPECT_FALSE(IsSocketRegistered(5));
    EXPECT_TRUE(IsSocketRegistered(7));

    // [free, 5]: adding 5 again takes slot 1, and the dispatcher finds slot 1.
    UnregisterSocket(7);
    UnregisterSocket(6);
    RegisterSocket(9, &a, false);
    RegisterSocket(5, &b, false);
    UnregisterSocket(9);
    ASSERT_EQ(SocketTable().SlotOf(5), 2);
    RegisterSocket(5, &c, false);
    EXPECT_EQ(SocketTable().SlotOf(5), 1);
    ASSERT_TRUE(PostNotification(SocketEventMessage, 5, 1));
    ASSERT_TRUE(PumpUntil([&] { return !c.calls.empty(); }));
    EXPECT_TRUE(b.calls.empty());
    UnregisterSocket(5);
    UnregisterSocket(5);
}

TEST_F(Dispatch, NotificationsReachTheirOwnerAndNobodyElse)
{
    RecordingOwner owner, other;
    RegisterSocket(5, &owner, false);
    RegisterSocket(6, &other, false);
    const int32_t window = NotificationWindow();
    ASSERT_NE(window, 0);

    // Unknown socket handle, a look-up completion for a socket handle (the tables
    // are never mixed), and a foreign message number: all dropped.
    PostNotification(SocketEventMessage, 99, 1);
    PostNotification(LookupDoneMessage, 5, 0);
    PostNotification(1234, 5, 1);
    PostNotification(SocketEventMessage, 5, 32 | 10054 << 16);
    ASSERT_TRUE(PumpUntil([&] { return !owner.calls.empty(); }));
    testsupport::Pump();
    ASSERT_EQ(owner.calls.size(), 1u);
    EXPECT_EQ(owner.calls[0].hwnd, window);
    EXPECT_EQ(owner.calls[0].msg, SocketEventMessage);
    EXPECT_EQ(owner.calls[0].wParam, 5);
    EXPECT_EQ(HiWord(owner.calls[0].lParam), 10054);
    EXPECT_EQ(LoWord(owner.calls[0].lParam), 32);
    EXPECT_TRUE(other.calls.empty());

    // Arrival order is kept.
    const int32_t events[] = {1, 2, 8, 16, 32};
    for (int32_t event : events)
        PostNotification(SocketEventMessage, 6, event);
    ASSERT_TRUE(PumpUntil([&] { return other.calls.size() == 5; }));
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(other.calls[i].lParam, events[i]);

    // After ChangeSocketOwner the socket's events reach the new owner.
    ChangeSocketOwner(6, &owner);
    PostNotification(SocketEventMessage, 6, 1);
    ASSERT_TRUE(PumpUntil([&] { return owner.calls.size() == 2; }));
    EXPECT_EQ(other.calls.size(), 5u);
    UnregisterSocket(5);
    UnregisterSocket(6);
}

TEST_F(Dispatch, QueuedNotificationOfAnUnregisteredHandleIsDropped)
{
    RecordingOwner owner, keeper;
    RegisterSocket(6, &keeper, false);
    RegisterSocket(5, &owner, false);
    PostNotification(SocketEventMessage, 5, 1);
    UnregisterSocket(5);
    testsupport::Pump();
    EXPECT_TRUE(owner.calls.empty());
    UnregisterSocket(6);
}

TEST_F(Dispatch, TheWindowLivesFromFirstRegistrationToLast)
{
    EXPECT_EQ(NotificationWindow(), 0);
    EXPECT_FALSE(PostNotification(SocketEventMessage, 5, 1));
    RecordingOwner owner;
    RegisterSocket(5, &owner, false);
    const int32_t first = NotificationWindow();
    EXPECT_NE(first, 0);
    RegisterSocket(6, &owner, false);
    UnregisterSocket(5);
    EXPECT_EQ(NotificationWindow(), first);
    // A record still queued when the window goes is gone with it.
    PostNotification(SocketEventMessage, 6, 1);
    UnregisterSocket(6);
    EXPECT_EQ(NotificationWindow(), 0);
    EXPECT_EQ(SocketTable().Count(), 0);
    RegisterSocket(6, &owner, false);
    EXPECT_NE(NotificationWindow(), 0);
    EXPECT_NE(NotificationWindow(), first);
    testsupport::Pump();
    EXPECT_TRUE(owner.calls.empty());
    UnregisterSocket(6);

    // Unregistering what was never registered, with no registry: no failure.
    EXPECT_NO_THROW(UnregisterSocket(12345));
    EXPECT_FALSE(IsSocketRegistered(12345));
}

TEST_F(Dispatch, FailedReadinessRequestLeavesTheHandleUnregistered)
{
    RecordingOwner owner;
    try {
        RegisterSocket(987654, &owner, true);
        ADD_FAILURE() << "a handle that is no socket was accepted";
    } catch (const SocketError &e) {
        EXPECT_EQ(e.number, 10038);
        EXPECT_EQ(e.source, "modSocketDriver.RegisterSocket");
        EXPECT_EQ(e.description, "Socket operation on nonsocket.");
    }
    EXPECT_EQ(SocketTable().SlotOf(987654), 1);
    EXPECT_FALSE(IsSocketRegistered(987654));
    UnregisterSocket(987654);
}

namespace {
// An event loop that cannot make a notification sink.
class SinklessLoop : public socklayer::IEventLoop {
public:
    std::unique_ptr<socklayer::INotifier> Watch(int, socklayer::WatchKind, std::function<void()>) override
    {
        return nullptr;
    }
    std::unique_ptr<socklayer::ITimer> StartTimer(int, std::function<void()>) override { return nullptr; }
    std::unique_ptr<socklayer::INotificationSink> CreateSink() override { return nullptr; }
    void ProcessEvents(int) override {}
};
} // namespace

TEST_F(Dispatch, WindowThatCannotBeCreatedIsOutOfMemory)
{
    SetEventLoop(std::make_shared<SinklessLoop>());
    RecordingOwner owner;
    try {
        RegisterSocket(5, &owner, false);
        ADD_FAILURE() << "registered without a window";
    } catch (const SocketError &e) {
        EXPECT_EQ(e.number, 7);
        EXPECT_EQ(e.source, "modSocketDriver.RegisterSocket");
        EXPECT_EQ(e.description, "Out of memory");
    }
    EXPECT_FALSE(IsSocketRegistered(5));
    // The registry stays, so the next registration does not try again.
    EXPECT_NO_THROW(RegisterSocket(6, &owner, false));
    EXPECT_TRUE(IsSocketRegistered(6));
    EXPECT_EQ(NotificationWindow(), 0);
    UnregisterSocket(6);
    SetEventLoop(testsupport::TestEventLoop());
    RegisterSocket(6, &owner, false);
    EXPECT_NE(NotificationWindow(), 0);
    UnregisterSocket(6);
}

TEST_F(Dispatch, FailureInsideWndProcEndsOnlyThatHandling)
{
    RecordingOwner owner;
    owner.onCall = [] { throw SocketError(10054, "CSocketDriver.RecvDataToBuffer", "Connection reset by peer."); };
    RegisterSocket(5, &owner, false);
    PostNotification(SocketEventMessage, 5, 1);
    PostNotification(SocketEventMessage, 5, 1);
    ASSERT_TRUE(PumpUntil([&] { return owner.calls.size() == 2; }));
    UnregisterSocket(5);
}

TEST_F(Dispatch, RealSocketReadinessReachesTheOwner)
{
    RecordingOwner owner;
    const int32_t u = socklayer::CreateSocket(socklayer::SocketKind::Datagram);
    ASSERT_EQ(socklayer::Bind(u, Loopback(0)), 0);
    RegisterSocket(u, &owner, true);
    const int32_t s = socklayer::CreateSocket(socklayer::SocketKind::Datagram);
    socklayer::SendTo(s, "ping", 4, Loopback(PortOf(u)));
    ASSERT_TRUE(PumpUntil([&] { return !owner.calls.empty(); }));
    EXPECT_EQ(owner.calls[0].wParam, u);
    EXPECT_EQ(owner.calls[0].lParam, socklayer::FD_READ);

    socklayer::CloseSocket(u);
    UnregisterSocket(u);
    socklayer::CloseSocket(s);
}

TEST_F(Dispatch, OwnerMayCloseAndUnregisterTheLastSocketWhileHandlingItsEvent)
{
    // The usual reaction to an error: close the socket from inside its own event.
    // That destroys the socket's watch and, being the last socket, the window that
    // is delivering the event; records queued behind it go with the window.
    RecordingOwner owner;
    const int32_t u = socklayer::CreateSocket(socklayer::SocketKind::Datagram);
    ASSERT_EQ(socklayer::Bind(u, Loopback(0)), 0);
    RegisterSocket(u, &owner, true);
    owner.onCall = [&] {
        PostNotification(SocketEventMessage, u, 1);
        socklayer::CloseSocket(u);
        UnregisterSocket(u);
    };
    const int32_t s = socklayer::CreateSocket(socklayer::SocketKind::Datagram);
    socklayer::SendTo(s, "bye", 3, Loopback(PortOf(u)));
    ASSERT_TRUE(PumpUntil([&] { return !owner.calls.empty(); }));
    testsupport::Pump();
    EXPECT_EQ(owner.calls.size(), 1u);
    EXPECT_EQ(NotificationWindow(), 0);
    socklayer::CloseSocket(s);
}

TEST_F(Dispatch, LookUpsCompleteToTheirOwnerUnlessUnregistered)
{
    RecordingOwner socketOwner, resolver, cancelled;
    RegisterSocket(5, &socketOwner, false);
    alignas(8) char block[socklayer::kHostEntryBufferSize] = {};
    alignas(8) char other[socklayer::kHostEntryBufferSize] = {};
    const int32_t h = RegisterResolution("localhost", block, &resolver);
    ASSERT_NE(h, 0);
    const int32_t gone = RegisterResolution("localhost", other, &cancelled);
    socklayer::CancelAsyncRequest(gone);
    UnregisterResolution(gone);
    ASSERT_TRUE(PumpUntil([&] { return !resolver.calls.empty(); }));
    EXPECT_EQ(resolver.calls[0].msg, LookupDoneMessage);
    EXPECT_EQ(resolver.calls[0].wParam, h);
    EXPECT_EQ(HiWord(resolver.calls[0].lParam), 0);
    EXPECT_EQ(socklayer::InetNtoa(socklayer::FirstHostEntryAddress(block)), "127.0.0.1");
    testsupport::Pump();
    EXPECT_TRUE(cancelled.calls.empty());
    EXPECT_TRUE(socketOwner.calls.empty());
    UnregisterResolution(h);
    UnregisterSocket(5);
    EXPECT_EQ(ResolutionTable().Count(), 0) << "pending look-ups are forgotten with the window";
}

TEST_F(Dispatch, AcceptListOwnsHoldersUntilTaken)
{
    std::vector<int32_t> created;
    std::weak_ptr<ISocketOwner> watch;
    // The socket object's own factory comes back afterwards, for the tests that follow
    // in the same process.
    const AcceptHolderFactory before = SetAcceptHolderFactory([&](int32_t h) {
        created.push_back(h);
        auto holder = std::make_shared<RecordingOwner>();
        watch = holder;
        return holder;
    });
    EXPECT_FALSE(IsAcceptRegistered(7));
    RegisterAccept(7);
    EXPECT_EQ(created, std::vector<int32_t>{7});
    ASSERT_TRUE(IsAcceptRegistered(7));
    std::shared_ptr<ISocketOwner> taken = GetAcceptSocket(7);
    EXPECT_EQ(taken, watch.lock());
    UnregisterAccept(7);
    EXPECT_FALSE(IsAcceptRegistered(7));
    EXPECT_FALSE(watch.expired()) << "the taker keeps the holder until it lets go";
    taken.reset();
    EXPECT_TRUE(watch.expired());

    RegisterAccept(8);
    UnregisterAccept(8);
    EXPECT_TRUE(watch.expired()) << "a dropped holder goes with the list entry";
    SetAcceptHolderFactory(nullptr);
    try {
        RegisterAccept(9);
        ADD_FAILURE() << "no factory, yet accepted";
    } catch (const SocketError &e) {
        EXPECT_EQ(e.source, "modSocketDriver.RegisterAccept");
    }
    EXPECT_FALSE(IsAcceptRegistered(9));
    SetAcceptHolderFactory(before);
}

TEST(DispatchLibraryEnd, TablesShrinkWhenTheLibraryStops)
{
    InitiateProcesses();
    RecordingOwner owner;
    for (int32_t h : {5, 6, 7})
        RegisterSocket(h, &owner, false);
    for (int32_t h : {5, 6, 7})
        UnregisterSocket(h);
    EXPECT_EQ(SocketTable().Capacity(), 3);
    FinalizeProcesses();
    EXPECT_EQ(SocketTable().Capacity(), 1);
    EXPECT_EQ(SocketTable().Count(), 0);
}
