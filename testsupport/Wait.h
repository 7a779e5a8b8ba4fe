#pragma once

// Bounded waiting for tests and benchmarks that drive an event loop themselves.

#include <chrono>
#include <functional>

namespace testsupport {

// Runs step() (one round of the loop the test drives) until done() holds or timeoutMs
// passed, and gives done(). done() is asked once per round: some conditions have side
// effects (one that connects afresh must not run twice for one result).
bool WaitUntil(const std::function<bool()> &done, int timeoutMs, const std::function<void()> &step);

// The same for a condition that other processes or threads make true: sleeps a few
// milliseconds between rounds.
bool WaitUntil(const std::function<bool()> &done, int timeoutMs);

// The same for a condition that costs something to ask (one that runs a program or takes a
// picture of the screen): asks again every pause.
bool WaitUntil(const std::function<bool()> &done, std::chrono::milliseconds timeout,
               std::chrono::milliseconds pause = std::chrono::milliseconds(50));

// Runs step() for ms milliseconds, so that anything pending gets its chance.
void Settle(int ms, const std::function<void()> &step);

} // namespace testsupport
