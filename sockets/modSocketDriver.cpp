#include "modSocketDriver.h"

#include "CSocketDriverTexts.h"
#include "SocketErrors.h"
#include "SocketLayer.h"

#include <map>

namespace modSocketDriver {

namespace {

using Registry = std::map<std::string, ISocketOwner *>;
using AcceptMap = std::map<std::string, std::shared_ptr<ISocketOwner>>;

struct ModuleState {
    bool started = false;
    int32_t userCount = 0;
    std::shared_ptr<socklayer::IEventLoop> loop;
    std::unique_ptr<socklayer::INotificationSink> window;
    HandleTable socketTable;
    HandleTable resolutionTable;
    std::unique_ptr<Registry> socketRegistry;
    std::unique_ptr<AcceptMap> acceptList;
    AcceptHolderFactory acceptFactory;
    bool dispatcherBuilt = false;
    int32_t attachedWindow = 0;
    socklayer::MessageHandler previousHandling;
};

// Never destroyed: socket objects and the Qt application may outlive static
// destruction order, and the process takes everything with it anyway.
ModuleState &S()
{
    static auto *state = new ModuleState;
    return *state;
}

// "S" followed by the handle's decimal digits (built by appending: GCC 12 at -O3
// warns falsely about "S" + std::to_string).
std::string Key(int32_t handle)
{
    std::string key(1, 'S');
    key += std::to_string(handle);
    return key;
}

// The dispatcher: a straight search of one table, then the owner's WndProc.
int32_t Dispatch(const socklayer::Message &m)
{
    ModuleState &s = S();
    if (m.msg != LookupDoneMessage && m.msg != SocketEventMessage)
        return s.previousHandling ? s.previousHandling(m) : 0;
    // Records for a socket closed since they were posted, and completions of
    // cancelled look-ups, belong to nobody any more.
    if (!socklayer::IsCurrent(m))
        return 0;
    const HandleTable &table = m.msg == LookupDoneMessage ? s.resolutionTable : s.socketTable;
    ISocketOwner *owner = table.Find(m.wParam);
    if (!owner)
        return 0;
    try {
        return owner->WndProc(s.attachedWindow, m.msg, m.wParam, m.lParam);
    } catch (...) {
        // A failure while an owner handles a notification ends that handling only;
        // nobody waits for it, and it must not unwind through the event loop.
        return 0;
    }
}

} // namespace

int32_t InitiateProcesses()
{
    ModuleState &s = S();
    ++s.userCount;
    if (s.started)
        return 0;
    BuildDispatcher();
    s.started = true;
    const int32_t code = socklayer::Startup();
    if (code != 0)
        throw SocketError(code, "modSocketDriver.InitiateProcesses", GetErrorDescription(code));
    return 0;
}

int32_t FinalizeProcesses()
{
    ModuleState &s = S();
    --s.userCount;
    if (s.started && s.userCount == 0) {
        if (socklayer::Cleanup() != 0) {
            const int32_t number = socklayer::LastError();
            throw SocketError(number, "modSocketDriver.FinalizeProcesses", GetErrorDescription(number));
        }
        ReleaseDispatcher();
        s.started = false;
    }
    return 0;
}

bool RegisterSocket(int32_t socketHandle, ISocketOwner *owner, bool requestEvents)
{
    ModuleState &s = S();
    if (!s.socketRegistry) {
        s.socketRegistry = std::make_unique<Registry>();
        if (CreateSocketMessageWindow() == sockerr::OutOfMemory)
            throw SocketError(sockerr::OutOfMemory, "modSocketDriver.RegisterSocket",
                              CSocketDriverTexts::kOutOfMemoryText);
        AttachDispatcher(s.window->Id());
    }
    s.socketTable.Add(socketHandle, owner);
    if (requestEvents) {
        int32_t rc = socklayer::kSocketError;
        if (s.window)
            // The socket object receives on every FD_READ of a connection, so it learns
            // of the end of the stream from its own receive, without a peek for each.
            rc = socklayer::AsyncSelect(socketHandle, EventLoop(), s.window->Poster(), SocketEventMessage,
                                        RequestedEvents | socklayer::kOwnerReceivesOnRead);
        else
            socklayer::SetLastError(sockerr::InvalidArgument);
        if (rc != 0) {
            const int32_t number = socklayer::LastError();
            throw SocketError(number, "modSocketDriver.RegisterSocket", GetErrorDescription(number));
        }
    }
    (*s.socketRegistry)[Key(socketHandle)] = owner;
    return true;
}

void UnregisterSocket(int32_t socketHandle)
{
    ModuleState &s = S();
    s.socketTable.Remove(socketHandle);
    try {
        if (s.socketRegistry)
            s.socketRegistry->erase(Key(socketHandle));
        if (!s.socketRegistry || s.socketRegistry->empty()) {
            s.socketRegistry.reset();
            DetachDispatcher();
            DestroySocketMessageWindow();
        }
    } catch (...) {
        // Unregistering never fails; what could not be undone stays as it is.
    }
}

bool IsSocketRegistered(int32_t socketHandle)
{
    const ModuleState &s = S();
    return s.socketRegistry && s.socketRegistry->count(Key(socketHandle)) > 0;
}

void ChangeSocketOwner(int32_t socketHandle, ISocketOwner *newOwner)
{
    S().socketTable.ChangeOwner(socketHandle, newOwner);
}

int32_t RegisterResolution(const std::string &hostName, void *buffer, ISocketOwner *owner)
{
    ModuleState &s = S();
    if (!s.window) {
        socklayer::SetLastError(sockerr::InvalidArgument);
        return 0;
    }
    const int32_t handle = socklayer::AsyncGetHostByName(s.window->Poster(), LookupDoneMessage, hostName, buffer,
                                                         socklayer::kHostEntryBufferSize);
    if (handle != 0)
        s.resolutionTable.Add(handle, owner);
    return handle;
}

void UnregisterResolution(int32_t lookupHandle) { S().resolutionTable.Remove(lookupHandle); }

AcceptHolderFactory SetAcceptHolderFactory(AcceptHolderFactory factory)
{
    std::swap(S().acceptFactory, factory);
    return factory;
}

void RegisterAccept(int32_t socketHandle)
{
    ModuleState &s = S();
    if (!s.acceptFactory)
        throw SocketError(sockerr::OperationNotSupported, "modSocketDriver.RegisterAccept",
                          GetErrorDescription(sockerr::OperationNotSupported));
    // The holder is made before the list, so that a factory that fails leaves no
    // empty list behind; nothing can look at the list in between.
    std::shared_ptr<ISocketOwner> holder = s.acceptFactory(socketHandle);
    if (!holder)
        throw SocketError(sockerr::OutOfMemory, "modSocketDriver.RegisterAccept", CSocketDriverTexts::kOutOfMemoryText);
    if (!s.acceptList)
        s.acceptList = std::make_unique<AcceptMap>();
    (*s.acceptList)[Key(socketHandle)] = std::move(holder);
}

bool IsAcceptRegistered(int32_t socketHandle)
{
    const ModuleState &s = S();
    return s.acceptList && s.acceptList->count(Key(socketHandle)) > 0;
}

std::shared_ptr<ISocketOwner> GetAcceptSocket(int32_t socketHandle)
{
    const ModuleState &s = S();
    if (!s.acceptList)
        return nullptr;
    const auto it = s.acceptList->find(Key(socketHandle));
    return it == s.acceptList->end() ? nullptr : it->second;
}

void UnregisterAccept(int32_t socketHandle)
{
    ModuleState &s = S();
    if (!s.acceptList)
        return;
    std::shared_ptr<ISocketOwner> dropped;
    const auto it = s.acceptList->find(Key(socketHandle));
    if (it != s.acceptList->end()) {
        dropped = std::move(it->second);
        s.acceptList->erase(it);
    }
    if (s.acceptList->empty())
        s.acceptList.reset();
    // The holder goes last: its destruction calls back into this module.
    dropped.reset();
}

int32_t CreateSocketMessageWindow()
{
    ModuleState &s = S();
    std::unique_ptr<socklayer::INotificationSink> sink;
    try {
        sink = EventLoop().CreateSink();
    } catch (const std::exception &) {
        sink.reset();
    }
    if (!sink)
        return sockerr::OutOfMemory;
    s.window = std::move(sink);
    return 0;
}

int32_t DestroySocketMessageWindow()
{
    // Destroying a sink cannot fail here; it drops whatever is still queued.
    S().window.reset();
    return 0;
}

int32_t NotificationWindow()
{
    const ModuleState &s = S();
    return s.window ? s.window->Id() : 0;
}

bool PostNotification(uint32_t msg, int32_t wParam, int32_t lParam)
{
    const ModuleState &s = S();
    return s.window && s.window->Poster()->Post(socklayer::Message{msg, wParam, lParam, 0});
}

void BuildDispatcher() { S().dispatcherBuilt = true; }

bool AttachDispatcher(int32_t window)
{
    ModuleState &s = S();
    if (s.attachedWindow != 0)
        return false;
    if (!s.dispatcherBuilt || !s.window || s.window->Id() != window)
        return false;
    s.previousHandling = s.window->SetHandler(Dispatch);
    s.attachedWindow = window;
    return true;
}

bool DetachDispatcher()
{
    ModuleState &s = S();
    if (s.attachedWindow == 0)
        return false;
    s.socketTable.Empty();
    s.resolutionTable.Empty();
    if (s.window && s.window->Id() == s.attachedWindow)
        s.window->SetHandler(std::move(s.previousHandling));
    s.previousHandling = nullptr;
    s.attachedWindow = 0;
    return true;
}

void ReleaseDispatcher()
{
    ModuleState &s = S();
    DetachDispatcher();
    s.dispatcherBuilt = false;
    s.socketTable.Shrink();
    s.resolutionTable.Shrink();
}

int32_t LoWord(int32_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value) & 0xFFFFu); }

int32_t HiWord(int32_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value) >> 16); }

int32_t IntegerToUnsigned(int16_t value) { return value < 0 ? value + 65536 : value; }

int16_t UnsignedToInteger(int32_t value)
{
    if (value < 0 || value > 65535)
        throw SocketError(sockerr::Overflow, "modSocketDriver.UnsignedToInteger", CSocketDriverTexts::kOverflowText);
    return static_cast<int16_t>(value <= 32767 ? value : value - 65536);
}

std::string StringFromPointer(const char *text) { return text ? std::string(text) : std::string(); }

void SetEventLoop(std::shared_ptr<socklayer::IEventLoop> loop) { S().loop = std::move(loop); }

bool HasEventLoop() { return S().loop != nullptr; }

socklayer::IEventLoop &EventLoop()
{
    ModuleState &s = S();
    if (!s.loop)
        s.loop = socklayer::CreatePlatformEventLoop();
    return *s.loop;
}

const HandleTable &SocketTable() { return S().socketTable; }

const HandleTable &ResolutionTable() { return S().resolutionTable; }

int32_t UserCount() { return S().userCount; }

bool Started() { return S().started; }

} // namespace modSocketDriver
