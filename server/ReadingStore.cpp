#include "ReadingStore.h"

#include <algorithm>

namespace temperd {

bool ReadingStore::Publish(const Reading &reading)
{
    const std::string reply = FormatReply(reading);
    if (reply.empty())
        return false;
    {
        const std::lock_guard lock(m_mutex);
        std::copy(reply.begin(), reply.end(), m_reply.begin());
        m_replySize = reply.size();
        m_latest = reading;
    }
    if (m_onPublish)
        m_onPublish(reading);
    return true;
}

std::size_t ReadingStore::CopyReply(ReplyBuffer &out) const
{
    const std::lock_guard lock(m_mutex);
    std::copy_n(m_reply.begin(), m_replySize, out.begin());
    return m_replySize;
}

std::optional<Reading> ReadingStore::Latest() const
{
    const std::lock_guard lock(m_mutex);
    return m_latest;
}

} // namespace temperd
