// Any bytes as the game partition of a disc image, from its volume descriptor on, placed at
// any of the four partition offsets of an image that may be as large as a real one: the
// reader must neither crash, loop nor allocate more than the image holds, and whatever it
// reads has exactly the size the entry gives; the whole-image check walks every tree to
// an end and gives a verdict.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "gamefiles/disc_image_check.hpp"
#include "gamefiles/disc_image_reader.hpp"

namespace {

// Image lengths the first input byte chooses from: just the partition, or as large as real
// images, so that damaged sizes of gigabytes are no short reads. Nothing is allocated for
// them; everything but the fuzzed bytes reads as zeros.
constexpr std::uint64_t large_image_lengths[3] = {1ull << 30, 5'600'000'000ull, 8'500'000'000ull};

// Files larger than this are the caller's to refuse (the title music takes a bank of a few
// megabytes); reading them here would only measure the machine's memory.
constexpr std::uint32_t largest_file_read = 16u << 20;

struct ImageView {
    const std::uint8_t* data;
    std::size_t size;
    std::uint64_t at;      // where the fuzzed bytes start: the partition's descriptor
    std::uint64_t length;  // of the whole image

    std::size_t read(std::uint64_t offset, void* into, std::size_t count) const
    {
        if (offset >= length) return 0;
        count = std::size_t(std::min<std::uint64_t>(count, length - offset));
        auto* out = static_cast<std::uint8_t*>(into);
        std::memset(out, 0, count);
        const std::uint64_t end = offset + count, data_end = at + size;
        const std::uint64_t from = std::max(offset, at), to = std::min(end, data_end);
        if (from < to) std::memcpy(out + (from - offset), data + (from - at), std::size_t(to - from));
        return count;
    }
};

ImageView view_of(const std::uint8_t* data, std::size_t size)
{
    const std::uint8_t choice = size > 0 ? data[0] : 0;
    const std::uint64_t at = xdvdfs_partition_offsets[choice & 3] + xdvdfs_descriptor_offset;
    const unsigned length_choice = (choice >> 2) & 3;
    ImageView view{data + (size > 0), size - (size > 0), at, 0};
    view.length = length_choice == 0 ? at + view.size : std::max(at + view.size, large_image_lengths[length_choice - 1]);
    return view;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const ImageView view = view_of(data, size);
    const ImageRead image = [&view](std::uint64_t offset, void* into, std::size_t count) {
        return view.read(offset, into, count);
    };

    // An image no longer than the fuzzed bytes is one cut short wherever an extent runs past them.
    const DiscVerdict verdict = judge_disc_image(image, view.length);
    if ((verdict.problem == DiscProblem::cut_short) != (verdict.files_past_end > 0)) std::abort();

    const auto volume = probe_volume(image);
    if (!volume) return 0;
    for (const char* path : {"audio\\xbox367.xwb", "default.xbe", "AUDIO"}) {
        const auto entry = find_path(image, *volume, path);
        if (!entry || entry->size > largest_file_read) continue;
        const auto bytes = read_extent(image, volume->partition_offset, entry->sector, entry->size);
        if (bytes && bytes->size() != entry->size) std::abort();
    }
    return 0;
}
