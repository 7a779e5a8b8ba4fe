#include "CSocketDriverSendQueue.h"

std::span<const uint8_t> CSocketDriverSendQueue::front(size_t limit) const
{
    if (m_pieces.empty())
        return {};
    const auto bytes = m_pieces.front().bytes;
    return limit > 0 && bytes.size() > limit ? bytes.first(limit) : bytes;
}

void CSocketDriverSendQueue::append(const DataValue &value, size_t offset)
{
    auto bytes = value.storedBytes();
    if (!bytes || offset >= bytes->size())
        return;
    m_pieces.push_back({value, bytes->subspan(offset)});
    m_size += bytes->size() - offset;
}

void CSocketDriverSendQueue::consume(size_t count)
{
    m_size -= count;
    while (count > 0) {
        Piece &piece = m_pieces.front();
        if (count < piece.bytes.size()) {
            piece.bytes = piece.bytes.subspan(count);
            return;
        }
        count -= piece.bytes.size();
        m_pieces.pop_front();
    }
}

void CSocketDriverSendQueue::clear()
{
    m_pieces.clear();
    m_size = 0;
}

