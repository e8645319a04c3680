#include "background/title_music.hpp"

#include <windows.h>

#include <mmdeviceapi.h>
#include <xaudio2.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <new>
#include <optional>
#include <vector>

#include "background/music_volume.hpp"
#include "background/wave_bank.hpp"
#include "gamefiles/disc_image_reader.hpp"
#include "gamefiles/paths.hpp"

namespace fs = std::filesystem;

namespace {
// The audio objects belong to the GUI thread. The engine reads music_pcm on its own threads
// while a voice exists, so it is replaced only while there is none.
HMODULE audio_library = nullptr;
IXAudio2* audio_engine = nullptr;
IXAudio2MasteringVoice* mastering_voice = nullptr;
IXAudio2SourceVoice* music_voice = nullptr;
std::vector<uint8_t> music_pcm;
uint32_t music_sample_rate = 0;

constexpr UINT32 default_processor = 1;
constexpr DWORD ntddi_version = 0x0A000010;  // the Windows version the engine is asked to serve
using CreateWithVersionInfo = HRESULT(WINAPI*)(IXAudio2**, UINT32, UINT32, DWORD);
using CreatePlain = HRESULT(WINAPI*)(IXAudio2**, UINT32, UINT32);

// Without any output device some XAudio2 implementations crash inside CreateMasteringVoice
// instead of failing, so the system is asked first whether there is one.
bool default_render_endpoint_exists()
{
    IMMDeviceEnumerator* devices = nullptr;
    if (FAILED(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL, __uuidof(IMMDeviceEnumerator),
                                reinterpret_cast<void**>(&devices))))
        return false;
    IMMDevice* endpoint = nullptr;
    const bool found = SUCCEEDED(devices->GetDefaultAudioEndpoint(eRender, eConsole, &endpoint)) && endpoint;
    if (endpoint) endpoint->Release();
    devices->Release();
    return found;
}

std::optional<std::vector<uint8_t>> read_whole_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0) return std::nullopt;
    in.seekg(0);
    try {
        std::vector<uint8_t> bytes(static_cast<std::size_t>(size));
        if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) return std::nullopt;
        return bytes;
    } catch (const std::bad_alloc&) {
        return std::nullopt;  // a file far larger than any bank: no music rather than no launcher
    }
}

// Only the bank's own sectors are read, after two directory lookups.
std::optional<std::vector<uint8_t>> read_bank_from_image()
{
    const fs::path image_path = find_disc_image();
    if (image_path.empty()) return std::nullopt;
    const ImageFile file = open_image_file(image_path);
    if (!file) return std::nullopt;
    const ImageRead image = file_image(file.get());
    const std::optional<XdvdfsVolume> volume = probe_volume(image);
    if (!volume) return std::nullopt;
    const std::optional<XdvdfsEntry> audio =
        find_entry(image, volume->partition_offset, volume->root_sector, volume->root_size, "audio");
    if (!audio) return std::nullopt;
    const std::optional<XdvdfsEntry> bank = find_entry(image, volume->partition_offset, audio->sector, audio->size, "xbox367.xwb");
    if (!bank) return std::nullopt;
    try {
        return read_extent(image, volume->partition_offset, bank->sector, bank->size);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

void apply_volume(const LauncherState& state)
{
    music_voice->SetVolume(music_voice_volume(state.settings.music_volume), XAUDIO2_COMMIT_NOW);
}

// Loads xaudio2_9.dll, creates the engine and its mastering voice, or leaves the engine absent.
void create_audio_engine()
{
    if (!default_render_endpoint_exists()) return;
    if (!audio_library) audio_library = LoadLibraryExW(L"xaudio2_9.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!audio_library) return;

    HRESULT created = E_FAIL;
    if (const auto create = reinterpret_cast<CreateWithVersionInfo>(
            reinterpret_cast<void*>(GetProcAddress(audio_library, "XAudio2CreateWithVersionInfo"))))
        created = create(&audio_engine, 0, default_processor, ntddi_version);
    else if (const auto create_plain =
                 reinterpret_cast<CreatePlain>(reinterpret_cast<void*>(GetProcAddress(audio_library, "XAudio2Create"))))
        created = create_plain(&audio_engine, 0, default_processor);
    if (FAILED(created) || !audio_engine) {
        audio_engine = nullptr;
        return;
    }
    if (FAILED(audio_engine->CreateMasteringVoice(&mastering_voice, XAUDIO2_DEFAULT_CHANNELS, XAUDIO2_DEFAULT_SAMPLERATE, 0,
                                                  nullptr, nullptr, AudioCategory_GameEffects)) ||
        !mastering_voice) {
        mastering_voice = nullptr;
        audio_engine->Release();
        audio_engine = nullptr;
    }
}
}  // namespace

void load_title_music(LauncherState&)
{
    // The extracted bank, when there is one, is the only source: a broken copy means no
    // music rather than a silent fall-back to the image.
    const fs::path extracted = assets_dir() / L"audio" / L"xbox367.xwb";
    // A bank whose presence cannot even be told (the folder refused, say) counts as there.
    std::error_code error;
    const bool extracted_present = fs::exists(extracted, error) || error;
    const std::optional<std::vector<uint8_t>> bank =
        extracted_present ? read_whole_file(extracted) : read_bank_from_image();
    if (!bank || music_voice) return;

    std::optional<TitleMusic> music;
    try {
        music = decode_wave_bank(*bank);
    } catch (const std::bad_alloc&) {
        return;
    }
    if (!music) return;
    music_pcm = std::move(music->pcm);
    music_sample_rate = music->sample_rate;
    if (!audio_engine) create_audio_engine();
}

void start_title_music(LauncherState& state)
{
    if (music_voice || !audio_engine || music_pcm.empty() || !state.settings.music || state.title_music_held) return;

    WAVEFORMATEX format = {};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 2;
    format.nSamplesPerSec = music_sample_rate;
    format.nAvgBytesPerSec = 4 * music_sample_rate;
    format.nBlockAlign = 4;
    format.wBitsPerSample = 16;
    if (FAILED(audio_engine->CreateSourceVoice(&music_voice, &format, 0, 2.0f, nullptr, nullptr, nullptr))) {
        music_voice = nullptr;
        return;
    }
    XAUDIO2_BUFFER buffer = {};
    buffer.AudioBytes = UINT32(std::min<std::size_t>(music_pcm.size(), XAUDIO2_MAX_BUFFER_BYTES) & ~std::size_t(1));
    buffer.pAudioData = music_pcm.data();
    buffer.LoopCount = XAUDIO2_LOOP_INFINITE;
    music_voice->SubmitSourceBuffer(&buffer);
    apply_volume(state);
    music_voice->Start(0);
}

void stop_title_music(LauncherState&)
{
    if (!music_voice) return;
    music_voice->Stop(0);
    music_voice->DestroyVoice();
    music_voice = nullptr;
}

void keep_title_music_in_line(LauncherState& state)
{
    if (music_voice && !state.settings.music)
        stop_title_music(state);
    else if (music_voice)
        apply_volume(state);
    else if (state.settings.music)
        start_title_music(state);  // sets the volume itself when it creates the voice
}

void release_audio()
{
    if (music_voice) {
        music_voice->Stop(0);
        music_voice->DestroyVoice();
        music_voice = nullptr;
    }
    if (mastering_voice) mastering_voice->DestroyVoice();
    mastering_voice = nullptr;
    if (audio_engine) audio_engine->Release();
    audio_engine = nullptr;
}

bool title_music_loaded()
{
    return !music_pcm.empty();
}
