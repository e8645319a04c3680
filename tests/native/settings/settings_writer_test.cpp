// The settings writer: live saves leave the GUI thread at once, and writes stay in order.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "settings/settings_writer.hpp"

namespace {

// A slow disk: each write takes a while and is recorded by the music volume it carried.
std::mutex record_lock;
std::vector<float> written;
std::atomic<int> writes_started{0};
std::atomic<bool> hold_writes{false};

std::string slow_write(const Settings& settings) {
    ++writes_started;
    while (hold_writes) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::lock_guard<std::mutex> hold(record_lock);
    written.push_back(settings.music_volume);
    return {};
}

Settings with_volume(float volume) {
    Settings settings;
    settings.music_volume = volume;
    return settings;
}

class SettingsWriter : public ::testing::Test {
protected:
    void SetUp() override {
        written.clear();
        writes_started = 0;
        hold_writes = false;
    }
    void TearDown() override {
        hold_writes = false;
        finish_settings_writes();
    }
};

TEST_F(SettingsWriter, ALaterWriteReturnsBeforeTheDiskIsDone) {
    hold_writes = true;
    write_settings_later(with_volume(0.25f), slow_write);  // must not wait for the held disk
    while (writes_started == 0) std::this_thread::yield();
    EXPECT_TRUE(written.empty());
    hold_writes = false;
    finish_settings_writes();
    EXPECT_EQ(written, std::vector<float>{0.25f});
}

TEST_F(SettingsWriter, AWriteNowWaitsForTheOneUnderWayAndDropsAQueuedOne) {
    hold_writes = true;
    write_settings_later(with_volume(0.1f), slow_write);
    while (writes_started == 0) std::this_thread::yield();
    write_settings_later(with_volume(0.2f), slow_write);  // queued behind the held write
    std::thread release([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        hold_writes = false;
    });
    write_settings_now(with_volume(0.3f), slow_write);
    release.join();
    finish_settings_writes();
    // 0.2 was older than 0.3 and had not started: it never overwrites the newer file.
    EXPECT_EQ(written, (std::vector<float>{0.1f, 0.3f}));
}

TEST_F(SettingsWriter, TheWriterStartsAgainAfterFinishing) {
    write_settings_later(with_volume(0.4f), slow_write);
    finish_settings_writes();
    write_settings_later(with_volume(0.5f), slow_write);
    finish_settings_writes();
    EXPECT_EQ(written, (std::vector<float>{0.4f, 0.5f}));
}

}  // namespace
