/*
 * Compares the two engines by starting the loader as a new process for each measurement and taking
 * the child's cost from wait4. Each file gets one unrecorded run per engine, then the recorded
 * rounds, whose figures are reduced to medians and printed before the next file starts. The rows
 * are kept for a closing table of ratios. The first run that fails ends the comparison with 1.
 */
#include "bench/load/WholeProcess.h"

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct ProcessFigures {
    double wallMs = 0;
    double cpuMs = 0;  // user + system
    double peakRssMb = 0;
    double minorFaults = 0;
};

// 2 s and 500,000 µs give 2500 ms.
double milliseconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
}

// One process of the loader; false when it could not start or did not exit with status 0.
bool runOnce(const std::filesystem::path& loader, const char* engine, const std::filesystem::path& file,
             ProcessFigures& figures) {
    // The argument array needs writable char pointers, so the strings are copied into locals that
    // live until the child has been waited for.
    std::string program = loader.string();
    std::string engineArgument = engine;
    std::string fileArgument = file.string();
    char* argv[] = {program.data(), engineArgument.data(), fileArgument.data(), nullptr};
    const auto started = std::chrono::steady_clock::now();
    pid_t child;
    if (posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
    int status = 0;
    rusage usage{};
    // wait4 reports this child alone; getrusage with RUSAGE_CHILDREN would add up the times of
    // earlier children and keep the largest peak RSS among them.
    if (wait4(child, &status, 0, &usage) != child) return false;
    figures.wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    figures.cpuMs = milliseconds(usage.ru_utime) + milliseconds(usage.ru_stime);
    figures.peakRssMb = static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
    figures.minorFaults = static_cast<double>(usage.ru_minflt);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Needs at least one value. Sorts its own copy, so the caller's order stays; 4, 1, 3, 2 gives (2 +
// 3) / 2 = 2.5.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

ProcessFigures medians(const std::vector<ProcessFigures>& runs) {
    // Each field is reduced on its own, so the four medians may come from different runs.
    auto of = [&](double ProcessFigures::*field) {
        std::vector<double> values;
        for (const ProcessFigures& run : runs) values.push_back(run.*field);
        return median(values);
    };
    return {of(&ProcessFigures::wallMs), of(&ProcessFigures::cpuMs), of(&ProcessFigures::peakRssMb),
            of(&ProcessFigures::minorFaults)};
}

}  // namespace

int compareWholeProcesses(const std::vector<LoadedFile>& files, int runs, const std::filesystem::path& loader) {
    const char* const engines[] = {"ours", "pugi"};
    std::printf("%d runs per engine, medians; each engine in a fresh process of %s\n\n", runs, loader.c_str());
    std::error_code error;
    std::printf("%-10s %11s %-5s %9s %9s %9s %10s\n", "document", "bytes", "eng", "wall ms", "cpu ms", "RSS MB",
                "minflt");
    struct Row {
        std::string name;
        ProcessFigures figures[2];
    };
    std::vector<Row> rows;
    for (const LoadedFile& document : files) {
        std::vector<ProcessFigures> measured[2];
        ProcessFigures figures;
        // These runs are not recorded: they bring the file into the page cache, so the first
        // recorded run does not pay for the disk, and they show a failure early.
        for (int e = 0; e < 2; ++e) {
            if (!runOnce(loader, engines[e], document.path, figures)) {
                std::fprintf(stderr, "xml_load %s %s failed\n", engines[e], document.path.c_str());
                return 1;
            }
        }
        for (int run = 0; run < runs; ++run) {
            // Alternating which engine goes first spreads the machine's swings over both.
            for (int k = 0; k < 2; ++k) {
                // Run 0 goes ours, pugi; run 1 goes pugi, ours. The figures are filed under e, the
                // engine, not under k, the turn.
                const int e = (run % 2 == 0) ? k : 1 - k;
                if (!runOnce(loader, engines[e], document.path, figures)) {
                    std::fprintf(stderr, "xml_load %s %s failed\n", engines[e], document.path.c_str());
                    return 1;
                }
                measured[e].push_back(figures);
            }
        }
        Row row{document.name, {medians(measured[0]), medians(measured[1])}};
        for (int e = 0; e < 2; ++e) {
            const ProcessFigures& f = row.figures[e];
            // With the error_code overload a failed size query does not throw; it prints as -1.
            std::printf("%-10s %11lld %-5s %9.1f %9.1f %9.1f %10.0f\n", document.name.c_str(),
                        static_cast<long long>(std::filesystem::file_size(document.path, error)), engines[e], f.wallMs,
                        f.cpuMs, f.peakRssMb, f.minorFaults);
        }
        // Shows each file's rows as soon as they are ready, even when stdout is a pipe or a file.
        std::fflush(stdout);
        rows.push_back(row);
    }
    std::printf("\nours / pugi (below 1: ours takes less)\n%-10s %9s %9s %9s %10s\n", "document", "wall", "cpu", "RSS",
                "minflt");
    for (const Row& row : rows) {
        const ProcessFigures& o = row.figures[0];
        const ProcessFigures& p = row.figures[1];
        // 50 ms against 100 ms prints 0.50. These are floating-point divisions, so a zero figure
        // for pugi prints inf or nan.
        std::printf("%-10s %9.2f %9.2f %9.2f %10.2f\n", row.name.c_str(), o.wallMs / p.wallMs, o.cpuMs / p.cpuMs,
                    o.peakRssMb / p.peakRssMb, o.minorFaults / p.minorFaults);
    }
    return 0;
}
