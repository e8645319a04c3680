"""Files and folders a test sets up around a game folder."""
import os
import shutil
from contextlib import contextmanager
from pathlib import Path

from .session import WORK


def names(folder):
    return sorted(p.name for p in Path(folder).iterdir())


def zeros(path, size=2 << 20):
    """A file of zeros (sparse: only its size matters)."""
    path.parent.mkdir(parents=True, exist_ok=True)
    with open(path, "wb") as file:
        file.truncate(size)
    return path


def part_growing(part):
    """The launcher's unfinished copy is there and under way."""
    return part.exists() and part.stat().st_size > (32 << 20)


@contextmanager
def other_file_system(name):
    """A folder on tmpfs, reached through a link under the build folder: Wine's file dialog
    fails on folders below /dev itself. The game folders lie under the build folder on
    another file system, so link() between the two fails with EXDEV and CreateHardLinkW is
    refused as for an image on another drive."""
    root = Path("/dev/shm") / f"vandrels-e2e-{os.getpid()}-{name}"
    shutil.rmtree(root, ignore_errors=True)
    root.mkdir(parents=True)
    link = WORK / f"other_file_system_{name}"
    if link.is_symlink() or link.exists():
        link.unlink()
    link.symlink_to(root)
    try:
        yield link
    finally:
        link.unlink()
        shutil.rmtree(root, ignore_errors=True)
