// discimage: writes an original-Xbox disc image (XDVDFS) holding the given files.
//
//   discimage OUTPUT [--partition 1|2|3|4] [--size BYTES] [--magic TEXT] [PATH_IN_IMAGE=HOST_FILE ...]
//
//   --partition  which of the four partition offsets the volume starts at (1: 0, 2: 0x18300000,
//                3: 0x0FD90000, 4: 0x02080000); default 1
//   --size       make the image at least this many bytes (a sparse tail), e.g. to pass the
//                launcher's 1 MiB minimum; suffixes K, M, G (binary)
//   --magic      the volume magic to write instead of the real one (e.g. in lower case)
//
// Example: discimage game.iso --size 8M audio/xbox367.xwb=music.xwb default.xbe=game.xbe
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
    std::fputs("usage: discimage OUTPUT [--partition 1|2|3|4] [--size BYTES] [--magic TEXT] "
               "[PATH_IN_IMAGE=HOST_FILE ...]\n",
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

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) return usage();
    const std::string output = argv[1];
    std::uint64_t partition = 0, size = 0;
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
    discimage::SparseImage image;
    discimage::add_volume(image, partition, files, volume_magic);
    if (image.size < size) image.size = size;
    if (!discimage::save(image, output)) {
        std::fprintf(stderr, "discimage: cannot write %s\n", output.c_str());
        return 1;
    }
    return 0;
}
