// disc_check_bench: the launcher's whole-image check on a full-size disc image with a tree
// like a real game disc's, against reading just the directory sectors it needs.
//
//   disc_check_bench [FOLDER] [--files COUNT] [--size BYTES]
//
// Writes a sparse image (default 5.6 GB, 6000 files) into FOLDER (default the system's
// temporary folder), then prints, from one run:
// - bytes the walk read from the file (the kernel's count of this process's reads, so any
//   buffering is included) against the bytes of the directory sectors;
// - the walk's time against reading exactly those directory extents with plain reads (the
//   median of several runs each; both from the page cache, as the image was just written).
// Not a test: it prints figures and ratios; absolute times on a shared machine are noise.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "disc_image_maker.hpp"
#include "gamefiles/disc_image_check.hpp"

namespace fs = std::filesystem;

namespace {

// Bytes this process has read through read calls so far (Linux: rchar of /proc/self/io).
std::uint64_t bytes_read_so_far()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:") return value;
    return 0;
}

template <typename Work>
double median_seconds(int runs, Work work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    fs::path folder = fs::temp_directory_path();
    std::size_t files = 6000;
    std::uint64_t size = 5600ull << 20;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--files" && i + 1 < argc) files = std::strtoull(argv[++i], nullptr, 0);
        else if (arg == "--size" && i + 1 < argc) size = std::strtoull(argv[++i], nullptr, 0);
        else folder = arg;
    }

    discimage::SparseImage image;
    const auto placed = discimage::add_volume(image, 0, discimage::game_like_tree(files, size));
    const fs::path path = folder / "disc_check_bench.iso";
    if (!discimage::save(image, path)) {
        std::fprintf(stderr, "cannot write %s\n", path.string().c_str());
        return 1;
    }

    // The directories are the placements without an extension (the root is "").
    std::vector<discimage::Placed> directories;
    std::uint64_t directory_bytes = 0;
    for (const auto& entry : placed) {
        if (fs::path(entry.path).has_extension()) continue;
        directories.push_back(entry);
        directory_bytes += entry.size;
    }

    const std::uint64_t before = bytes_read_so_far();
    const auto verdict = judge_disc_image_file(path);
    const std::uint64_t walk_bytes = bytes_read_so_far() - before;
    if (!verdict || verdict->problem != DiscProblem::none) {
        std::fprintf(stderr, "the check did not find the image fine\n");
        return 1;
    }

    constexpr int runs = 7;
    const double walk = median_seconds(runs, [&] { judge_disc_image_file(path); });
    std::vector<std::uint8_t> buffer;
    const double yardstick = median_seconds(runs, [&] {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        std::setvbuf(file, nullptr, _IONBF, 0);
        for (const auto& directory : directories) {
            buffer.resize(directory.size);
            fseeko(file, off_t(directory.sector) * discimage::sector_size, SEEK_SET);
            if (std::fread(buffer.data(), 1, buffer.size(), file) != buffer.size()) std::abort();
        }
        std::fclose(file);
    });
    fs::remove(path);

    std::printf("image: %.2f GB sparse, %zu files in %zu directories, %llu bytes of directory sectors\n",
                double(image.size) / (1 << 30), placed.size() - directories.size(), directories.size(),
                static_cast<unsigned long long>(directory_bytes));
    std::printf("walk: %llu bytes read from the file, %.2f x the directory sectors  (goal <= 1.1)\n",
                static_cast<unsigned long long>(walk_bytes), double(walk_bytes) / double(directory_bytes));
    std::printf("walk: %.2f ms (median of %d); reading the directory sectors alone: %.2f ms; ratio %.2f\n",
                walk * 1000, runs, yardstick * 1000, walk / yardstick);
    return 0;
}
