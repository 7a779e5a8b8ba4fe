#include "ReadingStore.h"

#include <algorithm>

namespace temperd {

bool ReadingStore::Publish(const Reading &reading)
{
    const std::string reply = FormatReply(reading);
    if (reply.empty())
        return false;
    const std::lock_guard lock(mutex_);
    std::copy(reply.begin(), reply.end(), reply_.begin());
    replySize_ = reply.size();
    latest_ = reading;
    return true;
}

std::size_t ReadingStore::CopyReply(ReplyBuffer &out) const
{
    const std::lock_guard lock(mutex_);
    std::copy_n(reply_.begin(), replySize_, out.begin());
    return replySize_;
}

std::optional<Reading> ReadingStore::Latest() const
{
    const std::lock_guard lock(mutex_);
    return latest_;
}

} // namespace temperd
