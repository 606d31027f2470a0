#pragma once

#include <algorithm>

// Restore All puts back one entry per tick, spread over about 1.5 s: ticks between 10 and 150 ms apart.
inline int restoreInterval(int entries) {
    if (entries <= 0)
        return 30;
    return std::clamp(1500 / entries, 10, 150);
}
