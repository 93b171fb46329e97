/*
 * Advises the kernel to back the whole 2 MiB blocks inside a buffer with huge pages; elsewhere it
 * does nothing.
 */
#include "util/hugepages.h"

#include <QtGlobal>

#include <cstdint>

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#endif

namespace kelvadon {

void adviseHugePages(void *data, std::size_t bytes)
{
#if defined(Q_OS_LINUX) && defined(MADV_HUGEPAGE)
    // 2 << 20 bytes, i.e. 2 MiB.
    constexpr std::uintptr_t huge = std::uintptr_t(2) << 20;
    if (!data || bytes < 2 * huge)
        return;
    // Rounds the start up and the end down to 2 MiB boundaries. For a 5 MiB buffer at 1 MiB, begin
    // is 2 MiB and end is 6 MiB, so 4 MiB is advised.
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + huge - 1) & ~(huge - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(huge - 1);
    if (end > begin)
        madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE); // a hint: failure changes nothing
#else
    Q_UNUSED(data);
    Q_UNUSED(bytes);
#endif
}

} // namespace kelvadon
