// Runs the scene benchmarks in the program's graphics mode and ends with each draw's cost as a
// ratio to its floor, both taken from the same run.
#include "app/start_up.h"

#include <allegro.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace {

// Prints as usual and keeps, for every benchmark, the time per iteration that stands for it:
// the median of its repetitions, or its single run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Colours only on a terminal, so that a saved run reads cleanly.
    RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) != 0 ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) {
                continue;
            }
            const bool median =
                run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (median || (run.run_type == Run::RT_Iteration && run.repetitions <= 1)) {
                // Keyed by the number after "n:", so that the figures sort by size.
                const std::string& args = run.run_name.args;
                const std::string::size_type colon = args.find(':');
                const long n = colon == std::string::npos ? 0 : std::stol(args.substr(colon + 1));
                // In seconds, whatever unit each benchmark prints in.
                times_[{run.run_name.function_name, n}] = {run.GetAdjustedRealTime() /
                                    benchmark::GetTimeUnitMultiplier(run.time_unit),
                                median};
            }
        }
    }

    // A row for every draw whose floor ran too.
    void print_ratios() const {
        std::printf("\n%-20s %12s %12s %8s  %s\n", "draw / floor", "draw (us)", "floor (us)",
                    "ratio", "of");
        for (const auto& [key, draw] : times_) {
            const auto& [function, n] = key;
            const std::string::size_type at = function.find("Draw");
            if (at == std::string::npos) {
                continue;
            }
            const auto floor = times_.find({std::string(function).replace(at, 4, "Floor"), n});
            if (floor == times_.end()) {
                continue;
            }
            const std::string name =
                function.substr(3) + (n != 0 ? " n=" + std::to_string(n) : std::string());
            std::printf("%-20s %12.1f %12.1f %8.3f  %s\n", name.c_str(),
                        draw.seconds * 1e6, floor->second.seconds * 1e6,
                        draw.seconds / floor->second.seconds,
                        draw.median && floor->second.median ? "medians" : "single runs");
        }
    }

private:
    struct Time {
        double seconds;
        bool median;
    };
    std::map<std::pair<std::string, long>, Time> times_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    start_up();  // the program's own mode: the gradient reads the screen size
    benchmark::AddCustomContext("build_type", POLYPULSE_BUILD_TYPE);
    benchmark::AddCustomContext("screen", std::to_string(SCREEN_W) + "x" +
                                              std::to_string(SCREEN_H) + ", " +
                                              std::to_string(bitmap_color_depth(screen)) +
                                              " bits per pixel");

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratios();
    benchmark::Shutdown();
    return 0;
}
END_OF_MAIN()
