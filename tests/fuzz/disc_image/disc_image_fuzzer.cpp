// Any bytes as the game partition of a disc image, from its volume descriptor on: the
// reader must neither crash, loop nor allocate more than the image holds, and whatever it
// reads has exactly the size the entry gives; the whole-image check walks every tree to
// an end and gives a verdict.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "gamefiles/disc_image_check.hpp"
#include "gamefiles/disc_image_reader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Everything before the descriptor reads as zeros, so short inputs reach the directories.
    const ImageRead image = [data, size](std::uint64_t offset, void* into, std::size_t count) -> std::size_t {
        const std::uint64_t end = xdvdfs_descriptor_offset + size;
        if (offset >= end) return 0;
        count = std::size_t(std::min<std::uint64_t>(count, end - offset));
        auto* out = static_cast<std::uint8_t*>(into);
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint64_t at = offset + i;
            out[i] = at < xdvdfs_descriptor_offset ? 0 : data[at - xdvdfs_descriptor_offset];
        }
        return count;
    };

    // The image's claimed length is taken from the input too, so cut-short images come up.
    const std::uint64_t claimed = xdvdfs_descriptor_offset + size + (size > 0 ? std::uint64_t(data[0]) << 20 : 0);
    const DiscVerdict verdict = judge_disc_image(image, claimed);
    if ((verdict.problem == DiscProblem::cut_short) != (verdict.files_past_end > 0)) std::abort();

    const auto volume = probe_volume(image);
    if (!volume) return 0;
    for (const char* path : {"audio\\xbox367.xwb", "default.xbe", "AUDIO"}) {
        const auto entry = find_path(image, *volume, path);
        if (!entry) continue;
        const auto bytes = read_extent(image, volume->partition_offset, entry->sector, entry->size);
        if (bytes && bytes->size() != entry->size) std::abort();
    }
    return 0;
}
