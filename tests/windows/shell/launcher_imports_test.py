"""The launcher's import table names only known system libraries, which Windows loads from
the system folder whatever lies beside the program; everything else is loaded at run time
from the system folder. Usage: launcher_imports_test.py OBJDUMP VandrelsLauncher.exe"""
import re
import subprocess
import sys

KNOWN_SYSTEM_LIBRARIES = {
    "kernel32.dll", "ntdll.dll", "user32.dll", "gdi32.dll", "advapi32.dll", "shell32.dll", "ole32.dll",
    "oleaut32.dll", "comdlg32.dll", "shcore.dll", "shlwapi.dll", "imm32.dll", "msvcrt.dll",
}


def imported_libraries(objdump, program):
    out = subprocess.run([objdump, "-p", program], capture_output=True, text=True, check=True).stdout
    return [name.lower() for name in re.findall(r"^\s*DLL Name:\s*(\S+)", out, re.MULTILINE)]


def main():
    objdump, program = sys.argv[1:3]
    names = imported_libraries(objdump, program)
    if "kernel32.dll" not in names:
        print(f"no import table read from {program}: {names}")
        return 1
    others = sorted(set(names) - KNOWN_SYSTEM_LIBRARIES)
    if others:
        print(f"{program} imports libraries outside the known system libraries: {', '.join(others)}")
        return 1
    print("imports:", ", ".join(sorted(set(names))))
    return 0


if __name__ == "__main__":
    sys.exit(main())
