// The yardstick of the start-up benchmark: a console program built like Controller.exe (same
// toolchain, static runtime, wide entry point) that prints one line, flushes it and ends.
#include <cstdio>

int wmain() {
    std::fputs("[NOTIFY] ready\r\n", stdout);
    std::fflush(stdout);
    return 0;
}
