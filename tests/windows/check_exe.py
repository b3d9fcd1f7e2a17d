#!/usr/bin/env python3
"""The Windows program as Windows reads it: a GUI program whose resources hold the program
icon in every size of the icon images, version information naming the product and its
version, and a manifest with per-monitor DPI awareness and the Windows versions it supports.

  check_exe.py --exe vantile.exe --version 1.0.0 --icons PNG...
"""
import argparse
import struct
import sys
import xml.etree.ElementTree as ElementTree

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
SUBSYSTEM_WINDOWS_GUI = 2
SUPPORTED_OS = {"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"}  # Windows 10 and 11

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def read_pe(data):
    """The subsystem and {type: [resource bytes]} of a PE32+ image."""
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        sys.exit("check_exe: not a PE image")
    sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
    optional = pe + 24
    magic, = struct.unpack_from("<H", data, optional)
    if magic != 0x20B:
        sys.exit("check_exe: not a 64-bit image")
    subsystem, = struct.unpack_from("<H", data, optional + 68)
    resource_rva, _ = struct.unpack_from("<II", data, optional + 112 + 2 * 8)
    table = optional + optional_size
    spans = [struct.unpack_from("<8xIIII", data, table + 40 * i) for i in range(sections)]

    def offset(rva):
        for size, address, raw_size, raw in spans:
            if address <= rva < address + max(size, raw_size):
                return raw + rva - address
        sys.exit(f"check_exe: address {rva:#x} in no section")

    if not resource_rva:
        return subsystem, {}
    base = offset(resource_rva)

    def entries(at):
        named, ids = struct.unpack_from("<12xHH", data, at)
        for i in range(named + ids):
            name, target = struct.unpack_from("<II", data, at + 16 + 8 * i)
            yield name, target

    resources = {}
    for kind, to_names in entries(base):
        for _, to_languages in entries(base + (to_names & 0x7FFFFFFF)):
            for _, to_data in entries(base + (to_languages & 0x7FFFFFFF)):
                rva, size = struct.unpack_from("<II", data, base + to_data)
                resources.setdefault(kind, []).append(data[offset(rva):offset(rva) + size])
    return subsystem, resources


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    return struct.unpack(">II", head[16:24])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--icons", nargs="+", required=True)
    args = parser.parse_args()
    with open(args.exe, "rb") as f:
        subsystem, resources = read_pe(f.read())

    check(subsystem == SUBSYSTEM_WINDOWS_GUI, f"subsystem {subsystem}, not the GUI one")

    groups = resources.get(RT_GROUP_ICON, [])
    check(len(groups) == 1, f"{len(groups)} icons, not one")
    if groups:
        count, = struct.unpack_from("<4xH", groups[0])
        sizes = sorted((w or 256, h or 256) for w, h in
                       (struct.unpack_from("<BB", groups[0], 6 + 14 * i) for i in range(count)))
        wanted = sorted(png_size(path) for path in args.icons)
        check(sizes == wanted, f"icon sizes {sizes}, the icon images have {wanted}")
        check(len(resources.get(RT_ICON, [])) == count, "the icon's images are not all there")

    versions = resources.get(RT_VERSION, [])
    check(len(versions) == 1, f"{len(versions)} version resources, not one")
    if versions:
        block = versions[0]
        at = block.find(struct.pack("<I", 0xFEEF04BD))
        check(at >= 0, "no fixed version information")
        if at >= 0:
            ms, ls = struct.unpack_from("<II", block, at + 8)
            numbers = [ms >> 16, ms & 0xFFFF, ls >> 16]
            check(".".join(map(str, numbers)) == args.version,
                  f"file version {numbers}, the project is {args.version}")
        text = block.decode("utf-16-le", errors="replace")
        for name, value in [("ProductName", "Vantile"), ("FileVersion", args.version),
                            ("ProductVersion", args.version), ("FileDescription", "Vantile -グラフ用紙"),
                            ("OriginalFilename", "vantile.exe")]:
            # A key, padding to four bytes, then its value.
            after = text.split(f"{name}\0", 1)[1].lstrip("\0") if f"{name}\0" in text else ""
            check(after.startswith(f"{value}\0"), f"version information lacks {name} {value}")

    manifests = resources.get(RT_MANIFEST, [])
    check(len(manifests) == 1, f"{len(manifests)} manifests, not one")
    if manifests:
        root = ElementTree.fromstring(manifests[0])
        found = {element.tag.split("}")[-1]: element for element in root.iter()}
        awareness = found.get("dpiAwareness")
        check(awareness is not None and awareness.text.split(",")[0].strip() == "PerMonitorV2",
              "the manifest does not ask for per-monitor DPI awareness (version 2) first")
        check(found.get("dpiAware") is not None and "/pm" in found["dpiAware"].text,
              "the manifest has no per-monitor fallback for the first Windows 10")
        ids = {element.get("Id") for element in root.iter() if element.tag.endswith("supportedOS")}
        check(ids == SUPPORTED_OS, f"supported Windows versions {sorted(ids)}")
        check(found.get("activeCodePage") is None, "the manifest sets a process code page")

    for failure in failures:
        print(f"FAIL: {failure}")
    if not failures:
        print(f"{args.exe}: GUI program; icon, version {args.version} and manifest as wanted")
    return 1 if failures else 0


sys.exit(main())
