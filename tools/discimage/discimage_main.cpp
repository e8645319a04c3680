// discimage: writes an original-Xbox disc image (XDVDFS) holding the given files.
//
//   discimage OUTPUT [--partition 1|2|3|4] [--size BYTES] [--magic TEXT] [--xbe REGION] [--tree COUNT]
//             [--cut BYTES] [PATH_IN_IMAGE=HOST_FILE ...]
//
//   --partition  which of the four partition offsets the volume starts at (1: 0, 2: 0x18300000,
//                3: 0x0FD90000, 4: 0x02080000); default 1
//   --size       make the image at least this many bytes (a sparse tail), e.g. to pass the
//                launcher's 1 MiB minimum; suffixes K, M, G (binary)
//   --magic      the volume magic to write instead of the real one (e.g. in lower case)
//   --xbe        adds a default.xbe with a real executable header whose certificate names this
//                region: usa, japan, europe, free (all three), or the flags as a number
//   --tree       adds a tree like a real game disc's of COUNT files (with its own default.xbe
//                for the USA and the title music's bank) filling --size, or 5.6 GB without it
//   --cut        cuts the finished image to this many bytes, as an interrupted copy would
//
// Example: discimage game.iso --size 8M --xbe usa audio/xbox367.xwb=music.xwb
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "disc_image_maker.hpp"

namespace {

int usage()
{
    std::fputs("usage: discimage OUTPUT [--partition 1|2|3|4] [--size BYTES] [--magic TEXT] [--xbe REGION] "
               "[--tree COUNT] [--cut BYTES] [PATH_IN_IMAGE=HOST_FILE ...]\n",
               stderr);
    return 2;
}

bool parse_size(const std::string& text, std::uint64_t& bytes)
{
    char* end = nullptr;
    bytes = std::strtoull(text.c_str(), &end, 0);
    if (end == text.c_str()) return false;
    const std::string suffix(end);
    if (suffix == "K") bytes <<= 10;
    else if (suffix == "M") bytes <<= 20;
    else if (suffix == "G") bytes <<= 30;
    else if (!suffix.empty()) return false;
    return true;
}

bool parse_region(const std::string& text, std::uint32_t& flags)
{
    if (text == "usa") flags = discimage::region_north_america;
    else if (text == "japan") flags = discimage::region_japan;
    else if (text == "europe") flags = discimage::region_rest_of_world;
    else if (text == "free") flags = discimage::region_free;
    else {
        char* end = nullptr;
        flags = std::uint32_t(std::strtoul(text.c_str(), &end, 0));
        return end != text.c_str() && *end == '\0';
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) return usage();
    const std::string output = argv[1];
    std::uint64_t partition = 0, size = 0, cut = 0;
    std::size_t tree = 0;
    std::string volume_magic(discimage::magic);
    std::vector<discimage::ImageFile> files;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--partition" && i + 1 < argc) {
            const int choice = std::atoi(argv[++i]);
            if (choice < 1 || choice > 4) return usage();
            partition = discimage::partition_offsets[choice - 1];
        } else if (arg == "--size" && i + 1 < argc) {
            if (!parse_size(argv[++i], size)) return usage();
        } else if (arg == "--magic" && i + 1 < argc) {
            volume_magic = argv[++i];
        } else if (arg == "--xbe" && i + 1 < argc) {
            std::uint32_t regions = 0;
            if (!parse_region(argv[++i], regions)) return usage();
            files.push_back({"default.xbe", discimage::executable(regions)});
        } else if (arg == "--tree" && i + 1 < argc) {
            tree = std::size_t(std::strtoull(argv[++i], nullptr, 0));
        } else if (arg == "--cut" && i + 1 < argc) {
            if (!parse_size(argv[++i], cut)) return usage();
        } else if (const auto equals = arg.find('='); equals != std::string::npos && arg.rfind("--", 0) != 0) {
            std::ifstream in(arg.substr(equals + 1), std::ios::binary);
            if (!in) {
                std::fprintf(stderr, "discimage: cannot read %s\n", arg.substr(equals + 1).c_str());
                return 1;
            }
            files.push_back({arg.substr(0, equals), {std::istreambuf_iterator<char>(in), {}}});
        } else {
            return usage();
        }
    }
    if (tree > 0) {
        const auto game = discimage::game_like_tree(tree, size ? size : 5600ull << 20);
        files.insert(files.end(), game.begin(), game.end());
    }
    discimage::SparseImage image;
    discimage::add_volume(image, partition, files, volume_magic);
    if (image.size < size) image.size = size;
    if (cut > 0) image.size = cut;
    if (!discimage::save(image, output)) {
        std::fprintf(stderr, "discimage: cannot write %s\n", output.c_str());
        return 1;
    }
    return 0;
}
