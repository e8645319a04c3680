"""What a shipped Windows binary needs from the machine it runs on.

Imports are read with LLVM's llvm-readobj (package llvm-14), which lists the regular and the
delay-load import tables alike; MinGW's objdump lists only the regular one. Exports are read
with MinGW's objdump.

Every DLL a shipped program or library imports must come with Windows itself: a player
has no MinGW runtime (libstdc++, libgcc, winpthread) and installs nothing beside the game.
Delay-loaded libraries are imports too and are checked against the same list. Libraries
loaded at run time (xaudio2_9.dll, nvapi64.dll, kvgext64.dll) are not imports and are not
listed here.

As a program:  python3 shipped_binaries.py FILE...   prints each file's imports that are
not system libraries and exits 1 when there is any.
"""
import re
import struct
import subprocess
import sys
from pathlib import Path

OBJDUMP = "x86_64-w64-mingw32-objdump"
READOBJ = "llvm-readobj-14"  # from the llvm-14 package (scripts/setup.sh)

# Lower-case names of the Windows system libraries a shipped binary may import.
SYSTEM_DLLS = frozenset({
    "kernel32.dll", "user32.dll", "gdi32.dll", "advapi32.dll", "shell32.dll", "shlwapi.dll",
    "shcore.dll", "ole32.dll", "oleaut32.dll", "comdlg32.dll", "comctl32.dll", "version.dll",
    "imm32.dll", "dwmapi.dll", "winmm.dll", "windowscodecs.dll", "cfgmgr32.dll", "setupapi.dll",
    "d3d11.dll", "dxgi.dll", "d3dcompiler_47.dll",
    "msvcrt.dll", "ucrtbase.dll",
})


def _objdump(path):
    return subprocess.run([OBJDUMP, "-p", str(path)], capture_output=True, text=True, check=True).stdout


def _mapped_image(path):
    """The binary's sections laid out at their addresses, as the loader maps them."""
    data = Path(path).read_bytes()
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    sections, optional_size = struct.unpack_from("<2xH12xH", data, pe + 4)
    image = bytearray(struct.unpack_from("<I", data, pe + 24 + 56)[0])
    table = pe + 24 + optional_size
    for i in range(sections):
        virtual_size, address, raw_size, raw_at = struct.unpack_from("<4I", data, table + 40 * i + 8)
        chunk = data[raw_at:raw_at + min(virtual_size or raw_size, raw_size)]
        image[address:address + len(chunk)] = chunk
    return bytes(image)


def _gnu_delay_imports(path):
    """Libraries named by delay-load descriptors that are not in the header's delay-load
    directory: GNU ld (binutils 2.40) links dlltool's delay-load libraries without filling
    that directory, so no dump tool lists them, yet Windows loads them at their first call.
    A descriptor is eight 32-bit words: attributes 1 (addresses relative), the RVAs of the
    library's name, its module handle, its address and name tables, then three zeros."""
    image = _mapped_image(path)
    size = len(image)
    names = []
    for at in range(0, size - 32, 4):
        if image[at] != 1 or image[at + 1:at + 4] != b"\0\0\0":
            continue
        attributes, name, handle, iat, int_, bound, unload, stamp = struct.unpack_from("<8I", image, at)
        if bound or unload or stamp or not all(0 < rva < size for rva in (name, handle, iat, int_)):
            continue
        end = image.find(b"\0", name, name + 256)
        match = re.fullmatch(rb"[A-Za-z0-9_.\-]+\.dll", image[name:end]) if end > name else None
        first = struct.unpack_from("<Q", image, int_)[0] if int_ + 8 <= size else 0
        if match and first and (first >> 63 or first < size):
            names.append(match.group(0).decode().lower())
    return names


def import_tables(path):
    """{"Import": [...], "DelayImport": [...]}: the libraries of each import table, lower case.
    Delay-load libraries are those of the header's directory (as lld and MSVC's linker write
    it) and those of descriptors GNU ld leaves out of it."""
    out = subprocess.run([READOBJ, "--coff-imports", str(path)], capture_output=True, text=True, check=True).stdout
    tables = {"Import": [], "DelayImport": []}
    for kind, name in re.findall(r"^(Import|DelayImport) \{\s*\n\s*Name: (\S+)", out, re.M):
        tables[kind].append(name.lower())
    tables["DelayImport"] += [name for name in _gnu_delay_imports(path) if name not in tables["DelayImport"]]
    return tables


def imported_dlls(path):
    """Names of the DLLs the binary imports (also delay-loaded ones), lower case, sorted."""
    tables = import_tables(path)
    return sorted(set(tables["Import"]) | set(tables["DelayImport"]))


def delay_imported_dlls(path):
    """Names of the DLLs the binary delay-loads, lower case, sorted."""
    return sorted(set(import_tables(path)["DelayImport"]))


def foreign_imports(path, allowed=SYSTEM_DLLS):
    """Imports that are neither in `allowed` nor Windows API sets (api-ms-win-*)."""
    return [dll for dll in imported_dlls(path) if dll not in allowed and not dll.startswith("api-ms-win-")]


def exported_names(path):
    """Names in the binary's export table, sorted."""
    text = _objdump(path)
    start = text.find("[Ordinal/Name Pointer] Table")
    if start < 0:
        return []
    names = []
    for line in text[start:].splitlines()[1:]:
        match = re.match(r"^\s*\[\s*\d+\]\s+(\S+)", line)
        if not match:
            break
        names.append(match.group(1))
    return sorted(names)


def main(files):
    bad = 0
    for path in files:
        foreign = foreign_imports(path)
        if foreign:
            print(f"{path}: imports {', '.join(foreign)}")
            bad = 1
    return bad


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
