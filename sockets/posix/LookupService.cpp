#include "LookupService.h"
#include "SocketErrors.h"

#include "SocketLayer.h"
#include "ErrorMapping.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstring>
#include <netdb.h>
#include <system_error>
#include <thread>
#include <vector>

namespace socklayer {

namespace {

// Lays a struct hostent out in the caller's block the way Windows' asynchronous
// look-up does: the fixed part first, then the alias list, the address list, the
// addresses and the name, all pointed to from inside the block.
int32_t WriteHostEntry(void *buffer, int32_t length, const std::string &name, const std::vector<uint32_t> &addresses)
{
    auto base = static_cast<char *>(buffer);
    if (reinterpret_cast<uintptr_t>(base) % alignof(hostent) != 0)
        return sockerr::BadAddress;
    const size_t count = addresses.size();
    const size_t aliasesAt = sizeof(hostent);
    const size_t listAt = aliasesAt + sizeof(char *);
    const size_t bytesAt = listAt + (count + 1) * sizeof(char *);
    const size_t nameAt = bytesAt + count * sizeof(uint32_t);
    if (nameAt + name.size() + 1 > static_cast<size_t>(length))
        return sockerr::NoBufferSpace;

    auto aliases = reinterpret_cast<char **>(base + aliasesAt);
    aliases[0] = nullptr;
    auto list = reinterpret_cast<char **>(base + listAt);
    for (size_t i = 0; i < count; ++i) {
        char *slot = base + bytesAt + i * sizeof(uint32_t);
        std::memcpy(slot, &addresses[i], sizeof(uint32_t));
        list[i] = slot;
    }
    list[count] = nullptr;
    char *nameCopy = base + nameAt;
    std::memcpy(nameCopy, name.c_str(), name.size() + 1);

    auto entry = reinterpret_cast<hostent *>(base);
    entry->h_name = nameCopy;
    entry->h_aliases = aliases;
    entry->h_addrtype = AF_INET;
    entry->h_length = sizeof(uint32_t);
    entry->h_addr_list = list;
    return 0;
}

int32_t Resolve(const std::string &name, std::string &canonical, std::vector<uint32_t> &addresses)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_flags = AI_CANONNAME;
    addrinfo *result = nullptr;
    const int rc = ::getaddrinfo(name.c_str(), nullptr, &hints, &result);
    if (rc != 0)
        return GaiToWinsock(rc);
    canonical = result->ai_canonname ? result->ai_canonname : name;
    for (const addrinfo *ai = result; ai; ai = ai->ai_next) {
        const uint32_t a = reinterpret_cast<const sockaddr_in *>(ai->ai_addr)->sin_addr.s_addr;
        if (std::find(addresses.begin(), addresses.end(), a) == addresses.end())
            addresses.push_back(a);
    }
    ::freeaddrinfo(result);
    return addresses.empty() ? sockerr::NoData : 0;
}

} // namespace

LookupService &LookupService::Instance()
{
    // Never destroyed: a detached worker may still be resolving at exit.
    static auto *service = new LookupService;
    return *service;
}

LookupService::~LookupService() { Shutdown(); }

int32_t LookupService::Start(std::shared_ptr<IMessagePoster> poster, uint32_t msg, std::string name, void *buffer,
                             int32_t length)
{
    if (!poster || !buffer || length <= 0) {
        SetLastError(sockerr::BadAddress);
        return 0;
    }
    std::lock_guard lock(m_mutex);
    int32_t handle = m_nextHandle;
    // Skip handles still in use after a wrap-around.
    while (m_jobs.count(handle) || m_posted.count(handle))
        handle = handle == INT32_MAX ? 1 : handle + 1;
    auto job = std::make_shared<Job>();
    job->handle = handle;
    job->poster = std::move(poster);
    job->msg = msg;
    job->name = std::move(name);
    job->buffer = buffer;
    job->length = length;
    m_queue.push_back(job);
    // Another worker only when the idle ones cannot take every queued look-up.
    if (m_workers - m_busy < m_queue.size() && m_workers < kMaxWorkers) {
        try {
            std::thread([this] { Work(); }).detach();
            ++m_workers;
        } catch (const std::system_error &) {
            if (m_workers == 0) {
                m_queue.pop_back();
                SetLastError(sockerr::NoBufferSpace);
                return 0;
            }
            // The workers there are take it in turn.
        }
    }
    m_nextHandle = handle == INT32_MAX ? 1 : handle + 1;
    m_jobs[handle] = job;
    return handle;
}

void LookupService::Work()
{
    std::unique_lock lock(m_mutex);
    while (!m_queue.empty()) {
        const std::shared_ptr<Job> job = m_queue.front();
        m_queue.pop_front();
        // Cancelled while it waited: never resolved.
        if (job->cancelled)
            continue;
        ++m_busy;
        const Resolver resolver = m_resolver ? m_resolver : Resolve;
        lock.unlock();
        std::string canonical;
        std::vector<uint32_t> addresses;
        const int32_t error = resolver(job->name, canonical, addresses);
        lock.lock();
        --m_busy;
        Finish(job, error, canonical, addresses);
    }
    --m_workers;
}

// Called with the lock held.
void LookupService::Finish(const std::shared_ptr<Job> &job, int32_t error, const std::string &canonical,
                           const std::vector<uint32_t> &addresses)
{
    if (!job->cancelled) {
        if (error == 0)
            error = WriteHostEntry(job->buffer, job->length, canonical, addresses);
        if (job->poster->Post(
                Message{job->msg, job->handle, error << 16, kStampFlag | static_cast<uint32_t>(job->handle)}))
            m_posted.insert(job->handle);
    }
    // The entry may already belong to a newer look-up only if handles wrapped
    // around; compare the job itself.
    if (const auto it = m_jobs.find(job->handle); it != m_jobs.end() && it->second == job)
        m_jobs.erase(it);
}

int32_t LookupService::Cancel(int32_t handle)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_jobs.find(handle);
    const bool posted = m_posted.erase(handle) > 0;
    if (it == m_jobs.end() && !posted) {
        SetLastError(sockerr::InvalidArgument);
        return -1;
    }
    if (it != m_jobs.end()) {
        it->second->cancelled = true;
        m_jobs.erase(it);
    }
    return 0;
}

bool LookupService::Claim(int32_t handle)
{
    std::lock_guard lock(m_mutex);
    return m_posted.erase(handle) > 0;
}

void LookupService::Shutdown()
{
    std::lock_guard lock(m_mutex);
    for (auto &[h, job] : m_jobs)
        job->cancelled = true;
    m_jobs.clear();
    m_queue.clear();
    m_posted.clear();
}

void LookupService::SetResolver(Resolver resolver)
{
    std::lock_guard lock(m_mutex);
    m_resolver = std::move(resolver);
}

size_t LookupService::WorkerCount()
{
    std::lock_guard lock(m_mutex);
    return m_workers;
}

} // namespace socklayer
