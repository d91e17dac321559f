#pragma once
// The timing helpers the benchmarks share: the median of repeated rounds, and the wall time of
// a piece of work with the repaints it asked for.

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <vector>

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// Milliseconds of `work`, with the repaints it asked for.
template <typename Work>
double timed(Work work)
{
    QElapsedTimer clock;
    clock.start();
    work();
    QCoreApplication::processEvents();
    return double(clock.nsecsElapsed()) / 1e6;
}
