#include "settings/settings_writer.hpp"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace {

struct Writer {
    std::mutex lock;
    std::condition_variable changed;
    std::optional<Settings> queued;
    SettingsWrite queued_write = nullptr;
    bool writing = false;
    std::optional<std::string> result;  // of the last write off the calling thread, until taken
    bool stopping = false;
    std::thread thread;
};

Writer writer;

void run_writer() {
    std::unique_lock<std::mutex> hold(writer.lock);
    for (;;) {
        writer.changed.wait(hold, [] { return writer.queued || writer.stopping; });
        if (!writer.queued) return;  // stopping with nothing left to write
        const Settings settings = *writer.queued;
        const SettingsWrite write = writer.queued_write;
        writer.queued.reset();
        writer.writing = true;
        hold.unlock();
        std::string result = write(settings);
        hold.lock();
        writer.result = std::move(result);
        writer.writing = false;
        writer.changed.notify_all();
    }
}

}  // namespace

void write_settings_later(const Settings& settings, SettingsWrite write) {
    if (!write) return;
    std::lock_guard<std::mutex> hold(writer.lock);
    writer.queued = settings;
    writer.queued_write = write;
    writer.stopping = false;
    if (!writer.thread.joinable()) writer.thread = std::thread(run_writer);
    writer.changed.notify_all();
}

std::optional<std::string> take_settings_write_result() {
    std::lock_guard<std::mutex> hold(writer.lock);
    return std::exchange(writer.result, std::nullopt);
}

std::string write_settings_now(const Settings& settings, SettingsWrite write) {
    {
        std::unique_lock<std::mutex> hold(writer.lock);
        writer.queued.reset();
        writer.changed.wait(hold, [] { return !writer.writing; });
        writer.result.reset();  // this write is newer: its result is the one that holds
    }
    // Only the GUI thread queues writes and it is here, so none starts meanwhile.
    return write ? write(settings) : std::string();
}

void finish_settings_writes() {
    {
        std::lock_guard<std::mutex> hold(writer.lock);
        writer.stopping = true;
        writer.changed.notify_all();
    }
    if (writer.thread.joinable()) writer.thread.join();
}
