"""What a shipped Windows binary needs from the machine it runs on, read with MinGW's objdump.

Every DLL a shipped program or library imports must come with Windows itself: a player
has no MinGW runtime (libstdc++, libgcc, winpthread) and installs nothing beside the game.
Libraries loaded at run time (xaudio2_9.dll, nvapi64.dll, kvgext64.dll) are not imports
and are not listed here.

As a program:  python3 shipped_binaries.py FILE...   prints each file's imports that are
not system libraries and exits 1 when there is any.
"""
import re
import subprocess
import sys

OBJDUMP = "x86_64-w64-mingw32-objdump"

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


def imported_dlls(path):
    """Names of the DLLs the binary imports (also delay-loaded ones), lower case, sorted."""
    return sorted({name.lower() for name in re.findall(r"^\s*DLL Name: (\S+)", _objdump(path), re.M)})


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
