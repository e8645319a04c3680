/*
 * Checks captured_code, which maps one window message to the code a key capture stores, with 0
 * meaning the message is passed on rather than caught. Mouse button presses map to small codes and
 * key presses to the low word of wparam. Ctrl and Alt are split into left and right by the
 * extended bit of lparam, and Shift is resolved through the scan-code callback, here us_shift.
 * Releases, moves, the wheel and the controller's key codes, whose edges the cases put at 0xC3 and
 * 0xDA, are passed on.
 */
#include <gtest/gtest.h>

#include "shell/key_capture.hpp"

namespace {
// Win32 message numbers, given as plain constants for feeding captured_code.
constexpr unsigned WM_KEYDOWN = 0x0100, WM_KEYUP = 0x0101, WM_SYSKEYDOWN = 0x0104, WM_MOUSEMOVE = 0x0200;
constexpr unsigned WM_LBUTTONDOWN = 0x0201, WM_LBUTTONUP = 0x0202, WM_RBUTTONDOWN = 0x0204;
constexpr unsigned WM_MBUTTONDOWN = 0x0207, WM_MOUSEWHEEL = 0x020A, WM_XBUTTONDOWN = 0x020B;
// Bit 24 of lparam flags an extended key; it is what tells right Ctrl and right Alt from the left
// ones.
constexpr int64_t extended = int64_t(1) << 24;

// Places a scan code in bits 16 and up of lparam, where key messages carry it.
int64_t scan(unsigned code) { return int64_t(code) << 16; }

// The US layout's answer for the two Shift scan codes.
uint16_t us_shift(unsigned scan_code) { return scan_code == 0x36 ? 0xA1 : scan_code == 0x2A ? 0xA0 : 0; }

// expected 0 means captured_code must pass the message on.
struct CaptureCase {
    const char* what;
    unsigned message;
    uint64_t wparam;
    int64_t lparam;
    uint16_t expected;
};

class KeyCaptureTest : public testing::TestWithParam<CaptureCase> {};

TEST_P(KeyCaptureTest, CodeOfMessage)
{
    const CaptureCase& c = GetParam();
    // us_shift answers the Shift scan-code lookup that captured_code needs to tell left Shift from
    // right.
    EXPECT_EQ(captured_code(c.message, c.wparam, c.lparam, us_shift), c.expected) << c.what;
}

// XBUTTONDOWN takes its button from the high word of wparam: 1 gives 5 and 2 gives 6. The
// 0xABCD0041 row shows that the high word of a key's wparam is dropped, leaving 0x41.
INSTANTIATE_TEST_SUITE_P(
    Messages, KeyCaptureTest,
    testing::Values(CaptureCase{"left button", WM_LBUTTONDOWN, 0, 0, 1},
                    CaptureCase{"right button", WM_RBUTTONDOWN, 0, 0, 2},
                    CaptureCase{"middle button", WM_MBUTTONDOWN, 0, 0, 4},
                    CaptureCase{"fourth button", WM_XBUTTONDOWN, 1u << 16, 0, 5},
                    CaptureCase{"fifth button", WM_XBUTTONDOWN, 2u << 16, 0, 6},
                    CaptureCase{"right Ctrl", WM_KEYDOWN, 0x11, scan(0x1D) | extended, 0xA3},
                    CaptureCase{"left Ctrl", WM_KEYDOWN, 0x11, scan(0x1D), 0xA2},
                    CaptureCase{"left Alt", WM_SYSKEYDOWN, 0x12, scan(0x38), 0xA4},
                    CaptureCase{"right Alt", WM_SYSKEYDOWN, 0x12, scan(0x38) | extended, 0xA5},
                    CaptureCase{"right Shift", WM_KEYDOWN, 0x10, scan(0x36), 0xA1},
                    CaptureCase{"left Shift", WM_KEYDOWN, 0x10, scan(0x2A), 0xA0},
                    CaptureCase{"W", WM_KEYDOWN, 0x57, scan(0x11), 0x57},
                    CaptureCase{"Esc is caught like any key", WM_KEYDOWN, 27, scan(0x01), 27},
                    CaptureCase{"F10 as a system key", WM_SYSKEYDOWN, 0x79, scan(0x44), 0x79},
                    CaptureCase{"only the low word is the key", WM_KEYDOWN, 0xABCD0041, 0, 0x41},
                    CaptureCase{"key code 0 goes on", WM_KEYDOWN, 0, 0, 0},
                    CaptureCase{"key release goes on", WM_KEYUP, 0x57, 0, 0},
                    CaptureCase{"button release goes on", WM_LBUTTONUP, 0, 0, 0},
                    CaptureCase{"mouse move goes on", WM_MOUSEMOVE, 0, 0, 0},
                    CaptureCase{"wheel goes on", WM_MOUSEWHEEL, 120u << 16, 0, 0},
                    CaptureCase{"a controller's A as a key goes on", WM_KEYDOWN, 0xC3, 0, 0},
                    CaptureCase{"a controller's last stick direction goes on", WM_KEYDOWN, 0xDA, 0, 0},
                    CaptureCase{"the key below the controller's codes", WM_KEYDOWN, 0xC0, scan(0x29), 0xC0},
                    CaptureCase{"the key above the controller's codes", WM_KEYDOWN, 0xDB, scan(0x1A), 0xDB}));

TEST(KeyCapture, ShiftWithoutLayoutAnswerIsNotCaught)
{
    // Scan code 0x77 is neither Shift code, so us_shift returns 0 and captured_code passes the
    // Shift press on instead of catching a generic Shift.
    EXPECT_EQ(captured_code(WM_KEYDOWN, 0x10, scan(0x77), us_shift), 0);
}
}  // namespace
