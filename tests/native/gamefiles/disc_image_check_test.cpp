// The whole-image check on images made by tools/discimage: each verdict, the order when
// several hold, what a damaged tree cannot make the walk do, and what it reads.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "disc_image_maker.hpp"
#include "gamefiles/disc_image_check.hpp"

namespace fs = std::filesystem;
using MakerFile = discimage::ImageFile;
using discimage::SparseImage;

namespace {

// Text as bytes, used as file contents for the image maker.
std::vector<std::uint8_t> bytes_of(std::string_view text)
{
    return {text.begin(), text.end()};
}

ImageRead reader(const SparseImage& image)
{
    // The lambda keeps a reference, so the image must outlive the reader returned.
    return [&image](std::uint64_t offset, void* into, std::size_t count) { return image.read(offset, into, count); };
}

DiscVerdict judge(const SparseImage& image)
{
    return judge_disc_image(reader(image), image.size);
}

// The executable the maker builds for the North America region; the good game disc carries it
// first.
const MakerFile usa_executable{"default.xbe", discimage::executable(discimage::region_north_america)};
// Title music is looked for as audio/xbox367.xwb. The cases below show that a bank outside audio
// counts as missing.
const MakerFile bank{"audio/xbox367.xwb", bytes_of("WBND wave bank")};
// A good disc: the executable, the title-music bank and one movie, whose path also yields the
// media and media/movies directories the damage cases repoint.
const std::vector<MakerFile> good_game = {usa_executable, bank, {"media/movies/intro.xmv", bytes_of("movie")}};

// Looks up where add_volume placed a path. It throws so that a mistyped path fails the test
// instead of using a wrong entry.
const discimage::Placed& placed_at(const std::vector<discimage::Placed>& placed, std::string_view path)
{
    for (const auto& entry : placed)
        if (entry.path == path) return entry;
    throw std::runtime_error("not placed: " + std::string(path));
}

// A path of `depth` folders with a file at its end.
std::string deep_path(int depth)
{
    // For depth 2 the result is d0/d1/bottom.bin.
    std::string path;
    for (int i = 0; i < depth; ++i) path += "d" + std::to_string(i) + "/";
    return path + "bottom.bin";
}

// One named case: how to build the image and the problem the check must report for it.
struct Case {
    const char* name;
    std::function<SparseImage()> make;
    DiscProblem problem;
};

// A fresh image holding one volume at the given partition offset.
SparseImage volume(const std::vector<MakerFile>& files, std::uint64_t partition = 0)
{
    SparseImage image;
    discimage::add_volume(image, partition, files);
    return image;
}

// The image made, then changed by `change` with the placements at hand.
SparseImage changed(const std::vector<MakerFile>& files,
                    const std::function<void(SparseImage&, const std::vector<discimage::Placed>&)>& change)
{
    // add_volume returns the placements, which change uses to find the entries it repoints or
    // cuts.
    SparseImage image;
    const auto placed = discimage::add_volume(image, 0, files);
    change(image, placed);
    return image;
}

std::vector<MakerFile> with(std::vector<MakerFile> files, const MakerFile& more)
{
    files.push_back(more);
    return files;
}

// Compares whole paths, so "default.xbe" removes only the root executable and not
// media/default.xbe.
std::vector<MakerFile> without(const std::vector<MakerFile>& files, std::string_view path)
{
    std::vector<MakerFile> kept;
    for (const auto& file : files)
        if (file.path != path) kept.push_back(file);
    return kept;
}

// The good game with another default.xbe, still laid out first.
std::vector<MakerFile> game_with_executable(std::vector<std::uint8_t> executable)
{
    std::vector<MakerFile> files = good_game;
    // files[0] is default.xbe in good_game, so the replacement keeps its place first in the
    // layout.
    files[0].data = std::move(executable);
    return files;
}

std::vector<MakerFile> game_for(std::uint32_t regions)
{
    // regions goes to discimage::executable as the executable's region bits.
    return game_with_executable(discimage::executable(regions));
}

// Cuts the image right after its directories and the executable: the later files are lost.
void cut_after_executable(SparseImage& image, const std::vector<discimage::Placed>& placed)
{
    const auto& executable = placed_at(placed, "default.xbe");
    // The size becomes the executable's start sector times sector_size plus its length. The image
    // then ends at the executable's last byte, and every file laid out after it lies past the end.
    image.size = std::uint64_t(executable.sector) * discimage::sector_size + executable.size;
}

TEST(JudgeDiscImage, EachVerdict)
{
    const std::vector<Case> cases = {
        {"a good game disc", [] { return volume(good_game); }, DiscProblem::none},
        {"a good game disc at the second offset", [] { return volume(good_game, xdvdfs_partition_offsets[1]); },
         DiscProblem::none},
        {"upper-case names", [] { return volume({{"DEFAULT.XBE", usa_executable.data}, {"AUDIO/XBOX367.XWB", {1}}}); },
         DiscProblem::none},
        {"region-free", [] { return volume(game_for(discimage::region_free)); }, DiscProblem::none},
        {"zeros", [] { SparseImage zeros; zeros.size = 4 << 20; return zeros; }, DiscProblem::not_xbox_image},
        {"lower-case magic",
         [] { SparseImage image; discimage::add_volume(image, 0, good_game, "microsoft*xbox*media"); return image; },
         DiscProblem::not_xbox_image},
        {"a directory pointing back at its parent",
         [] {
             // extra is repointed at media's extent, so walking on from media/movies/extra reaches
             // media again: a cycle.
             return changed(with(good_game, {"media/movies/extra/a.bin", {1}}), [](auto& image, const auto& placed) {
                 const auto& media = placed_at(placed, "media");
                 discimage::repoint(image, placed_at(placed, "media/movies/extra"), media.sector, media.size);
             });
         },
         DiscProblem::damaged_tree},
        {"a directory pointing back at the root",
         [] {
             return changed(good_game, [](auto& image, const auto& placed) {
                 // placed[0] is the root, so media/movies now leads back to it.
                 discimage::repoint(image, placed_at(placed, "media/movies"), placed[0].sector, placed[0].size);
             });
         },
         DiscProblem::damaged_tree},
        {"two directories sharing one extent",
         [] {
             // other and media/movies share one extent; there is no loop, yet the second visit
             // must be rejected.
             return changed(with(good_game, {"other/a.bin", {1}}), [](auto& image, const auto& placed) {
                 const auto& movies = placed_at(placed, "media/movies");
                 discimage::repoint(image, placed_at(placed, "other"), movies.sector, movies.size);
             });
         },
         DiscProblem::damaged_tree},
        {"a directory running into another",
         [] {
             return changed(with(good_game, {"other/a.bin", {1}}), [](auto& image, const auto& placed) {
                 const auto& root = placed[0];
                 // other starts one sector before the root's extent and spans two sectors, so it
                 // overlaps the root.
                 discimage::repoint(image, placed_at(placed, "other"), root.sector - 1, 2 * 2048);
             });
         },
         DiscProblem::damaged_tree},
        {"a directory of 4 GiB",
         [] {
             return changed(good_game, [](auto& image, const auto& placed) {
                 const auto& media = placed_at(placed, "media");
                 // media claims 0xFFFFFFFF bytes. The image grows by 5 GiB so that the extent
                 // still fits inside it, making the verdict damaged_tree rather than cut_short.
                 discimage::repoint(image, media, media.sector, 0xFFFFFFFF);
                 image.size += 5ull << 30;
             });
         },
         DiscProblem::damaged_tree},
        {"deeper than a game goes", [] { return volume(with(good_game, {deep_path(disc_walk_max_depth + 1), {1}})); },
         DiscProblem::damaged_tree},
        {"as deep as allowed", [] { return volume(with(good_game, {deep_path(disc_walk_max_depth), {1}})); },
         DiscProblem::none},
        {"cut short", [] { return changed(good_game, cut_after_executable); }, DiscProblem::cut_short},
        {"no default.xbe", [] { return volume(without(good_game, "default.xbe")); }, DiscProblem::not_game_disc},
        {"default.xbe of four bytes", [] { return volume(game_with_executable(bytes_of("XBEH"))); },
         DiscProblem::not_game_disc},
        {"default.xbe of text",
         [] { return volume(game_with_executable(std::vector<std::uint8_t>(0x2000, 'x'))); },
         DiscProblem::not_game_disc},
        {"default.xbe a folder", [] { return volume(with(without(good_game, "default.xbe"), {"default.xbe/x.xbe", usa_executable.data})); },
         DiscProblem::not_game_disc},
        {"default.xbe only in a folder", [] { return volume(with(without(good_game, "default.xbe"), {"media/default.xbe", usa_executable.data})); },
         DiscProblem::not_game_disc},
        {"a certificate outside the headers",
         [] {
             auto executable = usa_executable.data;
             // The maker's certificate address byte is changed, moving the certificate past the
             // headers.
             executable[0x118 + 1] = 0x20;  // its address moves 8 KiB on, past the 4 KiB of headers
             return volume(game_with_executable(executable));
         },
         DiscProblem::not_game_disc},
        {"Japan", [] { return volume(game_for(discimage::region_japan)); }, DiscProblem::other_region},
        {"Europe", [] { return volume(game_for(discimage::region_rest_of_world)); }, DiscProblem::other_region},
        {"no region", [] { return volume(game_for(0)); }, DiscProblem::other_region},
        {"no title music", [] { return volume(without(good_game, "audio/xbox367.xwb")); }, DiscProblem::no_title_music},
        {"the bank outside audio", [] { return volume(with(without(good_game, "audio/xbox367.xwb"), {"xbox367.xwb", {1}})); },
         DiscProblem::no_title_music},
    };
    // The case name is streamed into the failure message.
    for (const Case& c : cases) EXPECT_EQ(judge(c.make()).problem, c.problem) << c.name;
}

// Combined faults fix the order of the verdicts: damaged_tree, then cut_short, then not_game_disc,
// then other_region, then no_title_music.
TEST(JudgeDiscImage, TheFirstProblemInOrderIsTheVerdict)
{
    // Damaged before cut short: the walk stops at the damage without counting on.
    auto files = with(game_for(discimage::region_japan), {"media/movies/extra/a.bin", {1}});
    // files now carries a Japan executable, no title music and an extra directory that can be
    // damaged.
    files = without(files, "audio/xbox367.xwb");
    // With damage, the cycle is reported ahead of the cut; without it, the same cut image reads
    // cut_short despite its wrong region and missing music.
    const auto all_wrong = [&](bool damage) {
        return changed(files, [damage](auto& image, const auto& placed) {
            if (damage) {
                const auto& media = placed_at(placed, "media");
                discimage::repoint(image, placed_at(placed, "media/movies/extra"), media.sector, media.size);
            }
            cut_after_executable(image, placed);
        });
    };
    EXPECT_EQ(judge(all_wrong(true)).problem, DiscProblem::damaged_tree);
    EXPECT_EQ(judge(all_wrong(false)).problem, DiscProblem::cut_short);
    // No executable before a region or the music; a region before the music.
    EXPECT_EQ(judge(volume(without(without(good_game, "default.xbe"), "audio/xbox367.xwb"))).problem,
              DiscProblem::not_game_disc);
    EXPECT_EQ(judge(volume(files)).problem, DiscProblem::other_region);
    // Cut short before no executable: the executable lies past the end.
    const auto no_executable = changed(good_game, [](auto& image, const auto& placed) {
        // The image ends where the executable starts, so default.xbe is past the end: cut_short,
        // not not_game_disc.
        image.size = std::uint64_t(placed_at(placed, "default.xbe").sector) * discimage::sector_size;
    });
    EXPECT_EQ(judge(no_executable).problem, DiscProblem::cut_short);
}

TEST(JudgeDiscImage, ACutShortImageTellsHowManyFilesAndHowMuchIsMissing)
{
    SparseImage image;
    const auto placed = discimage::add_volume(image, 0, discimage::game_like_tree(3000, 5600ull << 20));
    image.size = 2100ull << 20;
    // The expected figures come from the placements: each non-empty entry ending beyond the cut is
    // past the end, and needed_size is the furthest end of any entry.
    std::uint32_t past_end = 0;
    std::uint64_t furthest = 0;
    for (const auto& entry : placed) {
        const std::uint64_t end = std::uint64_t(entry.sector) * 2048 + entry.size;
        // Empty entries are left out of the count even when their position lies past the cut.
        if (entry.size > 0 && end > image.size) ++past_end;
        furthest = std::max(furthest, end);
    }
    const DiscVerdict verdict = judge(image);
    EXPECT_EQ(verdict.problem, DiscProblem::cut_short);
    EXPECT_EQ(verdict.files_past_end, past_end);
    EXPECT_GT(past_end, 500u);
    EXPECT_EQ(verdict.needed_size, furthest);
    EXPECT_EQ(verdict.image_size, 2100ull << 20);
    // 2100 << 20 bytes are about 2.05 GiB, and the row shows them as 2.1 GB.
    EXPECT_EQ(disc_verdict_row_text(verdict), "cut short: " + std::to_string(past_end) + " files end past its 2.1 GB");
}

// A directory moved past the end counts as one lost file; the files inside it, which cannot be
// read, add nothing to the count.
TEST(JudgeDiscImage, ADirectoryPastTheEndCountsAsOneLostFile)
{
    // The directories lie before the files; this one is moved past the image's end.
    const auto image = changed(good_game, [](auto& image, const auto& placed) {
        const auto& movies = placed_at(placed, "media/movies");
        // Ten sectors beyond the image's last whole sector.
        discimage::repoint(image, movies, std::uint32_t(image.size / 2048 + 10), movies.size);
    });
    const DiscVerdict verdict = judge(image);
    EXPECT_EQ(verdict.problem, DiscProblem::cut_short);
    EXPECT_EQ(verdict.files_past_end, 1u);
}

// A directory written entry by entry, hung under the root of a good game's image as "raw".
struct RawDirectory {
    // One 2048-byte extent filled with 0xFF, into which put writes entries at chosen offsets.
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(2048, 0xFF);
    void put(std::size_t offset, std::uint16_t left, std::uint16_t right, std::string_view name)
    {
        const auto entry = discimage::encode_entry(left, right, 40, 10, name);
        // The copy stops at the extent's end, so an entry placed near the end loses the rest of
        // its name; the long_name case relies on this.
        std::copy(entry.begin(), entry.begin() + std::min(entry.size(), bytes.size() - offset), bytes.begin() + offset);
    }
    SparseImage image() const
    {
        return changed(with(good_game, {"raw/x.bin", {1}}), [this](auto& image, const auto& placed) {
            // The image's size in sectors, so the extent is written right after the image's last
            // whole sector before "raw" is pointed at it.
            const std::uint32_t sector = std::uint32_t(image.size / 2048);
            image.write(std::uint64_t(sector) * 2048, bytes);
            discimage::repoint(image, placed_at(placed, "raw"), sector, std::uint32_t(bytes.size()));
        });
    }
};

TEST(JudgeDiscImage, DamageInsideADirectory)
{
    RawDirectory fine;
    // Links count 4-byte units, so 0x20 / 4 = 8 reaches the entry at offset 0x20 and 0x40 / 4 the
    // one at 0x40.
    fine.put(0, 0x20 / 4, 0x40 / 4, "ROOT");
    fine.put(0x20, 0, 0, "LEFT");
    fine.put(0x40, 0xFFFF, 0, "SLOT");  // an unused slot is no damage
    EXPECT_EQ(judge(fine.image()).problem, DiscProblem::none);

    RawDirectory cycle = fine;
    cycle.put(0x20, 0, 0, "LEFT");
    cycle.put(0x40, 0x20 / 4, 0, "BACK");  // leads back to LEFT, reached already
    EXPECT_EQ(judge(cycle.image()).problem, DiscProblem::damaged_tree);

    RawDirectory self = fine;
    // SELF's right link names its own offset, 0x20.
    self.put(0x20, 0, 0x20 / 4, "SELF");
    EXPECT_EQ(judge(self.image()).problem, DiscProblem::damaged_tree);

    RawDirectory past_extent = fine;
    past_extent.put(0x20, 0, 2044 / 4, "LEFT");  // an entry header cannot fit there
    EXPECT_EQ(judge(past_extent.image()).problem, DiscProblem::damaged_tree);
    past_extent.put(0x20, 0, 0x8000, "LEFT");  // far past the extent
    EXPECT_EQ(judge(past_extent.image()).problem, DiscProblem::damaged_tree);

    RawDirectory long_name = fine;
    long_name.put(2000, 0, 0, std::string(60, 'N'));  // its name runs past the extent
    long_name.put(0x20, 2000 / 4, 0, "LEFT");
    EXPECT_EQ(judge(long_name.image()).problem, DiscProblem::damaged_tree);
}

// Counts what the walk asks of the image.
struct CountingReader {
    // Held by reference, so the image must outlive the counter.
    const SparseImage& image;
    std::size_t reads = 0;
    std::uint64_t bytes = 0;
    ImageRead read()
    {
        // The lambda captures this, so the CountingReader must outlive the ImageRead it returns.
        return [this](std::uint64_t offset, void* into, std::size_t count) {
            ++reads;
            bytes += count;
            return image.read(offset, into, count);
        };
    }
};

TEST(JudgeDiscImage, AGameLikeTreeIsWalkedInOneReadPerDirectory)
{
    SparseImage image;
    const auto placed = discimage::add_volume(image, 0, discimage::game_like_tree(6000, 5600ull << 20));
    std::size_t directories = 0;
    std::uint64_t directory_bytes = 0;
    for (const auto& entry : placed) {
        // Directories are the root, whose path is empty, and every placed path without a dot;
        // their bytes bound what the walk may read.
        if (entry.path == "" || entry.path.find('.') == std::string::npos) {
            ++directories;
            directory_bytes += entry.size;
        }
    }
    CountingReader counting{image};
    EXPECT_EQ(judge_disc_image(counting.read(), image.size).problem, DiscProblem::none);
    // Beyond the directories: the probe (magic and root fields) and the executable's header and regions.
    EXPECT_LE(counting.reads, directories + 4);
    EXPECT_LE(counting.bytes, directory_bytes + 1024);
    EXPECT_GE(counting.bytes, directory_bytes);
}

TEST(JudgeDiscImage, AChainOfFreshDirectoriesEndsAtTheDepthBound)
{
    // Every directory's only entry names a fresh extent of one sector holding the same again:
    // no loop and no overlap, but far deeper than any game goes.
    SparseImage image;
    // The chain is four times the depth bound, so a walk that ignored depth would read far more
    // sectors.
    constexpr std::uint32_t first = 40, count = disc_walk_max_depth * 4;
    image.size = std::uint64_t(first + count + 1) * 2048;
    for (std::uint32_t i = 0; i < count; ++i) {
        // The entry in sector first + i names the next sector, first + i + 1, as a 2048-byte
        // extent.
        auto entry = discimage::encode_entry(0, 0, first + i + 1, 2048, "d", 0x10);
        entry.resize(2048, 0xFF);
        image.write(std::uint64_t(first + i) * 2048, entry);
    }
    // The descriptor at partition offset 0 names sector 40 as the root.
    discimage::write_descriptor(image, 0, first, 2048);
    CountingReader counting{image};
    EXPECT_EQ(judge_disc_image(counting.read(), image.size).problem, DiscProblem::damaged_tree);
    // The read count shows the walk stops at the depth bound instead of following all count
    // sectors.
    EXPECT_LE(counting.reads, std::size_t(disc_walk_max_depth) + 4);
}

TEST(DiscVerdictTexts, SayWhatIsWrongAndWhatToDo)
{
    // Fields in order: problem, image_size, files_past_end and needed_size; the row quotes the
    // count and the image's size, not the needed size.
    DiscVerdict cut{DiscProblem::cut_short, std::uint64_t(2.1 * (1 << 30)) + 1000, 312, 6ull << 30};
    EXPECT_EQ(disc_verdict_row_text(cut), "cut short: 312 files end past its 2.1 GB");
    EXPECT_EQ(disc_verdict_status_text(cut),
              "The image is cut short: 312 files end past its 2.1 GB. Copy or download the image again.");
    cut.files_past_end = 1;
    cut.image_size = 300 << 20;
    // One file takes the singular, and 300 << 20 bytes show as 300 MB.
    EXPECT_EQ(disc_verdict_row_text(cut), "cut short: 1 file ends past its 300 MB");

    // For other_region the table shows game_regions choosing the name: 2 gives Japan, 4 Europe and
    // 6 both.
    const struct {
        DiscProblem problem;
        std::uint32_t regions;
        const char* row;
        const char* status;
    } texts[] = {
        {DiscProblem::none, 1, "", ""},
        {DiscProblem::not_xbox_image, 0, "not an Xbox disc image", "The image is in place, but it is not an Xbox disc image."},
        {DiscProblem::damaged_tree, 0, "damaged file system",
         "The image's file system is damaged. Copy or download the image again."},
        {DiscProblem::not_game_disc, 0, "no Xbox game in it",
         "The image holds no Xbox game. Choose your The Vandrels (USA) disc image."},
        {DiscProblem::other_region, 2, "another release (Japan)",
         "The image is of another release (Japan). Choose The Vandrels (USA) instead."},
        {DiscProblem::other_region, 4, "another release (Europe)",
         "The image is of another release (Europe). Choose The Vandrels (USA) instead."},
        {DiscProblem::other_region, 6, "another release (Japan and Europe)",
         "The image is of another release (Japan and Europe). Choose The Vandrels (USA) instead."},
        {DiscProblem::no_title_music, 1, "no title music", "The image is in place, but its title music was not found."},
    };
    for (const auto& t : texts) {
        DiscVerdict verdict;
        verdict.problem = t.problem;
        verdict.game_regions = t.regions;
        EXPECT_EQ(disc_verdict_row_text(verdict), t.row);
        EXPECT_EQ(disc_verdict_status_text(verdict), t.status);
    }
}

TEST(JudgeDiscImageFile, ReadsTheFileAndNothingWhenItCannotBeOpened)
{
    const fs::path folder = fs::temp_directory_path() / "vandrels-disc-check";
    fs::create_directories(folder);
    // Saved at the third partition offset, so the file check must find a volume that does not
    // start at 0.
    SparseImage image = volume(good_game, xdvdfs_partition_offsets[2]);
    ASSERT_TRUE(discimage::save(image, folder / "good.iso"));
    EXPECT_EQ(judge_disc_image_file(folder / "good.iso")->problem, DiscProblem::none);
    // A gate that lets the reads through changes nothing; one that closes ends the walk
    // at its next read, whatever the verdict then is.
    int asked = 0;
    // A gate that answers true on every call leaves the verdict unchanged; asked shows it was
    // consulted.
    EXPECT_EQ(judge_disc_image_file(folder / "good.iso", [&] { return ++asked > 0; })->problem, DiscProblem::none);
    EXPECT_GT(asked, 0);
    int reads_after_closing = 0;
    // The gate answers false from its fourth call on; at most six calls show that reading stops
    // soon after.
    judge_disc_image_file(folder / "good.iso", [&] { return ++reads_after_closing > 3 ? false : true; });
    EXPECT_LE(reads_after_closing, 6) << "a closed gate lets no more directories be read";
    // Dropping the last two sectors loses the end of the data laid out last, which makes the file
    // cut_short.
    image.size -= 2048 * 2;
    ASSERT_TRUE(discimage::save(image, folder / "cut.iso"));
    EXPECT_EQ(judge_disc_image_file(folder / "cut.iso")->problem, DiscProblem::cut_short);
    // A file that cannot be opened gives an empty result rather than a verdict.
    EXPECT_FALSE(judge_disc_image_file(folder / "missing.iso"));
    fs::remove_all(folder);
}

}  // namespace
