#include "CSocketDriverByteQueue.h"

#include <algorithm>
#include <cstring>

namespace {

// Storage above this size goes back to the allocator once the queue is empty, so
// that one burst of unfetched bytes does not pin its memory for the life of the
// connection. Below it the storage is kept and reused: a transfer then receives
// into the same warm memory each time instead of growing fresh storage again.
constexpr size_t kKeptQueueStorage = size_t{16} << 20;

} // namespace

void CSocketDriverByteQueue::makeRoom(size_t count, size_t mostEverHeld)
{
    if (!m_bytes) {
        // use_count 1: every value made from the spare is gone, so it is ours again.
        if (m_spare && m_spare.use_count() == 1)
            m_bytes = std::move(m_spare);
        else
            m_bytes = std::make_shared<Bytes>();
        m_spare.reset();
    }
    Bytes &bytes = *m_bytes;
    if (m_tail + count <= bytes.size())
        return;
    if (m_head > 0) {
        std::memmove(bytes.data(), bytes.data() + m_head, size());
        m_tail -= m_head;
        m_head = 0;
    }
    const size_t needed = m_tail + count;
    // The whole capacity is put to use: storage reused after a take() was cut to the
    // bytes taken, and growing it back within its capacity costs nothing.
    if (needed <= bytes.capacity()) {
        bytes.resize(bytes.capacity());
        return;
    }
    // New storage, twice as large at least so that appending stays cheap, but no larger
    // than the queue can ever hold, when that is known. An empty queue that receives
    // takes at once all it may hold, up to kKeptQueueStorage: its chunk grows a few times
    // as a connection speeds up, and storage grown step by step would take fresh pages
    // and copy the queue at each step. Pages never written cost no memory. Only the
    // bytes still queued move to the new storage.
    size_t capacity = std::max(needed, bytes.capacity() * 2);
    if (mostEverHeld > 0) {
        capacity = std::max(needed, std::min(capacity, mostEverHeld));
        if (m_tail == 0)
            capacity = std::max(capacity, std::min(mostEverHeld, kKeptQueueStorage));
    }
    auto grown = std::make_shared<Bytes>();
    grown->reserve(capacity);
    grown->resize(grown->capacity());
    // An empty queue may have no storage at all, and memcpy takes no null pointer even
    // for zero bytes.
    if (m_tail > 0)
        std::memcpy(grown->data(), bytes.data(), m_tail);
    m_bytes = std::move(grown);
}

void CSocketDriverByteQueue::append(const uint8_t *data, size_t count)
{
    if (count == 0)
        return;
    makeRoom(count, 0);
    std::memcpy(m_bytes->data() + m_tail, data, count);
    m_tail += count;
}

uint8_t *CSocketDriverByteQueue::reserveTail(size_t count, size_t mostEverHeld)
{
    makeRoom(count, mostEverHeld);
    return m_bytes->data() + m_tail;
}

void CSocketDriverByteQueue::consume(size_t count)
{
    m_head += count;
    if (m_head < m_tail)
        return;
    m_head = m_tail = 0;
    if (m_bytes && m_bytes->size() > kKeptQueueStorage)
        m_bytes.reset();
}

std::shared_ptr<const CSocketDriverByteQueue::Bytes> CSocketDriverByteQueue::take(size_t count)
{
    if (m_head > 0 || count < m_tail) {
        auto bytes = std::make_shared<const Bytes>(data(), data() + count);
        consume(count);
        return bytes;
    }
    std::shared_ptr<Bytes> whole = std::move(m_bytes);
    if (!whole)
        return std::make_shared<const Bytes>();
    whole->resize(count);
    m_head = m_tail = 0;
    if (whole->size() <= kKeptQueueStorage)
        m_spare = whole;
    return whole;
}

void CSocketDriverByteQueue::clear()
{
    m_bytes.reset();
    m_spare.reset();
    m_head = m_tail = 0;
}
