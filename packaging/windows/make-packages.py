#!/usr/bin/env python3
"""Makes the Windows packages from the program's folder:

  OUT/vantile-VERSION-win64-setup.exe   the installer (NSIS, the 64-bit stub)
  OUT/vantile-VERSION-win64.zip         the same files in one folder, vantile-VERSION

The program and the DLLs are stripped of their debug sections and symbols first, in a copy
under STAGE. The tools and the other inputs come from the recipe that CMake writes.

  make-packages.py --recipe JSON --dist DIR --version X.Y.Z --stage DIR --out DIR
"""
import argparse
import json
import os
import shutil
import subprocess
import sys


def nsis_string(text):
    """Text inside an NSIS string in double quotes: $ would start a variable."""
    if '"' in text or "\n" in text:
        sys.exit(f"make-packages: cannot name {text!r} in the installer script")
    return text.replace("$", "$$")


def stage(dist, folder, strip):
    """Copies dist into folder, strips what it can run, and returns the files, relative."""
    shutil.rmtree(folder, ignore_errors=True)
    shutil.copytree(dist, folder)
    files = []
    for root, dirs, names in os.walk(folder):
        dirs.sort()
        for name in sorted(names):
            path = os.path.join(root, name)
            files.append(os.path.relpath(path, folder))
            if name.lower().endswith((".exe", ".dll")):
                subprocess.run([strip, "--strip-all", path], check=True)
    return files


def lists(files, source, install, uninstall):
    """The installer's lists: File lines into $INSTDIR, and the Delete and RMDir lines that
    take exactly those files away again, with each folder once it is empty."""
    folders = sorted({os.path.dirname(f) for f in files})
    with open(install, "w", encoding="utf-8") as out:
        for folder in folders:
            windows = folder.replace("/", "\\")
            out.write(f'SetOutPath "$INSTDIR{chr(92) + windows if windows else ""}"\n')
            for f in files:
                if os.path.dirname(f) == folder:
                    out.write(f'File "{nsis_string(os.path.join(source, f))}"\n')
    with open(uninstall, "w", encoding="utf-8") as out:
        for f in files:
            out.write(f'Delete "$INSTDIR\\{nsis_string(f.replace("/", chr(92)))}"\n')
        for folder in sorted((f for f in folders if f), key=lambda f: -f.count("/")):
            out.write(f'RMDir "$INSTDIR\\{nsis_string(folder.replace("/", chr(92)))}"\n')


def size_kb(folder, files):
    return (sum(os.path.getsize(os.path.join(folder, f)) for f in files) + 1023) // 1024


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--recipe", required=True)
    parser.add_argument("--dist", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--stage", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    with open(args.recipe, encoding="utf-8") as f:
        recipe = json.load(f)
    numbers = args.version.split(".")
    if not (1 <= len(numbers) <= 4 and all(n.isdigit() for n in numbers)):
        sys.exit(f"make-packages: the version {args.version} is not up to four numbers")

    name = f"vantile-{args.version}"
    os.makedirs(args.stage, exist_ok=True)
    program = os.path.join(args.stage, name)
    files = stage(args.dist, program, recipe["strip"])
    for needed in ("vantile.exe", "LICENSE.txt", "licenses/README.txt"):
        if needed not in files:
            sys.exit(f"make-packages: {args.dist} has no {needed}")

    # The zip: one folder, vantile-VERSION, holding the program as it runs.
    os.makedirs(args.out, exist_ok=True)
    archive = os.path.abspath(os.path.join(args.out, f"{name}-win64.zip"))
    if os.path.exists(archive):
        os.remove(archive)
    # The files in a fixed order; unpacking makes their folders.
    subprocess.run([recipe["zip"], "-q", "-X", "-9", "-D", archive, "-@"], cwd=args.stage,
                   input="\n".join(f"{name}/{f}" for f in files).encode(), check=True)

    # The installer: the same files, and the Start menu entry's launcher beside them.
    installed = os.path.join(args.stage, "installed")
    shutil.rmtree(installed, ignore_errors=True)
    shutil.copytree(program, installed)
    shutil.copy(recipe["launcher"], os.path.join(installed, "vantile-start.exe"))
    subprocess.run([recipe["strip"], "--strip-all", os.path.join(installed, "vantile-start.exe")],
                   check=True)
    installed_files = sorted(files + ["vantile-start.exe"])
    install_list = os.path.join(args.stage, "install-files.nsh")
    uninstall_list = os.path.join(args.stage, "uninstall-files.nsh")
    lists(installed_files, os.path.abspath(installed), install_list, uninstall_list)
    setup = os.path.abspath(os.path.join(args.out, f"{name}-win64-setup.exe"))
    version4 = ".".join(numbers + ["0"] * (4 - len(numbers)))
    subprocess.run([recipe["makensis"], "-V2", "-INPUTCHARSET", "UTF8",
                    f"-DVERSION={args.version}", f"-DVERSION4={version4}",
                    f"-DOUTFILE={setup}", f"-DICON={recipe['icon']}",
                    f"-DLICENCE={os.path.join(installed, 'LICENSE.txt')}",
                    f"-DSIZE_KB={size_kb(installed, installed_files)}",
                    f"-DFILES={os.path.abspath(install_list)}",
                    f"-DUNFILES={os.path.abspath(uninstall_list)}",
                    recipe["script"]], check=True)

    for path in (setup, archive):
        print(f"make-packages: {path}: {os.path.getsize(path) / 1e6:.1f} MB")


if __name__ == "__main__":
    main()
