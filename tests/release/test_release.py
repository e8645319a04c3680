"""The release folder as `cmake --install` makes it: exactly the files that ship, binaries
that need nothing but Windows, an import library two linkers accept, and a launcher that
starts from the game's folder."""
import filecmp
import os
import re
import shutil
import subprocess
from pathlib import Path

import pytest

import notices  # tools/notices and tests/e2e are on PYTHONPATH (CMakeLists.txt)
from shipped_binaries import SYSTEM_DLLS, delay_imported_dlls, exported_names, foreign_imports, imported_dlls
from support import BUILD, SCRIPTS, Launcher

SOURCE = Path(__file__).resolve().parents[2]
MINGW_CC = "x86_64-w64-mingw32-gcc-posix"

SHIPPED = sorted([
    "game/THIRD_PARTY_NOTICES.txt",
    "game/VandrelsLauncher.exe",
    "game/libvorx_dx11.dll",
    "vorx_sdk/README.md",
    "vorx_sdk/THIRD_PARTY_NOTICES.txt",
    "vorx_sdk/bin/libvorx_dx11.dll",
    "vorx_sdk/bin/vorx_upscale_image.exe",
    "vorx_sdk/driver_extension/README.md",
    "vorx_sdk/driver_extension/kvgext64.dll",
    "vorx_sdk/include/vorx.h",
    "vorx_sdk/include/vorx_d3d11.h",
    "vorx_sdk/lib/libvorx_dx11.def",
    "vorx_sdk/lib/libvorx_dx11.lib",
    "vorx_sdk/sample/sample_device.hpp",
    "vorx_sdk/sample/sample_device_win32.cpp",
    "vorx_sdk/sample/vorx_upscale_image.cpp",
])

# The same files as in the source tree or the build, not some other copy.
ORIGINS = {
    "game/VandrelsLauncher.exe": BUILD / "launcher" / "VandrelsLauncher.exe",
    "game/libvorx_dx11.dll": BUILD / "upscaler" / "libvorx_dx11.dll",
    "vorx_sdk/bin/libvorx_dx11.dll": BUILD / "upscaler" / "libvorx_dx11.dll",
    "vorx_sdk/driver_extension/kvgext64.dll": BUILD / "upscaler" / "kvgext64.dll",
    "vorx_sdk/README.md": SOURCE / "upscaler_runtime" / "README.md",
    "vorx_sdk/include/vorx.h": SOURCE / "upscaler_runtime" / "include" / "vorx.h",
    "vorx_sdk/include/vorx_d3d11.h": SOURCE / "upscaler_runtime" / "include" / "vorx_d3d11.h",
    "vorx_sdk/lib/libvorx_dx11.def": SOURCE / "upscaler_runtime" / "libvorx_dx11.def",
    "vorx_sdk/sample/vorx_upscale_image.cpp": SOURCE / "upscaler_runtime" / "sample" / "vorx_upscale_image.cpp",
}

# Each part's binaries, with the map of the link that made them.
LINK_MAPS = BUILD / "linkmaps"
PARTS = {
    "game": {"VandrelsLauncher.exe": "VandrelsLauncher", "libvorx_dx11.dll": "libvorx_dx11"},
    "vorx_sdk": {"bin/vorx_upscale_image.exe": "vorx_upscale_image", "bin/libvorx_dx11.dll": "libvorx_dx11",
                 "driver_extension/kvgext64.dll": "kvgext64"},
}

USER_SOURCE = """#include "vorx.h"
#include <stdio.h>
int main(void)
{
    vorx_version_t v;
    vorx_result_t result = vorxGetVersion(&v);
    printf("%d %u.%u.%u\\n", (int)result, v.major, v.minor, v.patch);
    return 0;
}
"""


@pytest.fixture(scope="module")
def release():
    folder = BUILD / "release-check"
    shutil.rmtree(folder, ignore_errors=True)
    cmake = os.environ.get("VANDRELS_CMAKE", "cmake")
    subprocess.run([cmake, "--install", BUILD, "--prefix", folder], check=True, capture_output=True)
    yield folder
    shutil.rmtree(folder, ignore_errors=True)


@pytest.fixture
def scratch(release):
    folder = release.parent / "release-check-scratch"
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir()
    yield folder
    shutil.rmtree(folder, ignore_errors=True)


def shipped_files(folder):
    return sorted(str(p.relative_to(folder)) for p in folder.rglob("*") if not p.is_dir())


def test_release_holds_exactly_the_shipped_files(release):
    assert shipped_files(release) == SHIPPED
    for shipped, origin in ORIGINS.items():
        assert filecmp.cmp(release / shipped, origin, shallow=False), shipped


def test_shipped_binaries_import_only_system_libraries(release):
    binaries = [release / name for name in SHIPPED if name.endswith((".exe", ".dll"))]
    assert {str(b.relative_to(release)): foreign_imports(b) for b in binaries} == {
        str(b.relative_to(release)): [] for b in binaries}
    launcher_imports = imported_dlls(release / "game" / "VandrelsLauncher.exe")
    assert "kernel32.dll" in launcher_imports, "the import table was not read"
    assert "d3d11.dll" not in launcher_imports, "the launcher loads Direct3D from the system folder itself"
    assert "comdlg32.dll" in delay_imported_dlls(release / "game" / "VandrelsLauncher.exe"), \
        "the delay-load import table was not read"


def test_import_check_finds_the_mingw_runtime(scratch):
    # A C++ program linked the default way needs MinGW's runtime DLLs: the check must say so.
    (scratch / "dynamic.cpp").write_text("#include <string>\nint main() { return std::string(\"x\").size(); }\n")
    subprocess.run(["x86_64-w64-mingw32-g++-posix", scratch / "dynamic.cpp", "-o", scratch / "dynamic.exe"],
                   check=True)
    assert "libstdc++-6.dll" in foreign_imports(scratch / "dynamic.exe")
    assert "libstdc++-6.dll" not in SYSTEM_DLLS


def test_import_check_finds_a_delay_loaded_library(scratch):
    # GNU ld leaves a dlltool delay-load library out of the header's directory; Windows
    # still loads it, by the default search, at the first call: the check must see it.
    (scratch / "planted.def").write_text("LIBRARY planted.dll\nEXPORTS\nplanted_call\n")
    subprocess.run(["x86_64-w64-mingw32-dlltool", "--input-def", scratch / "planted.def", "--dllname", "planted.dll",
                    "--output-delaylib", scratch / "libplanted_delayed.a"], check=True)
    (scratch / "delayed.c").write_text("void planted_call(void);\n"
                                       "int main(int argc, char** argv) { if (argc > 5) planted_call(); return 0; }\n")
    subprocess.run([MINGW_CC, scratch / "delayed.c", scratch / "libplanted_delayed.a", "-o", scratch / "delayed.exe"],
                   check=True)
    assert delay_imported_dlls(scratch / "delayed.exe") == ["planted.dll"]
    assert "planted.dll" in foreign_imports(scratch / "delayed.exe")


def part_binaries(part):
    return [(name, LINK_MAPS / f"{target}.map") for name, target in PARTS[part].items()]


def test_each_parts_notices_name_everything_its_binaries_contain(release):
    for part in PARTS:
        assert notices.unnamed(release / part / "THIRD_PARTY_NOTICES.txt", part_binaries(part), SOURCE, BUILD) == []
    game = (release / "game" / "THIRD_PARTY_NOTICES.txt").read_text()
    sdk = (release / "vorx_sdk" / "THIRD_PARTY_NOTICES.txt").read_text()
    # What the maps and the compiler's records must have found, licence texts in full.
    assert {"imgui", "debian:libtomlplusplus-dev", "debian:mingw-w64-x86-64-dev", "npm:@expo-google-fonts/anton",
            "npm:@expo-google-fonts/oswald", "npm:@expo-google-fonts/permanent-marker"} <= notices.named(
        release / "game" / "THIRD_PARTY_NOTICES.txt")
    for text in ("Copyright (c) 2014-2024 Omar Cornut", "ProggyClean.ttf", "imstb_truetype.h", "Sean Barrett",
                 "Mark Gillard", "SIL OPEN FONT LICENSE Version 1.1", "TERMS AND CONDITIONS FOR USE, REPRODUCTION",
                 "The Anton Project Authors", "winpthreads", "GCC Runtime Library Exception"):
        assert text in game, text
    assert "imgui" not in notices.named(release / "vorx_sdk" / "THIRD_PARTY_NOTICES.txt")
    assert "GCC Runtime Library Exception" in sdk and "winpthreads" in sdk


def test_notices_check_finds_a_library_the_notices_do_not_name(scratch):
    # The SDK's sample linked once more with Dear ImGui taken in: the SDK's notices do not name
    # it, and the check must say so.
    link = subprocess.run(["ninja", "-C", BUILD, "-t", "commands", "upscaler/vorx_upscale_image.exe"],
                          capture_output=True, text=True, check=True).stdout.splitlines()[-1]
    link = link.removeprefix(": && ").removesuffix(" && :")
    link = re.sub(r"-Wl,-Map=\S+", f"-Wl,-Map={scratch / 'extra.map'}", link)
    link = re.sub(r" -o \S+", f" -o {scratch / 'extra.exe'}", link, count=1)
    link = re.sub(r"--out-implib,\S+", f"--out-implib,{scratch / 'extra.dll.a'}", link)
    link += " libimgui.a -Wl,-u,_ZN5ImGui10GetVersionEv -limm32 -ldwmapi -ld3dcompiler"
    subprocess.run(link, shell=True, cwd=BUILD, check=True)
    binaries = [("bin/vorx_upscale_image.exe", scratch / "extra.map")]
    sdk_notices = BUILD / "release-check" / "vorx_sdk" / "THIRD_PARTY_NOTICES.txt"
    assert notices.unnamed(sdk_notices, binaries, SOURCE, BUILD) == ["bin/vorx_upscale_image.exe: imgui"]


def test_def_file_lists_every_export_of_the_library(release):
    lines = (release / "vorx_sdk" / "lib" / "libvorx_dx11.def").read_text().split("EXPORTS", 1)[1].split()
    assert sorted(lines) == exported_names(release / "game" / "libvorx_dx11.dll")


def test_import_library_links_with_mingw_and_runs(release, scratch):
    sdk = release / "vorx_sdk"
    (scratch / "user.c").write_text(USER_SOURCE)
    shutil.copy2(release / "game" / "libvorx_dx11.dll", scratch)
    subprocess.run([MINGW_CC, "-static", "-I", sdk / "include", scratch / "user.c", sdk / "lib" / "libvorx_dx11.lib",
                    "-o", scratch / "user.exe"], check=True)
    assert "libvorx_dx11.dll" in imported_dlls(scratch / "user.exe")
    run = subprocess.run([SCRIPTS / "wine-run.sh", scratch / "user.exe"],
                         capture_output=True, text=True, timeout=120)
    assert (run.returncode, run.stdout.strip()) == (0, "0 2.0.2")


def test_import_library_links_with_an_msvc_linker(release, scratch):
    linker = shutil.which("lld-link-14") or shutil.which("lld-link")
    assert linker, "lld-link (MSVC-compatible linker) is missing: run scripts/setup.sh"
    sdk = release / "vorx_sdk"
    (scratch / "user.c").write_text("#include \"vorx.h\"\n"
                                    "int use(void) { vorx_version_t v; return vorxGetVersion(&v); }\n")
    subprocess.run(["clang-14", "--target=x86_64-pc-windows-msvc", "-ffreestanding", "-I", sdk / "include", "-c",
                    scratch / "user.c", "-o", scratch / "user.obj"], check=True)
    subprocess.run([linker, "/dll", "/noentry", "/nodefaultlib", "/machine:x64", f"/out:{scratch / 'user.dll'}",
                    scratch / "user.obj", sdk / "lib" / "libvorx_dx11.lib"], check=True)
    assert imported_dlls(scratch / "user.dll") == ["libvorx_dx11.dll"]


def test_launcher_starts_and_closes_from_the_game_folder(release):
    with Launcher(release / "game") as launcher:
        launcher.wait_window()
        assert launcher.close() == 0
