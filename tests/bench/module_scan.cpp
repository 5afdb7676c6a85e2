// The self-check's module scan: time per module classified by vsb::ClassifyModuleSignature, for
// the modules of this process as the scan lists its own (main executable left out), over several
// rounds. The libraries Controller.exe imports are loaded first, so that the list is like the
// controller's. The trust library and the catalog context are acquired by the first call and
// kept, so the first round carries that cost and the later rounds show the steady cost per
// module.
//   bench_module_scan [ROUNDS]        (5 when not given)
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <vector>

#include "platform/process.h"
#include "platform/win32/windows_api.h"
#include "selfcheck/signature.h"
#include "tests/bench/bench_stats.h"

namespace {

constexpr char kProgram[] = "bench_module_scan";

double Microseconds(std::int64_t from, std::int64_t to) {
    LARGE_INTEGER frequency;
    ::QueryPerformanceFrequency(&frequency);
    return 1e6 * static_cast<double>(to - from) / static_cast<double>(frequency.QuadPart);
}

std::int64_t Ticks() {
    LARGE_INTEGER now;
    ::QueryPerformanceCounter(&now);
    return now.QuadPart;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const int rounds = argc > 1 ? std::wcstol(argv[1], nullptr, 10) : 5;
    if (rounds < 2) {
        std::fputs("usage: bench_module_scan [ROUNDS >= 2]\n", stderr);
        return 64;
    }
    for (const wchar_t* library : {L"advapi32.dll", L"comdlg32.dll", L"iphlpapi.dll",
                                   L"shell32.dll", L"shlwapi.dll", L"user32.dll"}) {
        if (::LoadLibraryW(library) == nullptr) {
            std::fprintf(stderr, "%s: %ls does not load\n", kProgram, library);
            return 1;
        }
    }
    const auto snapshot = vsb::os::SnapshotOwnModules();
    if (!snapshot) {
        std::fprintf(stderr, "%s: no module snapshot\n", kProgram);
        return 1;
    }
    std::vector<vsb::WString> paths;
    for (const auto& module : *snapshot) {
        if (!module.is_main_executable) paths.push_back(module.path);
    }
    if (paths.empty()) {
        std::fprintf(stderr, "%s: no module to classify\n", kProgram);
        return 1;
    }

    std::vector<double> round_us;  // mean per module, one entry a round
    std::vector<double> later;     // every call after the first round
    double first_call_us = 0;
    int classes[4] = {};  // unavailable, none, catalog, embedded
    for (int round = 0; round < rounds; ++round) {
        const std::int64_t round_start = Ticks();
        for (std::size_t i = 0; i < paths.size(); ++i) {
            const std::int64_t start = Ticks();
            const int found = vsb::ClassifyModuleSignature(paths[i]);
            const double us = Microseconds(start, Ticks());
            if (round == 0 && i == 0) first_call_us = us;
            if (round == 0) ++classes[found - vsb::kSignatureUnavailable];
            if (round > 0) later.push_back(us);
        }
        round_us.push_back(Microseconds(round_start, Ticks()) / static_cast<double>(paths.size()));
    }

    double later_sum = 0;
    for (std::size_t r = 1; r < round_us.size(); ++r) later_sum += round_us[r];
    double all_sum = later_sum + round_us[0];
    std::printf(
        "%s: %zu modules, %d rounds; classes: %d embedded, %d catalog, %d none,"
        " %d unavailable\n",
        kProgram, paths.size(), rounds, classes[3], classes[2], classes[1], classes[0]);
    std::printf("%s: first call (loads the trust library, acquires the catalog context): %.0f us\n",
                kProgram, first_call_us);
    std::printf(
        "%s: mean per module: first round %.1f us, later rounds %.1f us, all rounds %.1f us\n",
        kProgram, round_us[0], later_sum / static_cast<double>(rounds - 1),
        all_sum / static_cast<double>(rounds));
    vsb::bench::PrintSummary(kProgram, "one module, later rounds", "us", later);
    std::fflush(stdout);
    return classes[0] == 0 ? 0 : 1;
}
