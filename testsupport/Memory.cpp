/*
 * Reads this process's resident memory: the working set on Windows, and elsewhere the second field
 * of /proc/self/statm, which counts pages.
 */
#include "Memory.h"

#ifdef _WIN32
#include <windows.h>

#include <psapi.h>
#else
#include <cstdio>
#include <unistd.h>
#endif

namespace testsupport {

long ResidentKiB()
{
#ifdef _WIN32
    PROCESS_MEMORY_COUNTERS counters{};
    if (!::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters))
        return -1;
    return static_cast<long>(counters.WorkingSetSize / 1024);
#else
    long pages = 0, resident = -1;
    if (FILE *f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = -1;
        std::fclose(f);
    }
    // Pages are converted to KiB; for example, 3000 pages of 4096 bytes give 3000 × 4 = 12000 KiB.
    return resident < 0 ? -1 : resident * (::sysconf(_SC_PAGESIZE) / 1024);
#endif
}

} // namespace testsupport
