// The sink that every loop delivers notifications through: readiness found by the loop
// reaches the handler at once, but never ahead of what already waits, never into a
// handling that is still running, and never apart from the other records of its call.

#include "QueuedSink.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using socklayer::Message;
using socklayer::QueuedSink;

namespace {

Message Record(int32_t event) { return Message{2049, 5, event, 1}; }

class QueuedSinkTest : public ::testing::Test {
protected:
    QueuedSinkTest()
        : sink(std::make_unique<QueuedSink>([this](const std::shared_ptr<QueuedSink::Queue> &queue) {
              ++wakes;
              woken = queue;
          }))
    {
        sink->SetHandler([this](const Message &m) {
            handled.push_back(m.lParam);
            if (onHandle)
                onHandle(m);
            return 0;
        });
    }

    // What the loop does when it is woken.
    void Drain()
    {
        if (const auto queue = std::exchange(woken, nullptr))
            queue->Drain();
    }

    std::unique_ptr<QueuedSink> sink;
    std::shared_ptr<QueuedSink::Queue> woken;
    int wakes = 0;
    std::vector<int32_t> handled;
    std::function<void(const Message &)> onHandle;
};

TEST_F(QueuedSinkTest, ReadinessReachesTheHandlerAtOnceAndWhatItPostsComesAfterTheWholeCall)
{
    // A connect's FD_CONNECT and FD_WRITE: the first handler posts a notice of its own.
    onHandle = [this](const Message &m) {
        if (m.lParam == 16)
            sink->Poster()->Post(Record(1));
    };
    const Message found[] = {Record(16), Record(2)};
    ASSERT_TRUE(sink->Poster()->PostFromLoop(found));
    EXPECT_EQ(handled, (std::vector<int32_t>{16, 2}));
    EXPECT_EQ(wakes, 1) << "the notice waits for the loop";
    Drain();
    EXPECT_EQ(handled, (std::vector<int32_t>{16, 2, 1}));
}

TEST_F(QueuedSinkTest, ReadinessQueuesBehindWhatWaitsAndInsideAHandling)
{
    // A look-up's completion waits in the queue: readiness found after it stays after it.
    sink->Poster()->Post(Record(0));
    const Message read[] = {Record(1)};
    sink->Poster()->PostFromLoop(read);
    EXPECT_TRUE(handled.empty());
    EXPECT_EQ(wakes, 1);
    Drain();
    EXPECT_EQ(handled, (std::vector<int32_t>{0, 1}));

    // A handler that runs a loop of its own is not entered again from inside itself: what
    // that loop finds waits for its drain.
    onHandle = [&](const Message &m) {
        if (m.lParam != 8)
            return;
        const Message close[] = {Record(32)};
        sink->Poster()->PostFromLoop(close);
        EXPECT_EQ(handled.back(), 8);
        Drain();
        EXPECT_EQ(handled.back(), 32);
    };
    const Message accept[] = {Record(8)};
    sink->Poster()->PostFromLoop(accept);
    EXPECT_EQ(handled, (std::vector<int32_t>{0, 1, 8, 32}));
}

TEST_F(QueuedSinkTest, AHandlerThatDestroysTheSinkTakesTheRestOfItsRecordsWithIt)
{
    const std::shared_ptr<socklayer::IMessagePoster> poster = sink->Poster();
    onHandle = [this](const Message &) { sink.reset(); };
    const Message found[] = {Record(16), Record(2)};
    poster->PostFromLoop(found);
    EXPECT_EQ(handled, std::vector<int32_t>{16});
    EXPECT_FALSE(poster->PostFromLoop(found)) << "a gone sink takes nothing";
    EXPECT_FALSE(poster->Post(Record(1)));
}

} // namespace
