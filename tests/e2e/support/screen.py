"""What a test sees of the screen: whole screenshots as pixels, and text read back from an
area of the launcher's window."""
import difflib
import re
import subprocess

from .session import SCREENSHOTS, WORK, wait_until


class Screenshot:
    """The whole screen as 8-bit RGB pixels."""

    def __init__(self, ppm, path=None):
        header = ppm[:64].split(maxsplit=4)[:4]  # P6, width, height, maxval; no comments from our makers
        assert header[0] == b"P6" and header[3] == b"255", header
        self.width, self.height = int(header[1]), int(header[2])
        self.pixels = ppm[len(ppm) - self.width * self.height * 3:]
        self.path = path

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.pixels[i:i + 3])

    def client_pixel(self, window, lx, ly):
        """Colour at a point given in layout units of the launcher's client area."""
        return self.pixel(*window.to_screen(lx, ly))


def grab(session):
    """The screen straight from the X server, without a file: tests look at many frames."""
    ppm = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"], env=session.env,
                         capture_output=True, check=True, timeout=60).stdout
    return Screenshot(ppm)


def save_screenshot(session, name):
    """The screen, also kept as screenshots/NAME.png under the build folder for a reviewer."""
    shot = grab(session)
    SCREENSHOTS.mkdir(parents=True, exist_ok=True)
    path = SCREENSHOTS / f"{name}.png"
    subprocess.run(["convert", "ppm:-", path], input=shot_ppm(shot), check=True, timeout=60)
    shot.path = path
    return shot


def shot_ppm(shot):
    return b"P6\n%d %d\n255\n" % (shot.width, shot.height) + shot.pixels


def close_to(colour, expected, tolerance=6):
    return all(abs(a - b) <= tolerance for a, b in zip(colour, expected))


def read_text(launcher, area, name, window=None, block=False):
    """The text inside an area ((x0, y0), (x1, y1) in layout units) of the launcher's window,
    read from the screen: one line, or with block=True a block of lines."""
    window = window or launcher.known_window or launcher.window()
    (x0, y0), (x1, y1) = window.to_screen(*area[0]), window.to_screen(*area[1])
    WORK.mkdir(parents=True, exist_ok=True)
    crop = WORK / f"ocr_{name}.png"
    subprocess.run(["import", "-window", "root", "-crop", f"{x1 - x0}x{y1 - y0}+{x0}+{y0}", "+repage", "-resize",
                    "300%", "-colorspace", "Gray", "-negate", crop], env=launcher.session.env, check=True, timeout=60)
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
