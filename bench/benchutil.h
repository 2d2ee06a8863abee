#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QList>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <unistd.h>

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

// CPU time (user and system) a process has used so far, in ms, from /proc/<pid>/stat in
// clock ticks: good for totals of many steps, not for one. 0 is this process.
inline double cpuMs(qint64 pid = 0) {
    QFile f(pid > 0 ? QStringLiteral("/proc/%1/stat").arg(pid) : QStringLiteral("/proc/self/stat"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QByteArray line = f.readAll();
    // the fields after the command's name, which may hold blanks, in brackets
    const QList<QByteArray> after = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (after.size() < 13) return 0;
    return double(after[11].toLongLong() + after[12].toLongLong()) * 1000.0 / double(sysconf(_SC_CLK_TCK));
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
