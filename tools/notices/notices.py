#!/usr/bin/env python3
"""Third-party notices for a part of the release, derived from what its binaries contain.

What a binary contains comes from the linker's map (-Wl,-Map): the archive members and
objects it took. What those were made from comes from the compiler's dependency record
(ninja's deps log) and, for resource objects, from the files their script names. Each file
then belongs to a Debian package (dpkg's file lists), to an npm package in the setup's
cache, to Dear ImGui's source in that cache, or to this project. A file of no known owner
stops the notices: nothing is shipped that the notices cannot account for.

    notices.py write --build BUILD --source SOURCE --out FILE NAME=MAP...
    notices.py check --build BUILD --source SOURCE --notices FILE NAME=MAP...
"""
import argparse
import functools
import json
import os
import re
import subprocess
import sys
from pathlib import Path

# Components whose licence asks for no notice in a binary built with them, and why.
NO_NOTICE = {
    "gcc-mingw-w64-x86-64-posix": "GCC's runtime libraries (libgcc), GPL 3 with the GCC Runtime Library Exception 3.1: "
                                  "binaries made with them need carry no notice",
    "g++-mingw-w64-x86-64-posix": "GCC's C++ runtime library (libstdc++), GPL 3 with the GCC Runtime Library Exception "
                                  "3.1: binaries made with it need carry no notice",
}
IMGUI_PREFIX = "imgui-"
RULE = "-" * 78
# Inputs the linker makes itself (relocations, trampolines), not taken from any file.
LINKER_MADE = {"dll stuff", "linker stubs"}


class UnknownOrigin(Exception):
    pass


# --- What a binary contains ----------------------------------------------------------------

def linked_inputs(map_path):
    """(archive or None, object) for every object the link took, from its map."""
    inputs = []
    lines = Path(map_path).read_text(errors="replace").splitlines()
    in_members = False
    for line in lines:
        if line.startswith("Archive member included"):
            in_members = True
            continue
        if in_members and (line.startswith("Discarded input sections") or line.startswith("Memory Configuration")):
            in_members = False
        if in_members:
            match = re.match(r"^(\S+?\.a)\(([^()]+)\)", line)
            if match:
                inputs.append((match.group(1), match.group(2)))
        elif line.startswith("LOAD ") and not line.endswith(".a") and line[5:].strip() not in LINKER_MADE:
            inputs.append((None, line[5:].strip()))
    return inputs


@functools.lru_cache(maxsize=None)
def ninja_deps(build):
    """Object (relative to the build folder) -> the files its compilation read."""
    out = subprocess.run(["ninja", "-C", build, "-t", "deps"], capture_output=True, text=True, check=True).stdout
    deps, current = {}, None
    for line in out.splitlines():
        if line and not line.startswith(" "):
            current = line.split(":", 1)[0]
            deps[current] = []
        elif line.strip() and current:
            deps[current].append(line.strip())
    return deps


def build_inputs(build, target):
    """The explicit inputs of the build step that makes `target`."""
    out = subprocess.run(["ninja", "-C", build, "-t", "query", target], capture_output=True, text=True).stdout
    inputs, reading = [], False
    for line in out.splitlines():
        if line.strip().startswith("input:"):
            reading = True
        elif reading and (line.strip().startswith("||") or line.strip().startswith("|") or
                          line.strip() == "outputs:"):
            break
        elif reading:
            inputs.append(line.strip())
    return [i if os.path.isabs(i) else os.path.join(build, i) for i in inputs]


def resource_inputs(build, res):
    """The files a resource script names, for a compiled resource object."""
    files = []
    for script in build_inputs(build, res):
        if not script.endswith(".rc"):
            continue
        path = Path(script)
        files.append(str(path))
        for name in re.findall(r'"([^"]+)"', path.read_text(errors="replace")):
            candidate = Path(name) if os.path.isabs(name) else path.parent / name
            if candidate.is_file():
                files.append(str(candidate))
    return files


def object_sources(build, archive, member):
    """The files an object of the build was made from."""
    build = str(build)
    deps = ninja_deps(build)
    if archive is None:
        if member.endswith(".res"):
            return resource_inputs(build, member)
        if member in deps:
            return [os.path.join(build, d) for d in deps[member]]
        raise UnknownOrigin(f"{member}: no record of what it was made from")
    stem = Path(archive).name.removeprefix("lib").removesuffix(".a")
    candidates = [o for o in deps if Path(o).name == member]
    own = [o for o in candidates if f"/{stem}.dir/" in "/" + o]
    chosen = own or candidates
    if not chosen:
        # An archive made by a tool rather than compiled (an import library from a .def).
        made_from = build_inputs(build, archive)
        if made_from:
            return made_from
        raise UnknownOrigin(f"{archive}({member}): no record of what it was made from")
    return [os.path.join(build, d) for o in chosen for d in deps[o]]


@functools.lru_cache(maxsize=None)
def dpkg_owners():
    """Installed file -> Debian package, and file name -> its installed paths, from dpkg's lists."""
    owners, by_name = {}, {}
    for listing in Path("/var/lib/dpkg/info").glob("*.list"):
        package = listing.stem.split(":")[0]
        for line in listing.read_text(errors="replace").splitlines():
            owners.setdefault(line, package)
            by_name.setdefault(os.path.basename(line), []).append(line)
    return owners, by_name


@functools.lru_cache(maxsize=None)
def debian_package(path):
    owners, by_name = dpkg_owners()
    for candidate in (os.path.normpath(path), os.path.realpath(path)):
        if candidate in owners:
            return owners[candidate]
    # Listed under another name of the same file (a linked folder on the way).
    real = os.path.realpath(path)
    for listed in by_name.get(os.path.basename(real), []):
        if os.path.realpath(listed) == real:
            return owners[listed]
    return None


def owner_of(path, source, build):
    """The component key of a file: "debian:PKG", "npm:NAME", "imgui", or None for our own."""
    real = os.path.realpath(path)
    cache = os.path.realpath(os.path.join(source, ".cache"))
    if real.startswith(cache + os.sep):
        parts = Path(os.path.relpath(real, cache)).parts
        if parts[0].startswith(IMGUI_PREFIX):
            return "imgui"
        if parts[0] == "fonts" and len(parts) > 3 and parts[1] == "node_modules":
            return "npm:" + "/".join(parts[2:4] if parts[2].startswith("@") else parts[2:3])
        raise UnknownOrigin(f"{path}: in the dependency cache but of no known package")
    for ours in (os.path.realpath(source), os.path.realpath(build)):
        if real.startswith(ours + os.sep):
            return None
    package = debian_package(path)
    if package:
        return "debian:" + package
    raise UnknownOrigin(f"{path}: belongs to no installed package")


def inside(path, folder):
    return os.path.realpath(path).startswith(os.path.realpath(folder) + os.sep)


def components(map_path, source, build):
    """The component keys of everything the binary of this map contains."""
    found = set()
    for archive, member in linked_inputs(map_path):
        linked = os.path.join(build, archive if archive else member)  # the linker ran in the build folder
        if not inside(linked, build):
            files = [linked]  # a library or start-up object of the system
        elif archive is None:
            files = object_sources(build, None, os.path.relpath(os.path.normpath(linked), build))
        else:
            files = object_sources(build, archive, member)
        for path in files:
            key = owner_of(path, source, build)
            if key:
                found.add(key)
    return found


# --- The notices ---------------------------------------------------------------------------

def debian_notice(package):
    version = subprocess.run(["dpkg-query", "-W", "-f=${Version}", package], capture_output=True,
                             text=True).stdout.strip()
    head = [f"Component: debian:{package}", f"Name: {package} (Debian package)", f"Version: {version}"]
    if package in NO_NOTICE:
        return head + [f"Licence: {NO_NOTICE[package]}."], None
    copyright_file = Path("/usr/share/doc") / package / "copyright"
    if not copyright_file.is_file():
        raise UnknownOrigin(f"{package}: no copyright file in /usr/share/doc")
    return head + ["Licence: as the package's copyright file below states."], copyright_file.read_text()


def stb_licence(header):
    text = Path(header).read_text(errors="replace")
    start = text.rfind("This software is available under 2 licenses")
    end = text.find("*/", start)
    return text[start:end].strip() if start >= 0 else ""


def imgui_notice(source):
    folder = next(p for p in sorted((Path(source) / ".cache").iterdir()) if p.name.startswith(IMGUI_PREFIX))
    version = re.search(r'#define IMGUI_VERSION\s+"([^"]+)"', (folder / "imgui.h").read_text()).group(1)
    licence = (folder / "LICENSE.txt").read_text().strip()
    parts = [licence]
    draw = (folder / "imgui_draw.cpp").read_text(errors="replace")
    proggy = re.search(r"// ProggyClean\.ttf\n// (Copyright[^\n]*)\n// (MIT license[^\n]*)", draw)
    if proggy:
        terms = licence[licence.find("Permission is hereby granted"):]
        parts.append(f"The default font built into it, ProggyClean.ttf:\n{proggy.group(1)}\n{proggy.group(2)}\n\n{terms}")
    for header in sorted(folder.glob("imstb_*.h")):
        parts.append(f"{header.name} (from the stb libraries), built into it:\n{stb_licence(header)}")
    head = ["Component: imgui", "Name: Dear ImGui, with the stb code and the default font it carries",
            f"Version: {version}", "Licence: MIT (stb code: MIT or public domain, at the user's choice)."]
    return head, "\n\n".join(parts)


def npm_notice(source, name):
    folder = Path(source) / ".cache" / "fonts" / "node_modules" / name
    version = json.loads((folder / "package.json").read_text())["version"]
    family = json.loads((folder / "metadata.json").read_text()).get("family", name) \
        if (folder / "metadata.json").is_file() else name
    licence = (folder / "LICENSE_FONT").read_text().strip()
    kind = "SIL Open Font License 1.1" if "Open Font License" in licence else \
        "Apache License 2.0" if "Apache License" in licence else "as below"
    head = [f"Component: npm:{name}", f"Name: the {family} typeface (npm package {name})", f"Version: {version}",
            f"Licence: {kind}."]
    return head, licence


def notice(key, source):
    if key.startswith("debian:"):
        return debian_notice(key.removeprefix("debian:"))
    if key.startswith("npm:"):
        return npm_notice(source, key.removeprefix("npm:"))
    if key == "imgui":
        return imgui_notice(source)
    raise UnknownOrigin(key)


def write(out, binaries, source, build):
    contained = {}
    for name, map_path in binaries:
        for key in components(map_path, source, build):
            contained.setdefault(key, []).append(name)
    lines = ["Third-party notices", "", "The programs in this folder contain the components below, each named with",
             "its version, its copyright and its licence.", ""]
    for key in sorted(contained):
        head, text = notice(key, source)
        lines += [RULE, *head, "Contained in: " + ", ".join(sorted(contained[key])), RULE]
        if text:
            lines += ["", text.rstrip(), ""]
        lines.append("")
    Path(out).parent.mkdir(parents=True, exist_ok=True)
    Path(out).write_text("\n".join(lines))


def named(notices_path):
    return set(re.findall(r"^Component: (\S+)$", Path(notices_path).read_text(), re.MULTILINE))


def unnamed(notices_path, binaries, source, build):
    """Components the binaries contain that the notices do not name, as "binary: key"."""
    have = named(notices_path)
    return sorted(f"{name}: {key}" for name, map_path in binaries
                  for key in components(map_path, source, build) - have)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("command", choices=["write", "check"])
    parser.add_argument("--build", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--out")
    parser.add_argument("--notices")
    parser.add_argument("binaries", nargs="+", help="NAME=MAP")
    args = parser.parse_args()
    binaries = [tuple(b.split("=", 1)) for b in args.binaries]
    try:
        if args.command == "write":
            write(args.out, binaries, args.source, args.build)
            return 0
        missing = unnamed(args.notices, binaries, args.source, args.build)
        for line in missing:
            print(f"not named in the notices: {line}")
        return 1 if missing else 0
    except UnknownOrigin as error:
        print(f"notices: {error}", file=sys.stderr)
        return 1


if __name__ == "__main__":
    sys.exit(main())
