// GPU time of each Execute, from timestamp queries inside a disjoint query.
// Results are taken without waiting: a frame whose queries are not done yet
// is reported by a later call, and a frame whose clock was disjoint (or whose
// queries could not be made or read) is never reported. Up to 64 frames are
// kept for the next report (the newest); an Execute that fails is cancelled
// and never reported, so frame indices count successful Executes only.
#pragma once

#include <d3d11.h>
#include <wrl/client.h>

#include <array>
#include <cstdint>
#include <vector>

#include "vorx.h"

namespace kvgext {

class GpuProfiler {
public:
    static constexpr std::size_t kMaxFramesReported = 64;

    explicit GpuProfiler(ID3D11Device* device) : device_(device) {}

    void Begin(ID3D11DeviceContext* context, std::uint64_t frameIndex);
    void End(ID3D11DeviceContext* context);
    // The Execute begun failed: its queries are closed and its slot freed, unreported.
    void Cancel(ID3D11DeviceContext* context);

    // The frames finished since the previous call, oldest first; the record and
    // its array stay valid until the next call (or the context's end).
    vorx_profiling_data_t* Collect(ID3D11DeviceContext* context);

private:
    struct Slot {
        Microsoft::WRL::ComPtr<ID3D11Query> disjoint, begin, end;
        std::uint64_t frame = 0;
        bool pending = false;
    };
    bool Ready(Slot& slot);
    // Moves the frames whose queries are done (or failed) out of their slots.
    void Harvest(ID3D11DeviceContext* context);

    ID3D11Device* device_;
    std::array<Slot, kMaxFramesReported> slots_;
    Slot* open_ = nullptr;
    std::vector<vorx_profiled_frame_data_t> finished_;
    std::vector<vorx_profiled_frame_data_t> reported_;
    vorx_profiling_data_t data_{};
};

} // namespace kvgext
