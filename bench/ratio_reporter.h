// Console reporter that also prints, for every benchmark named ".../tuv",
// its throughput relative to the peer of the same name ending in "/openssl"
// (median of the repetitions when there are several).
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Aggregate && !median) continue;
            auto it = run.counters.find("bytes_per_second");
            if (it == run.counters.end()) continue;
            std::string name = run.run_name.function_name;
            // with repetitions only the median counts; without, the one run
            if (median || !seen_median_.count(name)) rates_[name] = it->second.value;
            if (median) seen_median_[name] = true;
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        printf("\nthroughput relative to OpenSSL (goal in brackets):\n");
        for (const auto &[name, rate] : rates_) {
            size_t at = name.rfind("/tuv");
            if (at == std::string::npos || at + 4 != name.size()) continue;
            auto peer = rates_.find(name.substr(0, at) + "/openssl");
            if (peer == rates_.end() || peer->second <= 0) continue;
            double goal = name.rfind("md5", 0) == 0 ? 0.9 : 1.0;
            printf("  %-28s %6.2fx  (>= %.1fx) %s\n", name.substr(0, at).c_str(), rate / peer->second, goal,
                   rate / peer->second >= goal ? "ok" : "BELOW GOAL");
        }
    }

private:
    std::map<std::string, double> rates_;
    std::map<std::string, bool> seen_median_;
};

// main() for a benchmark program that reports ratios.
#define RATIO_BENCHMARK_MAIN()                          \
    int main(int argc, char **argv) {                   \
        benchmark::Initialize(&argc, argv);             \
        RatioReporter reporter;                         \
        benchmark::RunSpecifiedBenchmarks(&reporter);   \
        benchmark::Shutdown();                          \
        return 0;                                       \
    }
