#include "CSocketDriverByteQueue.h"

#include <algorithm>
#include <cstring>

namespace {

// Storage above this size goes back to the allocator once the queue is empty, so
// that one burst of unfetched bytes does not pin its memory for the life of the
// connection.
constexpr size_t kKeptQueueStorage = size_t{1} << 20;

} // namespace

void CSocketDriverByteQueue::makeRoom(size_t count)
{
    if (m_tail + count <= m_bytes.size())
        return;
    if (m_head > 0) {
        std::memmove(m_bytes.data(), m_bytes.data() + m_head, size());
        m_tail -= m_head;
        m_head = 0;
    }
    if (m_tail + count > m_bytes.size())
        m_bytes.resize(std::max(m_tail + count, m_bytes.size() * 2));
}

void CSocketDriverByteQueue::append(const uint8_t *data, size_t count)
{
    makeRoom(count);
    std::memcpy(m_bytes.data() + m_tail, data, count);
    m_tail += count;
}

uint8_t *CSocketDriverByteQueue::reserveTail(size_t count)
{
    makeRoom(count);
    return m_bytes.data() + m_tail;
}

void CSocketDriverByteQueue::consume(size_t count)
{
    m_head += count;
    if (m_head < m_tail)
        return;
    m_head = m_tail = 0;
    if (m_bytes.size() > kKeptQueueStorage)
        m_bytes = {};
}

std::vector<uint8_t> CSocketDriverByteQueue::take(size_t count)
{
    std::vector<uint8_t> bytes(data(), data() + count);
    consume(count);
    return bytes;
}

void CSocketDriverByteQueue::clear()
{
    m_bytes = {};
    m_head = m_tail = 0;
}

