#pragma once

#include <QElapsedTimer>

#include <algorithm>
#include <vector>

namespace tessor::bench {

// Machines here are noisy: benchmarks report medians of several rounds.
inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

template <typename F>
double timeMs(F f) {
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e6;
}

}  // namespace tessor::bench
