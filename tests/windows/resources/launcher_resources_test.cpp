// What the built VandrelsLauncher.exe carries: the program icon, its manifest and its version.
#include <windows.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "launcher_version.hpp"

namespace {
#pragma pack(push, 2)
// pack(2) gives the group icon directory layout with no padding: a 6-byte header, then 14-byte
// entries (4 bytes + two WORDs + DWORD + WORD). Seven entries therefore make 6 + 7 * 14 = 104
// bytes.
struct IconGroupHeader {
    WORD reserved, type, count;
};
struct IconGroupEntry {
    BYTE width, height, colours, reserved;
    WORD planes, bit_count;
    DWORD bytes;
    WORD id;
};
#pragma pack(pop)

class LauncherResources : public testing::Test {
protected:
    // Loaded as a data file and image resource, so its resources can be read without running any
    // of the launcher's code.
    void SetUp() override
    {
        // The build path is a Unix one; Wine maps it onto its Z: drive.
        module = LoadLibraryExW((L"Z:" + std::wstring(LAUNCHER_EXE)).c_str(), nullptr,
                                LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_TRUE(module) << GetLastError();
    }
    void TearDown() override { FreeLibrary(module); }

    // Returns a copy of the raw resource bytes. A resource that is not found, like an empty one,
    // gives an empty string, so callers test emptiness.
    std::string resource(LPCWSTR name, LPCWSTR type)
    {
        const HRSRC found = FindResourceW(module, name, type);
        if (!found) return {};
        const auto* data = static_cast<const char*>(LockResource(LoadResource(module, found)));
        return std::string(data, SizeofResource(module, found));
    }
    HMODULE module = nullptr;
};

TEST_F(LauncherResources, IconGroupHasSevenSizesAt32Bits)
{
    const std::string group = resource(MAKEINTRESOURCEW(101), RT_GROUP_ICON);
    ASSERT_GE(group.size(), sizeof(IconGroupHeader));
    const auto* header = reinterpret_cast<const IconGroupHeader*>(group.data());
    ASSERT_EQ(header->count, 7);
    ASSERT_EQ(group.size(), sizeof(IconGroupHeader) + 7 * sizeof(IconGroupEntry));
    const auto* entries = reinterpret_cast<const IconGroupEntry*>(header + 1);
    std::set<int> sizes;
    for (int i = 0; i < 7; ++i) {
        // In an icon directory a width byte of 0 stands for 256, the one size that does not fit in
        // a byte.
        sizes.insert(entries[i].width == 0 ? 256 : entries[i].width);
        EXPECT_EQ(entries[i].bit_count, 32);
        // Each entry's id must name an RT_ICON resource that exists and is not empty.
        EXPECT_FALSE(resource(MAKEINTRESOURCEW(entries[i].id), RT_ICON).empty());
    }
    EXPECT_EQ(sizes, (std::set<int>{16, 24, 32, 48, 64, 128, 256}));
}

TEST_F(LauncherResources, ManifestAsksForNoElevation)
{
    // Manifest resource 1 must request asInvoker, so the launcher starts without a UAC elevation
    // prompt.
    const std::string manifest = resource(MAKEINTRESOURCEW(1), RT_MANIFEST);
    EXPECT_NE(manifest.find("level=\"asInvoker\""), std::string::npos) << manifest;
}
TEST(LauncherVersion, ResourceCarriesTheBuildsVersion)
{
    const std::wstring exe = L"Z:" + std::wstring(LAUNCHER_EXE);
    // A size of 0, the failure result, gives an empty vector and stops the test with the error
    // code.
    std::vector<char> info(GetFileVersionInfoSizeW(exe.c_str(), nullptr));
    ASSERT_FALSE(info.empty()) << GetLastError();
    ASSERT_TRUE(GetFileVersionInfoW(exe.c_str(), 0, static_cast<DWORD>(info.size()), info.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT size = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &size));
    // Major and minor come from the high and low words of dwFileVersionMS; the third and fourth
    // numbers come from dwFileVersionLS.
    const std::vector<WORD> numbers{HIWORD(fixed->dwFileVersionMS), LOWORD(fixed->dwFileVersionMS),
                                    HIWORD(fixed->dwFileVersionLS), LOWORD(fixed->dwFileVersionLS)};
    EXPECT_EQ(numbers, (std::vector<WORD>{VANDRELS_VERSION_NUMBERS}));
    EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
    EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);

    // Looks values up in only the one string table named in the path. A missing value comes back
    // as an empty string, which then fails the comparisons below.
    const auto text = [&](const wchar_t* name) {
        wchar_t* value = nullptr;
        UINT length = 0;
        const std::wstring path = std::wstring(L"\\StringFileInfo\\040904b0\\") + name;
        if (!VerQueryValueW(info.data(), path.c_str(), reinterpret_cast<void**>(&value), &length)) return std::string();
        // Narrows each wchar_t to a char, which keeps the text intact only for ASCII values.
        return std::string(value, value + wcslen(value));  // the values are ASCII
    };
    // The resource's FileVersion has no leading "v", while launcher_version_text does.
    EXPECT_EQ("v" + text(L"FileVersion"), launcher_version_text);
    EXPECT_EQ(text(L"ProductVersion"), text(L"FileVersion"));
    EXPECT_EQ(text(L"ProductName"), "The Vandrels");
    EXPECT_EQ(text(L"FileDescription"), "The Vandrels launcher");
    EXPECT_EQ(text(L"OriginalFilename"), "VandrelsLauncher.exe");
}
}  // namespace
