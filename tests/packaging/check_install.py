"""`cmake --install` puts the program, its desktop entry and its icons where a desktop finds
them, and nothing outside the prefix it was given."""

import os
import subprocess
import sys

import pkgcheck
from pkgcheck import check


def install(cmake, build_dir, prefix, destdir=None):
    env = dict(os.environ)
    env.pop("DESTDIR", None)
    if destdir:
        env["DESTDIR"] = destdir
    result = subprocess.run([cmake, "--install", build_dir, "--prefix", prefix],
                            env=env, capture_output=True, text=True, timeout=60)
    check(result.returncode == 0, f"cmake --install failed:\n{result.stdout}{result.stderr}")


def checks(args):
    scratch = pkgcheck.fresh(args.scratch)
    # A plain prefix, as `cmake --install build --prefix P`.
    prefix = os.path.join(scratch, "prefix")
    install(args.cmake, args.build_dir, prefix)
    pkgcheck.check_install(prefix, "")
    print("PASS install --prefix")

    # A staged install: everything lands below DESTDIR + prefix, nothing beside it.
    dest = os.path.join(scratch, "dest")
    install(args.cmake, args.build_dir, "/opt/vantile", destdir=dest)
    pkgcheck.check_install(dest, "/opt/vantile")
    print("PASS install with DESTDIR")


if __name__ == "__main__":
    sys.exit(pkgcheck.main(checks, "--cmake", "--build-dir", "--scratch"))
