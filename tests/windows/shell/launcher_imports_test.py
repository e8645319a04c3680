"""The launcher's import tables name only known system libraries, which Windows loads from
the system folder whatever lies beside the program; everything else is loaded at run time
from the system folder. The regular and the delay-load imports are both read (with the
reader of the release check, llvm-readobj and the descriptors GNU ld leaves out of the
header) and held to the same list.
Usage: launcher_imports_test.py VandrelsLauncher.exe"""
import sys

from shipped_binaries import import_tables

KNOWN_SYSTEM_LIBRARIES = {
    "kernel32.dll", "ntdll.dll", "user32.dll", "gdi32.dll", "advapi32.dll", "shell32.dll", "ole32.dll",
    "oleaut32.dll", "comdlg32.dll", "shcore.dll", "shlwapi.dll", "imm32.dll", "msvcrt.dll",
}


def main():
    program = sys.argv[1]
    tables = import_tables(program)
    regular, delayed = tables["Import"], tables["DelayImport"]
    if "kernel32.dll" not in regular:
        print(f"no import table read from {program}: {regular}")
        return 1
    # The launcher delay-loads the file dialog's library: seeing it proves the delay-load
    # imports were read at all.
    if "comdlg32.dll" not in delayed:
        print(f"no delay-load imports read from {program}: {delayed}")
        return 1
    others = sorted(set(regular + delayed) - KNOWN_SYSTEM_LIBRARIES)
    if others:
        print(f"{program} imports libraries outside the known system libraries: {', '.join(others)}")
        return 1
    print("imports:", ", ".join(sorted(set(regular))))
    print("delay-load imports:", ", ".join(sorted(set(delayed))))
    return 0


if __name__ == "__main__":
    sys.exit(main())
