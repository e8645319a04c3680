// Times the launcher's decode of a wave bank: decode_bench BANK PASSES [OUT.pcm]
// Prints the best pass in seconds of process CPU time (steady on a busy machine) and the
// PCM size; with OUT.pcm also writes the decoded PCM.
#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "background/wave_bank.hpp"

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fputs("usage: decode_bench BANK PASSES [OUT.pcm]\n", stderr);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<uint8_t> bank{std::istreambuf_iterator<char>(in), {}};
    const int passes = std::max(1, std::atoi(argv[2]));
    double best = 1e30;
    std::size_t bytes = 0;
    for (int i = 0; i < passes; ++i) {
        timespec start, end;
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &start);
        const auto music = decode_wave_bank(bank);
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &end);
        const double took = double(end.tv_sec - start.tv_sec) + double(end.tv_nsec - start.tv_nsec) * 1e-9;
        if (!music) {
            std::fputs("decode_bench: not a usable wave bank\n", stderr);
            return 1;
        }
        best = std::min(best, took);
        bytes = music->pcm.size();
        if (i == 0 && argc > 3) std::ofstream(argv[3], std::ios::binary).write(reinterpret_cast<const char*>(music->pcm.data()), std::streamsize(bytes));
    }
    std::printf("%.6f %zu\n", best, bytes);
    return 0;
}
