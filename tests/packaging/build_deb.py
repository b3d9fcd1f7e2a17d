"""Builds the Debian package with CPack into a fresh folder, for the checks that read it."""

import os
import sys

import pkgcheck


def checks(args):
    out = pkgcheck.fresh(args.out)
    # CPack runs the build tool once more (its preinstall step); under `make test` it must not
    # inherit the outer make's job server, whose descriptors are closed by then.
    env = {k: v for k, v in os.environ.items() if k not in ("MAKEFLAGS", "MFLAGS", "MAKELEVEL")}
    pkgcheck.run([args.cpack, "-G", "DEB", "--config",
                  os.path.join(args.build_dir, "CPackConfig.cmake"), "-B", out],
                 timeout=240, env=env)
    deb = pkgcheck.the_deb(out)
    print(f"built {os.path.basename(deb)}")


if __name__ == "__main__":
    sys.exit(pkgcheck.main(checks, "--cpack", "--build-dir", "--out"))
