#pragma once

namespace testsupport {

// Resident memory of this process in KiB (the working set on Windows); -1 when unknown.
long ResidentKiB();

} // namespace testsupport
