#pragma once

#include "DataValue.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>

// The socket object's stream send queue, held as pieces of the values SendData was
// given: the values share their storage, so queueing copies no bytes.
class CSocketDriverSendQueue {
public:
    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    // The contiguous bytes at the front, at most limit of them (0: no limit).
    std::span<const uint8_t> front(size_t limit) const;
    // The front pieces in order, at most maxPieces of them and limit bytes in all
    // (0: no limit), for one gathering send; gives how many it filled in.
    size_t gather(std::span<const uint8_t> *pieces, size_t maxPieces, size_t limit) const;
    // Queues the bytes of a String or ByteArray value from offset on.
    void append(const DataValue &value, size_t offset);
    void consume(size_t count);
    void clear();

private:
    struct Piece {
        DataValue value;
        std::span<const uint8_t> bytes;
    };
    std::deque<Piece> m_pieces;
    size_t m_size = 0;
};
