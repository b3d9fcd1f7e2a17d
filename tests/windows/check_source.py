#!/usr/bin/env python3
"""The source offer of the Windows packages, vantile-VERSION-win64-source.tar.xz, as someone
who asked for it gets it: one folder holding Debian's qt6-base source package files, whole
and as their .dsc hashes them, the same as the build used; the script that built the
shipped Qt, which computes that build's recipe again from them; and a README.txt that says
how. No Wine is needed.

  check_source.py --tarball FILE --version X.Y.Z --qt-prefix DIR --qt-source SCRIPT
"""
import argparse
import hashlib
import os
import shutil
import subprocess
import sys
import tarfile
import tempfile

EXPECTED_OTHERS = {"README.txt", "LICENSE", "vantile-recipe.txt", "scripts/windows/build-qt",
                   "scripts/qt-source", "scripts/debian-suites", "scripts/install-deps",
                   "cmake/mingw-w64-x86_64.cmake"}
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
    return condition


def dsc_hashes(path):
    """{file: sha256} of a .dsc's Checksums-Sha256 field."""
    hashes, inside = {}, False
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.startswith("Checksums-Sha256:"):
                inside = True
            elif inside and line.startswith(" "):
                digest, _, name = line.split()
                hashes[name] = digest
            else:
                inside = False
    return hashes


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--tarball", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--qt-prefix", required=True)
    parser.add_argument("--qt-source", required=True)
    args = parser.parse_args()
    if not os.path.isfile(args.tarball):
        print(f"FAIL: {args.tarball} is missing (make windows-source)")
        return 1
    name = f"vantile-{args.version}-win64-source"
    with open(os.path.join(args.qt_prefix, "vantile-recipe.txt"), encoding="utf-8") as f:
        recipe = f.read()
    fetched = subprocess.run([args.qt_source], capture_output=True, text=True,
                             check=True).stdout.strip().splitlines()[-1]
    package = sorted(f for f in os.listdir(fetched) if f.startswith("qt6-base_"))

    work = tempfile.mkdtemp(prefix="vantile-source-")
    try:
        with tarfile.open(args.tarball) as tar:
            members = tar.getmembers()
            check(all(m.uid == 0 and m.gid == 0 and m.mtime == 0 for m in members),
                  "the tarball's entries are not owned by 0 with time 0")
            check(all(m.name == name or m.name.startswith(name + "/") for m in members),
                  f"the tarball holds more than the folder {name}")
            if hasattr(tarfile, "data_filter"):
                tar.extractall(work, filter="data")
            else:
                tar.extractall(work)
        top = os.path.join(work, name)
        found = {os.path.relpath(os.path.join(d, f), top) for d, _, fs in os.walk(top) for f in fs}
        check(found == EXPECTED_OTHERS | set(package),
              f"the folder holds more {sorted(found - EXPECTED_OTHERS - set(package))}, "
              f"lacks {sorted(EXPECTED_OTHERS | set(package) - found)}")

        # Debian's files, whole: as fetched, and as the .dsc hashes them.
        for f in package:
            with open(os.path.join(top, f), "rb") as a, open(os.path.join(fetched, f), "rb") as b:
                check(a.read() == b.read(), f"{f} is not the file the build used")
        dsc = [f for f in package if f.endswith(".dsc")]
        if check(len(dsc) == 1, f"{len(dsc)} .dsc files"):
            hashes = dsc_hashes(os.path.join(top, dsc[0]))
            check(set(hashes) == set(package) - set(dsc), f"the .dsc names {sorted(hashes)}")
            for f, digest in hashes.items():
                with open(os.path.join(top, f), "rb") as data:
                    check(hashlib.sha256(data.read()).hexdigest() == digest,
                          f"{f} does not match the .dsc")
        kinds = [".orig.tar.", ".debian.tar."]
        check(all(any(k in f for f in package) for k in kinds), f"the package files are {package}")

        # The script from the tarball, with those files as its cache, makes the same recipe.
        with open(os.path.join(top, "vantile-recipe.txt"), encoding="utf-8") as f:
            check(f.read() == recipe, "vantile-recipe.txt is not the shipped build's")
        cache = os.path.join(work, "cache")
        source_version = recipe.splitlines()[0].split(" ", 1)[1]
        os.makedirs(os.path.join(cache, f"qt6-base-source-{source_version}"))
        for f in package:
            shutil.copy(os.path.join(top, f), os.path.join(cache, f"qt6-base-source-{source_version}"))
        again = subprocess.run([os.path.join(top, "scripts/windows/build-qt"), "--recipe"],
                               env=dict(os.environ, VANTILE_QT_CACHE=cache),
                               capture_output=True, text=True)
        check(again.returncode == 0 and again.stdout == recipe,
              f"the tarball's build-qt --recipe gives another recipe:\n{again.stdout}{again.stderr}")
        with open(os.path.join(top, "README.txt"), encoding="utf-8") as f:
            readme = f.read()
        for word in ["scripts/windows/build-qt", f"qt6-base-source-{source_version}",
                     *[l.split(" ", 1)[1] for l in recipe.splitlines() if l.startswith(("patch ", "flag "))]]:
            check(word in readme, f"README.txt does not say {word}")
    finally:
        shutil.rmtree(work, ignore_errors=True)

    for failure in failures:
        print(f"FAIL: {failure}")
    if not failures:
        print(f"{args.tarball}: Debian's {', '.join(package)} and the script that makes the "
              "shipped build's recipe again")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
