// Measures the recorded background's decoding from the folder it runs in: records a
// 1280 x 720 title screen with the stand-in game's recorder when there is none, times one
// picture's decode, then lets the real frame_loader play for a while and counts what it
// handed over and the processor time it took.
//
//   background_bench [seconds]     prints "key value" lines for bench_background.py
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cwchar>

#include "background/picture_decode_win32.hpp"
#include "background/title_background_win32.hpp"
#include "background/title_recording.hpp"
#include "gamefiles/paths.hpp"
#include "shell/launcher_state.hpp"
#include "title_scene_win32.hpp"

namespace {
double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double thread_cpu_seconds()
{
    FILETIME created, ended, kernel, user;
    GetThreadTimes(GetCurrentThread(), &created, &ended, &kernel, &user);
    const auto to_seconds = [](FILETIME t) { return (double(t.dwHighDateTime) * 4294967296.0 + t.dwLowDateTime) / 1e7; };
    return to_seconds(kernel) + to_seconds(user);
}

double process_cpu_seconds()
{
    FILETIME created, ended, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user);
    const auto to_seconds = [](FILETIME t) { return (double(t.dwHighDateTime) * 4294967296.0 + t.dwLowDateTime) / 1e7; };
    return to_seconds(kernel) + to_seconds(user);
}
}  // namespace

int wmain(int argc, wchar_t** argv)
{
    const double play_seconds = argc > 1 ? _wtof(argv[1]) : 10.0;
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const auto frames = title_dir() / L"frames";
    if (!std::filesystem::exists(title_dir() / L"info.txt") && !record_title(title_dir(), 300, 1280, 720)) {
        std::fprintf(stderr, "could not record\n");
        return 1;
    }
    std::printf("picture %s\n", to_utf8((frames / L"00000.jpg").wstring()).c_str());

    IWICImagingFactory* factory = create_imaging_factory();
    DecodedPicture picture;
    decode_picture(factory, frames / L"00000.jpg", GUID_WICPixelFormat32bppBGRA, picture);  // warm caches
    constexpr int rounds = 100;
    const auto start = std::chrono::steady_clock::now();
    const double cpu_start = thread_cpu_seconds();
    int decoded = 0;
    for (int i = 0; i < rounds; ++i)
        decoded += decode_picture(factory, frames / L"00000.jpg", GUID_WICPixelFormat32bppBGRA, picture);
    // Processor time is what a busy machine does not distort; the wall time is printed beside it.
    std::printf("decode_cpu_ms %.3f\n", (thread_cpu_seconds() - cpu_start) * 1000.0 / rounds);
    std::printf("decode_ms %.3f\n", seconds_since(start) * 1000.0 / rounds);
    std::printf("decoded %d of %d, %u x %u\n", decoded, rounds, picture.width, picture.height);
    factory->Release();

    LauncherState state;
    start_title_background(state);
    const double cpu_before = process_cpu_seconds();
    const uint64_t handed_before = title_pictures_handed_over();
    const auto play_start = std::chrono::steady_clock::now();
    Sleep(DWORD(play_seconds * 1000));
    const double wall = seconds_since(play_start);
    const double cpu = process_cpu_seconds() - cpu_before;
    const uint64_t handed = title_pictures_handed_over() - handed_before;
    stop_title_background(state);
    std::printf("loader_fps %.2f\n", double(handed) / wall);
    std::printf("loader_cores %.3f\n", cpu / wall);
    CoUninitialize();
    return 0;
}
