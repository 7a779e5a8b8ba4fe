#include "CSocketDriverSendQueue.h"

#include <algorithm>

std::span<const uint8_t> CSocketDriverSendQueue::front(size_t limit) const
{
    if (m_pieces.empty())
        return {};
    const auto bytes = m_pieces.front().bytes;
    return limit > 0 && bytes.size() > limit ? bytes.first(limit) : bytes;
}

size_t CSocketDriverSendQueue::gather(std::span<const uint8_t> *pieces, size_t maxPieces, size_t limit) const
{
    size_t count = 0;
    size_t total = 0;
    for (const Piece &piece : m_pieces) {
        if (count == maxPieces || (limit > 0 && total == limit))
            break;
        const size_t room = limit > 0 ? limit - total : piece.bytes.size();
        pieces[count++] = piece.bytes.first(std::min(room, piece.bytes.size()));
        total += pieces[count - 1].size();
    }
    return count;
}

void CSocketDriverSendQueue::append(const DataValue &value, size_t offset)
{
    auto bytes = value.StoredBytes();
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
