#!/usr/bin/env python3
"""Writes the source of the Qt that the Windows packages ship, as one file that can be
handed to anyone who receives them:

  OUT/vantile-VERSION-win64-source.tar.xz
    vantile-VERSION-win64-source/
      README.txt                      what it is, and how to rebuild the Qt from it
      qt6-base_*.dsc, *.orig.tar.*, *.debian.tar.*   Debian's source package, as fetched
      vantile-recipe.txt              the recipe of the shipped build: source, patches, flags
      scripts/windows/build-qt, scripts/qt-source, scripts/debian-suites,
      scripts/install-deps, cmake/mingw-w64-x86_64.cmake, LICENSE   the script that built it

The script must be the one that built the shipped Qt: its recipe (build-qt --recipe) has to
be the cached build's, or nothing is written.

  make-source.py --qt-prefix DIR --version X.Y.Z --out DIR
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
SCRIPTS = ["scripts/windows/build-qt", "scripts/qt-source", "scripts/debian-suites",
           "scripts/install-deps", "cmake/mingw-w64-x86_64.cmake", "LICENSE"]


def fail(message):
    sys.exit(f"make-source: {message}")


def output(argv):
    result = subprocess.run(argv, capture_output=True, text=True)
    if result.returncode != 0:
        fail(f"{' '.join(argv)} failed:\n{result.stderr[-2000:]}")
    return result.stdout


def readme(name, version, recipe, package_files):
    lines = recipe.splitlines()
    source = next(l.split(" ", 1)[1] for l in lines if l.startswith("qt6-base "))
    patches = [l.split(" ", 1)[1] for l in lines if l.startswith("patch ")]
    flags = "\n".join("  " + l.split(" ", 1)[1] for l in lines if l.startswith("flag "))
    listed = "\n".join(f"  {f}" for f in package_files)
    folder = f"cache/qt6-base-source-{source}"
    return f"""{name}

Vantile {version} の Windows 版が含む Qt のソース一式です。
The complete source of the Qt inside Vantile {version} for Windows.

Debian 12 の qt6-base ソースパッケージ {source} (Debian が配布するファイルそのまま):
Debian 12's qt6-base source package {source}, the files as Debian publishes them:
{listed}

当てた修正 (debian/patches から) / The patches applied (from debian/patches):
  {", ".join(patches)}

ビルドしたスクリプトは scripts/windows/build-qt、その材料は vantile-recipe.txt です。
The script that built it is scripts/windows/build-qt; what went into it is vantile-recipe.txt.

作り直すには / To rebuild it, on Debian 12 (amd64) with qt6-base-dev {source}:
  sudo scripts/install-deps windows
  mkdir -p {folder}
  cp qt6-base_* {folder}/
  VANTILE_QT_CACHE=$PWD/cache scripts/windows/build-qt
  scripts/windows/build-qt --recipe | diff - vantile-recipe.txt   # no difference

build-qt が最後の行に示すフォルダーに、Qt6Core.dll などができます。
The last line build-qt prints is the folder that holds Qt6Core.dll and the rest.
configure のオプション / The configure flags:
{flags}
"""


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--qt-prefix", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()

    with open(os.path.join(args.qt_prefix, "vantile-recipe.txt"), encoding="utf-8") as f:
        recipe = f.read()
    if output([os.path.join(ROOT, "scripts/windows/build-qt"), "--recipe"]) != recipe:
        fail(f"scripts/windows/build-qt would not make the Qt in {args.qt_prefix}: its recipe "
             "differs from that build's vantile-recipe.txt")
    # The package files as apt fetched them; qt-source prints their folder last.
    folder = output([os.path.join(ROOT, "scripts/qt-source")]).strip().splitlines()[-1]
    package_files = sorted(f for f in os.listdir(folder) if f.startswith("qt6-base_"))
    kinds = [".dsc", ".orig.tar.", ".debian.tar."]
    for kind in kinds:
        if not any(kind in f for f in package_files):
            fail(f"{folder} holds no {kind} file")

    name = f"vantile-{args.version}-win64-source"
    os.makedirs(args.out, exist_ok=True)
    archive = os.path.abspath(os.path.join(args.out, f"{name}.tar.xz"))
    with tempfile.TemporaryDirectory(dir=args.out) as work:
        top = os.path.join(work, name)
        os.makedirs(top)
        for f in package_files:
            shutil.copy(os.path.join(folder, f), top)
        for rel in SCRIPTS:
            os.makedirs(os.path.dirname(os.path.join(top, rel)), exist_ok=True)
            shutil.copy(os.path.join(ROOT, rel), os.path.join(top, rel))
        with open(os.path.join(top, "vantile-recipe.txt"), "w", encoding="utf-8") as f:
            f.write(recipe)
        with open(os.path.join(top, "README.txt"), "w", encoding="utf-8") as f:
            f.write(readme(name, args.version, recipe, package_files))
        # The same files give the same bytes: fixed order, owner and time.
        tar = os.path.join(work, f"{name}.tar")
        subprocess.run(["tar", "--sort=name", "--owner=0", "--group=0", "--numeric-owner",
                        "--mtime=@0", "--mode=u+rwX,go+rX,go-w", "-C", work, "-cf", tar, name],
                       check=True)
        jobs = os.environ.get("JOBS") or "2"
        subprocess.run(["xz", f"-T{jobs}", "-6", tar], check=True)
        os.replace(tar + ".xz", archive)
    print(f"make-source: {archive}: {os.path.getsize(archive) / 1e6:.1f} MB")


if __name__ == "__main__":
    main()
