#pragma once

#include <algorithm>
#include <vector>

// The middle value of a benchmark's samples (the upper one of the two middles for an even
// count), 0 for none: steadier than the mean on a machine shared with other work.
inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}
