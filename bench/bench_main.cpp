// Runs the scene benchmarks in the program's graphics mode and ends with each draw's speed-up
// over its plain counterpart, both timed in the same run.
#include "app/start_up.h"

#include <allegro.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <unistd.h>

namespace {

// A time with a unit that suits it, to three or four significant digits.
std::string duration(double seconds) {
    char text[32];
    if (seconds >= 1.0) {
        std::snprintf(text, sizeof text, "%.3g s", seconds);
    } else if (seconds >= 1e-3) {
        std::snprintf(text, sizeof text, "%.3g ms", seconds * 1e3);
    } else {
        std::snprintf(text, sizeof text, "%.3g us", seconds * 1e6);
    }
    return text;
}

// Prints as usual and keeps, for every benchmark, the time per iteration that stands for it:
// the median of its repetitions, or its single run.
class SpeedUpReporter : public benchmark::ConsoleReporter {
public:
    // Colours only on a terminal, so that a saved run reads cleanly.
    SpeedUpReporter()
        : ConsoleReporter(isatty(STDOUT_FILENO) != 0 ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) {
                continue;
            }
            const bool median =
                run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (median || (run.run_type == Run::RT_Iteration && run.repetitions <= 1)) {
                // In seconds, whatever unit each benchmark prints in.
                const double unit = benchmark::GetTimeUnitMultiplier(run.time_unit);
                times_[{run.run_name.function_name, run.run_name.args}] = {
                    run.GetAdjustedRealTime() / unit, run.GetAdjustedCPUTime() / unit,
                    median ? run.repetitions : 1};
            }
        }
    }

    // A row for every draw whose plain counterpart ran too: what each takes, and how many
    // times faster the draw is, in real time and, since other work on the machine inflates
    // real time, in the process's processor time too. Rows sort by kind, then by the number in
    // their argument.
    void print_speed_ups() const {
        struct Row {
            int order;
            long number;
            std::string label;
            Time plain;
            Time draw;
        };
        std::vector<Row> rows;
        for (const auto& [key, draw] : times_) {
            const auto& [function, args] = key;
            const std::string::size_type at = function.find("Draw");
            if (at == std::string::npos) {
                continue;
            }
            const auto plain = times_.find({std::string(function).replace(at, 4, "Plain"), args});
            if (plain == times_.end()) {
                continue;
            }
            // Gradient, Polygon or Frame, after "BM_": shown in that order.
            const std::string kind = function.substr(3, at - 3);
            const int order = kind == "Gradient" ? 0 : kind == "Polygon" ? 1 : 2;
            const char* const labels[] = {"gradient", "figure", "frame"};
            const std::string::size_type colon = args.find(':');
            const long number = colon == std::string::npos ? 0 : std::stol(args.substr(colon + 1));
            rows.push_back({order, number, labels[order] + (" " + args), plain->second, draw});
        }
        std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
            return std::tie(a.order, a.number) < std::tie(b.order, b.number);
        });
        std::printf("\n%-16s %10s %10s %9s %9s  %s\n", "plain / draw", "plain", "draw",
                    "speed-up", "(cpu)", "of");
        for (const Row& row : rows) {
            const std::string of =
                row.plain.repetitions == row.draw.repetitions
                    ? "medians of " + std::to_string(row.draw.repetitions)
                    : "medians of " + std::to_string(row.plain.repetitions) + " and " +
                          std::to_string(row.draw.repetitions);
            std::printf("%-16s %10s %10s %9.1f %9.1f  %s\n", row.label.c_str(),
                        duration(row.plain.seconds).c_str(), duration(row.draw.seconds).c_str(),
                        row.plain.seconds / row.draw.seconds,
                        row.plain.cpu_seconds / row.draw.cpu_seconds,
                        row.draw.repetitions > 1 ? of.c_str() : "single runs");
        }
    }

private:
    struct Time {
        double seconds;      // real time
        double cpu_seconds;  // the process's processor time
        long repetitions;  // of which it is the median; 1: a single run
    };
    std::map<std::pair<std::string, std::string>, Time> times_;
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

    SpeedUpReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_speed_ups();
    benchmark::Shutdown();
    return 0;
}
END_OF_MAIN()
