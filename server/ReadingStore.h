#pragma once

#include "Reading.h"
#include "ReadingProtocol.h"

#include <array>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>

namespace temperd {

// The latest good reading, shared between the poller thread that writes it and the
// thread that answers requests. The reply text is made once per reading, not per
// request, and kept in a fixed buffer so answering allocates nothing.
class ReadingStore {
public:
    using ReplyBuffer = std::array<char, readingprotocol::kReplyMaxBytes>;

    ReadingStore() = default;

    // Keeps the reading unless it cannot be written as a reply the saver accepts.
    bool Publish(const Reading &reading);

    // Copies the current reply; 0 before the first good reading.
    std::size_t CopyReply(ReplyBuffer &out) const;

    std::optional<Reading> Latest() const;

    // Told of every reading kept, on the publishing thread, after the store has it (the
    // history records them this way). Set before the poller starts.
    void SetOnPublish(std::function<void(const Reading &)> onPublish) { m_onPublish = std::move(onPublish); }

private:
    mutable std::mutex m_mutex;
    ReplyBuffer m_reply{};
    std::size_t m_replySize = 0;
    std::optional<Reading> m_latest;
    std::function<void(const Reading &)> m_onPublish;
};

} // namespace temperd
