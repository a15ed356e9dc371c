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
    // real time, in the process's processor time too. Rows sort by kind, then by the number of
    // vertices (or the depth) and the phase of the pulse. Then what a whole frame of the
    // program's draws costs at the hour mark as a multiple of its cost at 100 vertices.
    void print_speed_ups() const {
        struct Row {
            int order;
            Arguments arguments;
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
            const Arguments arguments = parse(args);
            rows.push_back({order, arguments, labels[order] + (" " + arguments.label),
                            plain->second, draw});
        }
        std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
            return std::tie(a.order, a.arguments.number, a.arguments.phase) <
                   std::tie(b.order, b.arguments.number, b.arguments.phase);
        });
        std::printf("\n%-25s %10s %10s %9s %9s  %s\n", "plain / draw", "plain", "draw",
                    "speed-up", "(cpu)", "of");
        for (const Row& row : rows) {
            std::printf("%-25s %10s %10s %9.1f %9.1f  %s\n", row.label.c_str(),
                        duration(row.plain.seconds).c_str(), duration(row.draw.seconds).c_str(),
                        row.plain.seconds / row.draw.seconds,
                        row.plain.cpu_seconds / row.draw.cpu_seconds,
                        of(row.plain, row.draw).c_str());
        }
        print_growth();
        print_late_frames();
    }

private:
    struct Time {
        double seconds;      // real time
        double cpu_seconds;  // the process's processor time
        long repetitions;  // of which it is the median; 1: a single run
    };

    // A benchmark's arguments, as Google Benchmark names them ("n:523/phase:1", "depth:32"):
    // the number of vertices or the depth, the phase of the pulse (-1: none), and a label for
    // the table that names both.
    struct Arguments {
        long number = 0;
        int phase = -1;
        std::string label;
    };

    static Arguments parse(const std::string& args) {
        Arguments parsed;
        std::string::size_type from = 0;
        while (from < args.size()) {
            std::string::size_type to = args.find('/', from);
            if (to == std::string::npos) {
                to = args.size();
            }
            const std::string part = args.substr(from, to - from);
            const std::string::size_type colon = part.find(':');
            const std::string name = part.substr(0, colon);
            const long value = colon == std::string::npos ? 0 : std::stol(part.substr(colon + 1));
            if (name == "phase") {
                // 0: the bottom of a pulse, the first frame with its vertices; 1: its top.
                parsed.phase = static_cast<int>(value);
                parsed.label += value == 0 ? " bottom" : value == 1 ? " top" : " " + part;
            } else {
                parsed.number = value;
                parsed.label += (parsed.label.empty() ? "" : " ") + part;
            }
            from = to + 1;
        }
        return parsed;
    }

    static std::string of(const Time& a, const Time& b) {
        if (a.repetitions <= 1 && b.repetitions <= 1) {
            return "single runs";
        }
        return a.repetitions == b.repetitions
                   ? "medians of " + std::to_string(a.repetitions)
                   : "medians of " + std::to_string(a.repetitions) + " and " +
                         std::to_string(b.repetitions);
    }

    // The frames from 3152 vertices on (frame 135 189, where a run stood after an hour before the
    // figure passed over what is painted already) as a multiple of those from 100 (frame 2 582,
    // under half a minute in): how much a frame's work has grown over a long run; at most 6
    // times is the aim. Both time the same stretch of their pulse, with the program's draws.
    void print_growth() const {
        constexpr long early = 100;
        constexpr long hour_mark = 3152;
        const auto frame_at = [this](long n) {
            return times_.find({"BM_FrameDraw", "n:" + std::to_string(n) + "/phase:0"});
        };
        const auto late = frame_at(hour_mark);
        const auto soon = frame_at(early);
        if (late == times_.end() || soon == times_.end()) {
            return;
        }
        const std::string late_name = "n:" + std::to_string(hour_mark);
        const std::string soon_name = "n:" + std::to_string(early);
        std::printf("\n%-25s %10s %10s %9s %9s  %s\n", "program's draws", late_name.c_str(),
                    soon_name.c_str(), "multiple", "(cpu)", "of");
        std::printf("%-25s %10s %10s %9.2f %9.2f  %s; at most 6 wanted\n",
                    ("frame " + late_name + "/" + soon_name + " bottom").c_str(),
                    duration(late->second.seconds).c_str(), duration(soon->second.seconds).c_str(),
                    late->second.seconds / soon->second.seconds,
                    late->second.cpu_seconds / soon->second.cpu_seconds,
                    of(soon->second, late->second).c_str());
    }

    // Whole frames of the program's draws at every vertex count timed, bottom and top of the
    // pulse; each odd count beside the even one next to it; and the worst frame past 6000 vertices
    // as a multiple of the worst up to 1001.
    void print_late_frames() const {
        struct Frame {
            long n;
            int phase;
            Time time;
        };
        std::vector<Frame> frames;
        for (const auto& [key, time] : times_) {
            if (key.first == "BM_FrameDraw") {
                const Arguments a = parse(key.second);
                frames.push_back({a.number, a.phase, time});
            }
        }
        if (frames.empty()) {
            return;
        }
        std::sort(frames.begin(), frames.end(), [](const Frame& a, const Frame& b) {
            return std::tie(a.phase, a.n) < std::tie(b.phase, b.n);
        });
        std::printf("\n%-25s %10s %10s %9s\n", "program's frames", "time", "(cpu)", "odd/even");
        const Frame* worst_early = nullptr;
        const Frame* worst_late = nullptr;
        for (const Frame& f : frames) {
            std::string ratio;
            if (f.n % 2 == 1) {
                for (const Frame& g : frames) {
                    if (g.phase == f.phase && (g.n == f.n - 1 || g.n == f.n + 1)) {
                        char text[16];
                        std::snprintf(text, sizeof text, "%.2f", f.time.seconds / g.time.seconds);
                        ratio = text;
                    }
                }
            }
            std::printf("%-25s %10s %10s %9s\n",
                        ("frame n:" + std::to_string(f.n) + (f.phase == 1 ? " top" : " bottom")).c_str(),
                        duration(f.time.seconds).c_str(), duration(f.time.cpu_seconds).c_str(),
                        ratio.c_str());
            const Frame** const worst =
                f.n <= 1001 ? &worst_early : f.n > 6000 ? &worst_late : nullptr;
            if (worst != nullptr && (*worst == nullptr || f.time.seconds > (*worst)->time.seconds)) {
                *worst = &f;
            }
        }
        if (worst_early != nullptr && worst_late != nullptr) {
            std::printf("worst frame past n:6000 / worst up to n:1001: %s / %s = %.2f; at most 1.5 "
                        "wanted\n",
                        duration(worst_late->time.seconds).c_str(),
                        duration(worst_early->time.seconds).c_str(),
                        worst_late->time.seconds / worst_early->time.seconds);
        }
    }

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
