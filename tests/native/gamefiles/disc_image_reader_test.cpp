// The disc image reader on images made by tools/discimage: well-formed volumes at every
// partition offset, and damaged directories built entry by entry.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>

#include "disc_image_maker.hpp"
#include "gamefiles/disc_image_reader.hpp"

namespace fs = std::filesystem;
using discimage::encode_entry;
using discimage::SparseImage;

// The largest single allocation, so a test can show what a damaged size did not allocate.
static std::atomic<std::size_t> largest_allocation{0};

// Tests the disc image reader on images built in memory with SparseImage, and through real files
// and streams. The global operator new is replaced to track the largest single allocation, so
// tests can show that a damaged size was never allocated. reader() wraps a SparseImage as an
// ImageRead callback. read_file chains probe_volume, find_path and read_extent the way a caller
// would. RawDirectory writes directory entries by hand at sector 40, so tests can build trees with
// unused slots, cycles and entries that overrun their extent.
void* operator new(std::size_t size)
{
    std::size_t seen = largest_allocation.load();
    // On failure compare_exchange_weak reloads seen, so the loop ends once the stored value is at
    // least size or this size has been stored.
    while (size > seen && !largest_allocation.compare_exchange_weak(seen, size)) {
    }
    // malloc(0) may return null, so a zero-byte request asks for one byte and new still gets a
    // distinct pointer.
    if (void* memory = std::malloc(size ? size : 1)) return memory;
    throw std::bad_alloc();
}
void operator delete(void* memory) noexcept { std::free(memory); }
// Both delete forms free with std::free to match the malloc in operator new.
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }

namespace {

std::vector<std::uint8_t> bytes_of(std::string_view text)
{
    return {text.begin(), text.end()};
}

ImageRead reader(const SparseImage& image)
{
    // The lambda captures the image by reference, so the SparseImage must outlive every ImageRead
    // made from it.
    return [&image](std::uint64_t offset, void* into, std::size_t count) { return image.read(offset, into, count); };
}

const std::vector<discimage::ImageFile> game_files = {
    {"audio/xbox367.xwb", bytes_of("WBND wave bank")},
    {"audio/other.xwb", bytes_of("another bank")},
    {"default.xbe", bytes_of("XBEH")},
    {"media/movies/intro.xmv", bytes_of("movie")},
};

std::optional<std::vector<std::uint8_t>> read_file(const ImageRead& image, std::string_view path)
{
    const auto volume = probe_volume(image);
    if (!volume) return std::nullopt;
    const auto entry = find_path(image, *volume, path);
    if (!entry) return std::nullopt;
    // The extent is read relative to the partition offset; a failed read_extent passes its empty
    // optional through.
    return read_extent(image, volume->partition_offset, entry->sector, entry->size);
}

TEST(ProbeVolume, FindsThePartitionAtEachOffset)
{
    for (const std::uint64_t offset : xdvdfs_partition_offsets) {
        SparseImage image;
        discimage::add_volume(image, offset, game_files);
        const auto volume = probe_volume(reader(image));
        ASSERT_TRUE(volume) << std::hex << offset;
        EXPECT_EQ(volume->partition_offset, offset);
        // The backslash path and the slash path below both resolve, at every partition offset.
        EXPECT_EQ(read_file(reader(image), "audio\\xbox367.xwb"), bytes_of("WBND wave bank")) << std::hex << offset;
        EXPECT_EQ(read_file(reader(image), "media/movies/intro.xmv"), bytes_of("movie")) << std::hex << offset;
    }
}

TEST(ProbeVolume, LowerCaseMagicIsNoVolume)
{
    SparseImage image;
    // The volume's magic is written in lower case; probe_volume rejects it.
    discimage::add_volume(image, 0, game_files, "microsoft*xbox*media");
    EXPECT_FALSE(probe_volume(reader(image)));

    discimage::add_volume(image, xdvdfs_partition_offsets[1], game_files);
    // Probing moves past the rejected offset and finds a proper volume at the second partition
    // offset.
    EXPECT_EQ(probe_volume(reader(image))->partition_offset, xdvdfs_partition_offsets[1]);
}

TEST(ProbeVolume, NoMagicAnywhereAndTooShortImages)
{
    SparseImage zeros;
    zeros.size = 64 << 20;
    EXPECT_FALSE(probe_volume(reader(zeros)));

    SparseImage cut;  // the magic is there but the root fields are cut off
    // Only the magic is written, so the image ends right after it and the root fields cannot be
    // read.
    cut.write(xdvdfs_descriptor_offset, bytes_of(xdvdfs_magic));
    EXPECT_FALSE(probe_volume(reader(cut)));
}

TEST(FindPath, AFirstVolumeWithoutTheFileEndsTheSearch)
{
    SparseImage image;
    discimage::add_volume(image, 0, {{"default.xbe", bytes_of("XBEH")}});
    discimage::add_volume(image, xdvdfs_partition_offsets[1], game_files);
    const auto volume = probe_volume(reader(image));
    ASSERT_TRUE(volume);
    EXPECT_EQ(volume->partition_offset, 0u);
    EXPECT_FALSE(find_path(reader(image), *volume, "audio/xbox367.xwb"));
    // The first volume found lacks the file; the search does not go on to the later volume that
    // has it.
    EXPECT_FALSE(read_file(reader(image), "audio/xbox367.xwb"));
}

TEST(FindEntry, NamesMatchWithoutRegardToLetterCaseAndLength)
{
    SparseImage image;
    discimage::add_volume(image, 0, game_files);
    const ImageRead read = reader(image);
    const auto volume = *probe_volume(read);
    for (const char* path : {"AUDIO/XBOX367.XWB", "Audio\\Xbox367.Xwb", "audio/xbox367.xwb", "/audio//xbox367.xwb"})
        EXPECT_TRUE(find_path(read, volume, path)) << path;
    // Names must match in full length, so one letter short or over fails; a bare file name, "" and
    // "/" find nothing.
    for (const char* path : {"audio/xbox367.xw", "audio/xbox367.xwbb", "audi/xbox367.xwb", "xbox367.xwb", "", "/"})
        EXPECT_FALSE(find_path(read, volume, path)) << path;
}

// A directory written entry by entry at sector 40 of a partition at 0.
struct RawDirectory {
    SparseImage image;
    std::vector<std::uint8_t> bytes;

    explicit RawDirectory(std::size_t size) : bytes(size, 0) {}
    // left and right are the stored subtree values, which tests give as byte offset / 4; sector
    // defaults to 7 and size to 100.
    void put(std::size_t offset, std::uint16_t left, std::uint16_t right, std::string_view name, std::uint32_t sector = 7)
    {
        const auto entry = encode_entry(left, right, sector, 100, name);
        // The copy stops at the end of the buffer, so an entry can be cut off by the extent's end
        // without writing outside it.
        std::copy(entry.begin(), entry.begin() + std::min(entry.size(), bytes.size() - offset), bytes.begin() + offset);
    }
    ImageRead read()
    {
        // The image is rebuilt on each call, so every put() is seen; its 60 sectors contain the
        // whole extent at sector 40.
        image.pieces.clear();
        image.size = 0;
        image.write(40 * 2048, bytes);
        image.size = 60 * 2048;
        return reader(image);
    }
    bool finds(std::string_view name) { return bool(find_entry(read(), 0, 40, std::uint32_t(bytes.size()), name)); }
};

// Entries below are 0x20 bytes apart, enough for any of their names.
TEST(FindEntry, AnUnusedSlotHidesWhatHangsOnlyUnderIt)
{
    RawDirectory directory(2048);
    directory.put(0, 0x20 / 4, 0x40 / 4, "ROOT");
    directory.put(0x20, 0, 0, "LEFT");
    // A left value of 0xFFFF marks an unused slot; its right value is not followed, so HIDDEN
    // cannot be reached.
    directory.put(0x40, 0xFFFF, 0x60 / 4, "SLOT");  // an unused slot, right value still set
    directory.put(0x60, 0, 0, "HIDDEN");
    for (const char* name : {"root", "left"}) EXPECT_TRUE(directory.finds(name)) << name;
    for (const char* name : {"slot", "hidden"}) EXPECT_FALSE(directory.finds(name)) << name;
}

TEST(FindEntry, AnEntryRunningPastTheExtentIsSkippedAndTheRestVisited)
{
    RawDirectory name_past_end(96);
    name_past_end.put(0, 0x20 / 4, 76 / 4, "ROOT");
    name_past_end.put(0x20, 52 / 4, 0, "LEFT");
    name_past_end.put(52, 0, 0, "LAST");
    // A 14-byte header plus an 11-letter name at offset 76 ends at 101, beyond the 96-byte extent.
    name_past_end.put(76, 0, 0, "NAMEPASTEND");  // 76 + 14 + 11 > 96
    for (const char* name : {"root", "left", "last"}) EXPECT_TRUE(name_past_end.finds(name)) << name;
    EXPECT_FALSE(name_past_end.finds("NAMEPASTEND"));
    // The name cut off at the extent's end does not match either.
    EXPECT_FALSE(name_past_end.finds("NAMEP"));

    RawDirectory header_past_end(64);
    // ROOT's right entry would end at 66 in a 64-byte extent; it is skipped and the left entry is
    // still found.
    header_past_end.put(0, 0x20 / 4, 52 / 4, "ROOT");  // 52 + 14 > 64
    header_past_end.put(0x20, 0, 0, "LEFT");
    EXPECT_TRUE(header_past_end.finds("left"));
}

TEST(FindEntry, RightSubtreeIsSearchedFirstAndTheFirstMatchWins)
{
    RawDirectory directory(2048);
    directory.put(0, 0x20 / 4, 0x40 / 4, "ROOT");
    directory.put(0x20, 0, 0, "twin", 1);
    directory.put(0x40, 0, 0, "TWIN", 2);
    // Both names match "Twin"; the right subtree is searched first, so sector 2 wins over sector
    // 1.
    EXPECT_EQ(find_entry(directory.read(), 0, 40, 2048, "Twin")->sector, 2u);
}

TEST(FindEntry, SubtreeOffsetsFormingACycleEndTheSearch)
{
    RawDirectory directory(2048);
    // The links loop back on themselves; the search still ends, finding every reachable name and
    // not the missing one.
    directory.put(0, 0, 0x20 / 4, "ROOT");
    directory.put(0x20, 0x40 / 4, 0x20 / 4, "SELF");  // right points at itself
    directory.put(0x40, 0x20 / 4, 0x60 / 4, "BACK");  // left leads back up
    directory.put(0x60, 0x40 / 4, 0x20 / 4, "DEEP");
    EXPECT_FALSE(directory.finds("missing"));
    for (const char* name : {"root", "self", "back", "deep"}) EXPECT_TRUE(directory.finds(name)) << name;
}

TEST(FindEntry, SizeZeroFindsNothing)
{
    RawDirectory directory(2048);
    directory.put(0, 0, 0, "ROOT");
    EXPECT_TRUE(directory.finds("root"));
    // The entry bytes are there, but an extent size of zero finds nothing.
    EXPECT_FALSE(find_entry(directory.read(), 0, 40, 0, "root"));
}

TEST(ReadExtent, AnExtentPartlyBeyondTheImageIsAShortRead)
{
    SparseImage image;
    // The write sets the image to end at 11 * 2048 bytes, so sector 10 is the last one.
    image.write(10 * 2048, std::vector<std::uint8_t>(2048, 0xAB));  // the image ends with sector 10
    const ImageRead read = reader(image);
    EXPECT_EQ(read_extent(read, 0, 10, 2048), std::vector<std::uint8_t>(2048, 0xAB));
    EXPECT_EQ(read_extent(read, 0, 10, 0), std::vector<std::uint8_t>());
    // One byte past the end, a sector past the end, or a 4096-byte directory at sector 10 all fail
    // as short reads.
    EXPECT_FALSE(read_extent(read, 0, 10, 2049));
    EXPECT_FALSE(read_extent(read, 0, 11, 1));
    EXPECT_FALSE(find_entry(read, 0, 10, 4096, "x"));
}

TEST(ReadExtent, AFourGibibyteSizeInASmallImageFailsWithoutAllocatingIt)
{
    SparseImage image;
    const auto placed = discimage::add_volume(image, 0, game_files);
    // Three extra MiB make image.size a bound that a 0xFFFFFFFF-byte buffer would far exceed.
    image.size += 3 << 20;
    const ImageRead read = reader(image);
    largest_allocation = 0;
    EXPECT_FALSE(read_extent(read, 0, placed[0].sector, 0xFFFFFFFF));
    EXPECT_FALSE(find_entry(read, 0, placed[0].sector, 0xFFFFFFFF, "audio"));
    EXPECT_LT(largest_allocation.load(), std::size_t(image.size));
}

TEST(FindEntry, ADamagedDirectorySizeInALargeImageReadsOnlyWhatEntriesCanReach)
{
    // A real image is about 5.6 GB, so a damaged size of gigabytes is no short read there.
    for (const std::uint32_t damaged : {std::uint32_t(64) << 20, std::uint32_t(0xFFFFFFFF)}) {
        SparseImage image;
        const auto placed = discimage::add_volume(image, xdvdfs_partition_offsets[2], game_files);
        // Both damaged sizes lie within the 5.6e9-byte image, so no short read stops them;
        // write_descriptor overwrites the root size.
        image.size = 5'600'000'000;
        discimage::write_descriptor(image, xdvdfs_partition_offsets[2], placed[0].sector, damaged);
        const ImageRead read = reader(image);
        largest_allocation = 0;
        const auto volume = probe_volume(read);
        ASSERT_TRUE(volume);
        EXPECT_EQ(read_file(read, "audio\\xbox367.xwb"), bytes_of("WBND wave bank")) << damaged;
        EXPECT_FALSE(find_entry(read, volume->partition_offset, volume->root_sector, volume->root_size, "missing"));
        // No allocation exceeds xdvdfs_directory_reach, whatever size the descriptor claims.
        EXPECT_LE(largest_allocation.load(), std::size_t(xdvdfs_directory_reach)) << damaged;
    }
}

TEST(ImageSources, FilesAndStreamsReadTheSameImage)
{
    SparseImage image;
    discimage::add_volume(image, xdvdfs_partition_offsets[1], game_files);
    image.size += 1 << 20;
    const fs::path path = fs::temp_directory_path() / "disc_image_reader_test.iso";
    ASSERT_TRUE(discimage::save(image, path));
    EXPECT_EQ(fs::file_size(path), image.size);

    {
        // Closed before the file is removed: Windows keeps an open file in place.
        const ImageFile file = open_image_file(path);
        ASSERT_TRUE(file);
        EXPECT_EQ(read_file(file_image(file.get()), "audio/xbox367.xwb"), bytes_of("WBND wave bank"));
    }

    std::ifstream stream(path, std::ios::binary);
    const ImageRead from_stream = stream_image(stream);
    char past_end[4];
    // A read across the end returns the 2 available bytes; read_file on the same stream must still
    // succeed afterwards.
    EXPECT_EQ(from_stream(image.size - 2, past_end, 4), 2u);  // leaves the stream failed
    EXPECT_EQ(read_file(from_stream, "audio/xbox367.xwb"), bytes_of("WBND wave bank"));
    stream.close();
    fs::remove(path);

    // Once the file is removed, opening it yields an empty ImageFile.
    EXPECT_FALSE(open_image_file(path));
}

}  // namespace
