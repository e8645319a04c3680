/*
 * Times each upscale on the GPU with a fixed ring of reusable query slots, each holding a disjoint
 * query around two timestamp queries. Begin picks a slot that is not pending, harvesting first if
 * none is free, creates its queries on first use and records the start stamp. End records the end
 * stamp and marks the slot pending, while Cancel closes the queries but frees the slot at once.
 * Harvest polls pending slots without flushing and turns finished ones into nanosecond records.
 * Collect hands those records out through reported_ and data_, and open_ ties each Begin to its
 * End or Cancel.
 */
#include "gpu_profiler_win32.hpp"

#include <algorithm>

namespace kvgext {

bool GpuProfiler::Ready(Slot& slot)
{
    // Queries are made once per slot and then reused; a slot with a disjoint query has all three,
    // because a failed creation resets the whole slot and the next call retries all three.
    if (slot.disjoint) return true;
    D3D11_QUERY_DESC disjoint{D3D11_QUERY_TIMESTAMP_DISJOINT, 0};
    D3D11_QUERY_DESC stamp{D3D11_QUERY_TIMESTAMP, 0};
    if (FAILED(device_->CreateQuery(&disjoint, &slot.disjoint)) || FAILED(device_->CreateQuery(&stamp, &slot.begin)) ||
        FAILED(device_->CreateQuery(&stamp, &slot.end))) {
        slot = {};
        return false;
    }
    return true;
}

void GpuProfiler::Begin(ID3D11DeviceContext* context, std::uint64_t frameIndex)
{
    // Drops any unmatched earlier Begin; that slot was never marked pending, so it is simply free
    // again.
    open_ = nullptr;
    // A free slot, or this frame goes unmeasured: never wait for the GPU here.
    auto isFree = [](const Slot& s) { return !s.pending; };
    auto free = std::find_if(slots_.begin(), slots_.end(), isFree);
    if (free == slots_.end()) {
        // Polling may free slots whose results have arrived; it never blocks.
        Harvest(context);
        free = std::find_if(slots_.begin(), slots_.end(), isFree);
    }
    if (free == slots_.end() || !Ready(*free)) return;
    free->frame = frameIndex;
    context->Begin(free->disjoint.Get());
    context->End(free->begin.Get());
    open_ = &*free;
}

void GpuProfiler::End(ID3D11DeviceContext* context)
{
    if (open_ == nullptr) return;
    context->End(open_->end.Get());
    context->End(open_->disjoint.Get());
    open_->pending = true;
    open_ = nullptr;
}

void GpuProfiler::Cancel(ID3D11DeviceContext* context)
{
    if (open_ == nullptr) return;
    // Closed so that the slot can be begun again; its results are never read.
    context->End(open_->end.Get());
    context->End(open_->disjoint.Get());
    open_->pending = false;
    open_ = nullptr;
}

void GpuProfiler::Harvest(ID3D11DeviceContext* context)
{
    for (Slot& slot : slots_) {
        if (!slot.pending) continue;
        D3D11_QUERY_DATA_TIMESTAMP_DISJOINT clock{};
        UINT64 begin = 0, end = 0;
        HRESULT hr = context->GetData(slot.disjoint.Get(), &clock, sizeof(clock), D3D11_ASYNC_GETDATA_DONOTFLUSH);
        if (hr == S_OK) hr = context->GetData(slot.begin.Get(), &begin, sizeof(begin), D3D11_ASYNC_GETDATA_DONOTFLUSH);
        if (hr == S_OK) hr = context->GetData(slot.end.Get(), &end, sizeof(end), D3D11_ASYNC_GETDATA_DONOTFLUSH);
        if (hr == S_FALSE) continue; // still on the GPU
        // Done, or never readable (a failure other than "not yet"): the slot is free again.
        slot.pending = false;
        // Stamps under a disjoint clock are meaningless and are dropped. Example: stamps 1,000
        // apart at 1,000,000 Hz give 1000·1e9/1e6 = 1,000,000 ns, rounded by adding 0.5 before
        // truncation.
        if (hr != S_OK || clock.Disjoint || clock.Frequency == 0 || end < begin) continue;
        const double nanoseconds = static_cast<double>(end - begin) * 1e9 / static_cast<double>(clock.Frequency);
        finished_.push_back({slot.frame, static_cast<std::uint64_t>(nanoseconds + 0.5)});
    }
    std::sort(finished_.begin(), finished_.end(),
              [](const auto& a, const auto& b) { return a.frameIndex < b.frameIndex; });
    // After the sort by frame, this keeps only the newest entries.
    if (finished_.size() > kMaxFramesReported) {
        finished_.erase(finished_.begin(), finished_.end() - static_cast<std::ptrdiff_t>(kMaxFramesReported));
    }
}

vorx_profiling_data_t* GpuProfiler::Collect(ID3D11DeviceContext* context)
{
    Harvest(context);
    // A swap, not a copy: reported_ keeps the array data_.frames points at until the next Collect,
    // and the old storage is cleared for reuse.
    reported_.swap(finished_);
    finished_.clear();
    data_.frameCount = reported_.size();
    data_.frames = reported_.empty() ? nullptr : reported_.data();
    data_.anyProfilingDataInProgress =
        std::any_of(slots_.begin(), slots_.end(), [](const Slot& s) { return s.pending; }) ? 1 : 0;
    return &data_;
}

} // namespace kvgext
