#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The socket object's stream receive queue, consumed from the front. Its storage is
// kept and reused between the consumed front and the filled end, so a transfer
// moves each byte without erasing at the front or zeroing fresh memory for every
// receive.
class CSocketDriverByteQueue {
public:
    size_t size() const { return m_tail - m_head; }
    bool empty() const { return m_tail == m_head; }
    const uint8_t *data() const { return m_bytes.data() + m_head; }
    void append(const uint8_t *data, size_t count);
    // Room for count more bytes at the end, to receive into; commit() then keeps
    // the part that was filled.
    uint8_t *reserveTail(size_t count);
    void commit(size_t count) { m_tail += count; }
    void consume(size_t count);
    std::vector<uint8_t> take(size_t count);
    void clear();

private:
    void makeRoom(size_t count);

    std::vector<uint8_t> m_bytes;
    size_t m_head = 0;
    size_t m_tail = 0;
};
