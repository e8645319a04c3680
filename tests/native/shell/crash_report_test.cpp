/*
 * These tests check three crash report helpers. The first builds the dump file name from a local
 * time and a process id. The second picks which existing reports lie beyond a count to keep,
 * newest first. The third builds the message shown to the player that names where the report went.
 */
#include "shell/crash_report.hpp"

#include <gtest/gtest.h>

TEST(CrashReport, NameCarriesLocalTimeAndProcessId)
{
    // Date and time fields are zero-padded (month 3 to 03, 9:05:01 to 090501), while the process
    // id is printed unpadded, up to the 32-bit maximum.
    EXPECT_EQ(crash_report_name({2026, 3, 7, 9, 5, 1}, 4242), L"crash-20260307-090501-4242.dmp");
    EXPECT_EQ(crash_report_name({2026, 12, 31, 23, 59, 59}, 4294967295ul), L"crash-20261231-235959-4294967295.dmp");
}

TEST(CrashReport, OnlyTheNewestAreKeptAndOtherFilesAreNeverTouched)
{
    // Only names of the form crash-YYYYMMDD-HHMMSS-digits.dmp, in lowercase, count: seven of these
    // thirteen. Reports order by time, then by process id as a number, so 10 is newer than 9.
    const std::vector<std::wstring> names = {
        L"crash-20260101-120000-10.dmp",
        L"nvidia_profile.log",
        L"crash-20260101-120000-9.dmp",   // same second, lower process id: older
        L"crash-20251231-235959-77.dmp",  // the oldest
        L"crash-20260102-000000-5.dmp",
        L"crash-20260101-120001-1.dmp",
        L"crash-20260101-120000-8.dmp",
        L"crash-20260101-115959-99999.dmp",
        L"crash-2026010-1200000-8.dmp",   // the dash misplaced
        L"crash-20260101-120000-.dmp",    // no process id
        L"crash-20260101-120000-8.dmp.txt",
        L"Crash-20200101-000000-1.dmp",
        L"crash-20200101-000000-1x.dmp",
    };
    // Sorted newest first, the seven are 0102-5, 0101-120001-1, then 120000-10, -9 and -8, then
    // 115959-99999 and 20251231-77. Keeping 5 returns the last two in that order.
    EXPECT_EQ(crash_reports_beyond(names, 5),
              (std::vector<std::wstring>{L"crash-20260101-115959-99999.dmp", L"crash-20251231-235959-77.dmp"}));
    EXPECT_TRUE(crash_reports_beyond(names, 7).empty());
    EXPECT_EQ(crash_reports_beyond(names, 0).size(), 7u);
}

TEST(CrashReport, MessageSaysWhereTheReportIsWithoutTheLongPathPrefix)
{
    struct Case {
        std::wstring report, shown;
    } cases[] = {
        {L"C:\\Games\\Vandrels\\logs\\crash-1.dmp", L"C:\\Games\\Vandrels\\logs\\crash-1.dmp"},
        {L"\\\\?\\C:\\Games\\logs\\crash-1.dmp", L"C:\\Games\\logs\\crash-1.dmp"},
        {L"\\\\?\\UNC\\server\\share\\logs\\crash-1.dmp", L"\\\\server\\share\\logs\\crash-1.dmp"},
    };
    for (const Case& c : cases) {
        const std::wstring text = crash_message(c.report);
        EXPECT_NE(text.find(L"\n" + c.shown + L"\n"), std::wstring::npos) << text.size();
        EXPECT_EQ(text.find(L"\\\\?\\"), std::wstring::npos);
        EXPECT_EQ(text.rfind(L"The launcher stopped unexpectedly.", 0), 0u);
        EXPECT_NE(text.find(L"Unsaved changes may be lost."), std::wstring::npos);
    }
    // An empty path gives a fixed text saying no report was written.
    EXPECT_EQ(crash_message(L""),
              L"The launcher stopped unexpectedly.\n\nNo crash report could be written.\n\nUnsaved changes may be lost.");
}
