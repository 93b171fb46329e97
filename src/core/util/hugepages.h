#pragma once

#include <cstddef>

namespace kelvadon {

// Hints that a large, freshly allocated buffer be backed by huge pages.
// First touches of fresh memory dominate the cost of parsing very large
// patches (each 4 KiB page faults separately, which is slow on virtual
// machines); one fault per 2 MiB removes most of it. Only the 2 MiB-aligned
// interior of the range is advised; small buffers and other systems are
// left alone.
void adviseHugePages(void *data, std::size_t bytes);

} // namespace kelvadon
