"""What a test sees of the screen: whole screenshots as pixels, and text read back from an
area of the launcher's window."""
import ctypes
import ctypes.util
import difflib
import functools
import re
import subprocess
import threading

import numpy as np

from .session import SCREENSHOTS, WORK, wait_until


class Screenshot:
    """The whole screen as 8-bit RGB pixels."""

    def __init__(self, width, height, pixels, path=None):
        self.width, self.height, self.pixels, self.path = width, height, pixels, path

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.pixels[i:i + 3])

    def client_pixel(self, window, lx, ly):
        """Colour at a point given in layout units of the launcher's client area."""
        return self.pixel(*window.to_screen(lx, ly))


class _XImage(ctypes.Structure):
    """Xlib's XImage, as far as reading its pixels and freeing it go."""
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
                ("red_mask", ctypes.c_ulong), ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong),
                ("obdata", ctypes.c_void_p), ("create_image", ctypes.c_void_p),
                ("destroy_image", ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p))]


@functools.cache
def _xlib():
    """Xlib, with the signatures of the few calls made here."""
    xlib = ctypes.CDLL(ctypes.util.find_library("X11"))
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    xlib.XDefaultRootWindow.restype = ctypes.c_ulong
    xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    xlib.XGetImage.restype = ctypes.POINTER(_XImage)
    xlib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                               ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    xlib.XDisplayWidth.argtypes = xlib.XDisplayHeight.argtypes = [ctypes.c_void_p, ctypes.c_int]
    return xlib


class ScreenConnection:
    """A session's Xlib connection to its display, opened at its first look and closed with
    the session (Session.down): a screenshot program started per look cost a fifth of a
    second of a core, and the tests look at the screen all the time."""

    def __init__(self, display_name):
        self.xlib = _xlib()
        self.display = self.xlib.XOpenDisplay(display_name.encode())
        assert self.display, f"no X display {display_name}"
        self.lock = threading.Lock()

    def rgb(self, area=None):
        """Width, height and 8-bit RGB pixels (bytes, row by row) of the root window, or of
        area (x, y, w, h)."""
        xlib, display = self.xlib, self.display
        with self.lock:
            x, y, w, h = area or (0, 0, xlib.XDisplayWidth(display, 0), xlib.XDisplayHeight(display, 0))
            image = xlib.XGetImage(display, xlib.XDefaultRootWindow(display), x, y, w, h, ~0, 2)  # ZPixmap
            assert image, f"no image of {area}"
            try:
                got = image.contents
                # Our displays are 24-bit TrueColor, 32 bits a pixel, blue in the low byte.
                assert got.bits_per_pixel == 32 and got.red_mask == 0xFF0000, (got.bits_per_pixel, got.red_mask)
                rows = np.ctypeslib.as_array(ctypes.cast(got.data, ctypes.POINTER(ctypes.c_uint8)),
                                             (h, got.bytes_per_line))
                pixels = rows[:, :w * 4].reshape(h, w, 4)[:, :, 2::-1].tobytes()  # a copy: the data goes with the image
            finally:
                image.contents.destroy_image(image)
        return w, h, pixels

    def close(self):
        with self.lock:
            self.xlib.XCloseDisplay(self.display)


def _screen(session):
    if session.screen is None:
        session.screen = ScreenConnection(session.env["DISPLAY"])
    return session.screen


def grab(session):
    """The screen straight from the X server, without a file: tests look at many frames."""
    return Screenshot(*_screen(session).rgb())


def save_screenshot(session, name):
    """The screen, also kept as screenshots/NAME.png under the build folder for a reviewer."""
    shot = grab(session)
    SCREENSHOTS.mkdir(parents=True, exist_ok=True)
    path = SCREENSHOTS / f"{name}.png"
    subprocess.run(["convert", "ppm:-", path], input=_ppm(shot.width, shot.height, shot.pixels), check=True,
                   timeout=60)
    shot.path = path
    return shot


def _ppm(width, height, pixels):
    return b"P6\n%d %d\n255\n" % (width, height) + pixels


def close_to(colour, expected, tolerance=6):
    return all(abs(a - b) <= tolerance for a, b in zip(colour, expected))


def read_text(launcher, area, name, window=None, block=False):
    """The text inside an area ((x0, y0), (x1, y1) in layout units) of the launcher's window,
    read from the screen: one line, or with block=True a block of lines."""
    window = window or launcher.known_window or launcher.window()
    (x0, y0), (x1, y1) = window.to_screen(*area[0]), window.to_screen(*area[1])
    w, h, pixels = _screen(launcher.session).rgb((x0, y0, x1 - x0, y1 - y0))
    WORK.mkdir(parents=True, exist_ok=True)
    crop = WORK / f"ocr_{name}.png"  # kept: the last image read of each area, for a failed test's reader
    # Light text on the dark window, three times its size, as dark on light: what the OCR
    # engine reads best.
    subprocess.run(["convert", "ppm:-", "-resize", "300%", "-colorspace", "Gray", "-negate", crop],
                   input=_ppm(w, h, pixels), check=True, timeout=60)
    text = subprocess.run(["tesseract", crop, "-", "--psm", "6" if block else "7"], capture_output=True,
                          text=True).stdout
    return " ".join(text.replace("\u2019", "'").split())


def plain(text):
    """Letters, digits and percent signs only: OCR now and then loses a dot or a space."""
    return re.sub(r"[^a-z0-9%]", "", text.lower())


def contains(read, wanted):
    return plain(wanted) in plain(read)


def starts(read, wanted):
    return plain(read).startswith(plain(wanted))


def alike(read, wanted):
    """OCR now and then misreads a letter of small text; a near match is the text."""
    return difflib.SequenceMatcher(None, plain(read), plain(wanted)).ratio() > 0.9


def wait_text(launcher, area, wanted, name="status", timeout=30, match=contains, block=False):
    """Reads the area until match(what it reads, wanted) holds; returns that reading."""
    seen = []

    def found():
        seen.append(read_text(launcher, area, name, block=block))
        return match(seen[-1], wanted)
    try:
        wait_until(found, timeout, interval=0.3, what=repr(wanted))
    except TimeoutError:
        raise AssertionError(f"{wanted!r} never showed; last read: {seen[-3:]!r}")
    return seen[-1]
