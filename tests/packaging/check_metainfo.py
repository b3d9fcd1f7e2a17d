"""The software-centre metadata in the package: the validator's verdict, offline, and that it
names what the package really holds."""

import os
import subprocess
import sys
import urllib.parse
import xml.etree.ElementTree as ET

import pkgcheck
from pkgcheck import check


def validate(argv):
    """appstreamcli fails on errors and warnings; infos and pedantic notes are printed only."""
    result = subprocess.run(["appstreamcli", *argv], capture_output=True, text=True,
                            timeout=120)
    print(result.stdout.rstrip())
    check(result.returncode == 0, f"appstreamcli {' '.join(argv)} ended with "
          f"{result.returncode}:\n{result.stdout}{result.stderr}")


def japanese(text):
    return any("\u3040" <= c <= "\u30ff" or "\u4e00" <= c <= "\u9fff" for c in text)


def check_component(path, usr, deb, source_dir):
    component = ET.parse(path).getroot()
    text = lambda tag: (component.findtext(tag) or "").strip()
    check(component.get("type") == "desktop-application", "not a desktop-application")
    check(os.path.basename(path) == text("id") + ".metainfo.xml",
          f"{os.path.basename(path)} is not named after its id {text('id')!r}")
    desktop = pkgcheck.parse_desktop(os.path.join(usr, pkgcheck.DESKTOP_FILE))
    # The listing and the menu show the same name and summary, in Japanese.
    for tag, key in (("name", "Name"), ("summary", "Comment")):
        check(japanese(text(tag)), f"<{tag}> {text(tag)!r} is not Japanese")
        check(text(tag) == desktop[key], f"<{tag}> {text(tag)!r}, desktop {key} {desktop[key]!r}")
    check(len(component.findall("description/p")) >= 1, "no description")
    # The program's licence is LICENSE's; the metadata itself is free for catalogues.
    with open(os.path.join(source_dir, "LICENSE"), encoding="utf-8") as f:
        first = f.readline().strip()
    check(first == "MIT License", f"LICENSE starts with {first!r}")
    check(text("project_license") == "MIT", f"project_license {text('project_license')!r}")
    check(text("metadata_license") == "CC0-1.0",
          f"metadata_license {text('metadata_license')!r}")
    check(component.find("content_rating[@type='oars-1.1']") is not None, "no content_rating")

    launchables = [l.text for l in component.findall("launchable[@type='desktop-id']")]
    check(launchables == [text("id") + ".desktop"], f"launchable {launchables}")
    check(os.path.exists(os.path.join(usr, "share/applications", launchables[0])),
          f"the launchable {launchables[0]} is not in the package")
    binaries = [b.text for b in component.findall("provides/binary")]
    check(binaries == ["vantile"], f"provides the programs {binaries}")
    check(os.access(os.path.join(usr, "bin", binaries[0]), os.X_OK), f"no bin/{binaries[0]}")
    # The file type the desktop entry opens is the one the software centre lists.
    types = [m.text for m in component.findall("provides/mediatype")]
    check(types == [pkgcheck.MIME_TYPE] and desktop["MimeType"] == pkgcheck.MIME_TYPE + ";",
          f"provides the file types {types}, the desktop entry {desktop['MimeType']!r}")

    images = component.findall("screenshots/screenshot[@type='default']/image")
    check(len(images) == 1, f"{len(images)} default screenshot images")
    picture = urllib.parse.urlparse(images[0].text.strip()).path.lstrip("/")
    check(os.path.isfile(os.path.join(source_dir, picture)),
          f"the screenshot {picture} is not a picture of the source tree")
    versions = [r.get("version") for r in component.findall("releases/release")]
    check(versions[:1] == [pkgcheck.control_field(deb, "Version")],
          f"newest release {versions[:1]}, package version "
          f"{pkgcheck.control_field(deb, 'Version')}")


def checks(args):
    scratch = pkgcheck.fresh(args.scratch)
    deb = pkgcheck.the_deb(args.deb_dir)
    root = pkgcheck.unpack(deb, os.path.join(scratch, "root"))
    metainfo = os.path.join(root, "usr", pkgcheck.METAINFO_FILE)
    validate(["validate", "--no-net", "--no-color", metainfo])
    print("PASS appstreamcli validate --no-net")
    # The tree as installed: the metadata together with the desktop entry and icons.
    validate(["validate-tree", "--no-net", "--no-color", root])
    print("PASS appstreamcli validate-tree --no-net")
    check_component(metainfo, os.path.join(root, "usr"), deb, args.source_dir)
    print("PASS the metadata names the package's desktop entry, program and version")


if __name__ == "__main__":
    sys.exit(pkgcheck.main(checks, "--deb-dir", "--scratch", "--source-dir"))
