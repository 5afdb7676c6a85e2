/*
 * Summarize sorts its own copy of the values and derives median, 90th percentile, extremes and
 * mean; PrintSummary prints them on one line with the sample count.
 */
#pragma once
// Figures of a series of measurements, printed by the benchmark programs.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace vsb::bench {

struct Summary {
    double median = 0, p90 = 0, min = 0, max = 0, mean = 0;
};

// Nearest-rank percentiles of `values`, which must not be empty.
inline Summary Summarize(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const auto rank = [&](double p) {
        // Nearest rank: 10 values give ceil(9) = 9, index 8; 5 values give ceil(4.5) = 5, index 4,
        // the maximum.
        const auto at = static_cast<std::size_t>(std::ceil(p * static_cast<double>(values.size())));
        return values[at == 0 ? 0 : at - 1];
    };
    Summary s;
    const std::size_t n = values.size();
    // Even counts average the two middle values: 4 values give (values[1] + values[2]) / 2.
    s.median = n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    s.p90 = rank(0.9);
    s.min = values.front();
    s.max = values.back();
    double sum = 0;
    for (double v : values) sum += v;
    s.mean = sum / static_cast<double>(n);
    return s;
}

inline void PrintSummary(const char* program, const char* what, const char* unit,
                         const std::vector<double>& values) {
    const Summary s = Summarize(values);
    // The unit appears only after the median.
    std::printf("%s: %s: median %.3f %s, p90 %.3f, min %.3f, max %.3f (%zu samples)\n", program,
                what, s.median, unit, s.p90, s.min, s.max, values.size());
}

}  // namespace vsb::bench
