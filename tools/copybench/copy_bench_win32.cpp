// copy_bench SOURCE TARGET: copies with the launcher's disc image copy and prints the
// seconds it took (the program's start under Wine is not counted).
#include <windows.h>

#include <chrono>
#include <cstdio>

#include "gamefiles/file_copy.hpp"

int wmain(int argc, wchar_t** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: copy_bench SOURCE TARGET\n");
        return 2;
    }
    CopyProgress progress;
    const auto start = std::chrono::steady_clock::now();
    const CopyResult result = copy_file_to(argv[1], argv[2], &progress);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (result != CopyResult::copied) {
        std::fprintf(stderr, "copy failed\n");
        return 1;
    }
    std::printf("%.6f %llu\n", seconds, static_cast<unsigned long long>(progress.copied.load()));
    return 0;
}
