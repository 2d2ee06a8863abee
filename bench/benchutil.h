#pragma once

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "database/connection.h"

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

// Runs a statement of a benchmark's book; a failure names the statement before it goes on.
inline void exec(Connection& c, const QString& sql) {
    try {
        c.exec(sql);
    } catch (const DbError& e) {
        std::fprintf(stderr, "%s\n%s\n", qPrintable(sql), e.what());
        throw;
    }
}

}  // namespace tessor::bench
