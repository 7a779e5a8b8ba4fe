#pragma once

#include "DataValue.h"

#include <cstddef>
#include <cstdint>
#include <memory>

// The socket object's stream receive queue, consumed from the front. Its storage is
// kept and reused between the consumed front and the filled end, so a transfer
// moves each byte without erasing at the front or zeroing fresh memory for every
// receive. Taking everything hands the storage itself over; it comes back for the
// next receive once the taker has let it go.
class CSocketDriverByteQueue {
public:
    using Bytes = DataValue::Bytes;

    size_t size() const { return m_tail - m_head; }
    bool empty() const { return m_tail == m_head; }
    const uint8_t *data() const { return m_bytes ? m_bytes->data() + m_head : nullptr; }
    void append(const uint8_t *data, size_t count);
    // Room for count more bytes at the end, to receive into; commit() then keeps
    // the part that was filled. mostEverHeld: the most the queue will ever hold (0: not
    // known), which bounds how far its storage grows ahead.
    uint8_t *reserveTail(size_t count, size_t mostEverHeld);
    void commit(size_t count) { m_tail += count; }
    void consume(size_t count);
    // The first count bytes, taken out.
    std::shared_ptr<const Bytes> take(size_t count);
    void clear();

private:
    void makeRoom(size_t count, size_t mostEverHeld);

    std::shared_ptr<Bytes> m_bytes;
    // Storage handed over by take(), reused once nobody else holds it.
    std::shared_ptr<Bytes> m_spare;
    size_t m_head = 0;
    size_t m_tail = 0;
};
