"""The icons in the source tree are what their generator draws, byte for byte, so that a
change to one is made in the generator and every size follows."""

import filecmp
import os
import sys

import pkgcheck
from pkgcheck import check


def checks(args):
    scratch = pkgcheck.fresh(args.scratch)
    icons = os.path.join(args.source_dir, "packaging/icons")
    pkgcheck.run([sys.executable, "-B", os.path.join(icons, "make-icon.py"), scratch])
    drawn = sorted(os.listdir(scratch))
    shipped = sorted(n for n in os.listdir(icons) if n.endswith((".png", ".svg")))
    check(drawn == shipped, f"the generator draws {drawn}, the tree holds {shipped}")
    _, differ, errors = filecmp.cmpfiles(scratch, icons, drawn, shallow=False)
    check(not differ and not errors, f"icons not as the generator draws them: {differ + errors}")
    print(f"PASS {len(drawn)} icons are the generator's")


if __name__ == "__main__":
    sys.exit(pkgcheck.main(checks, "--source-dir", "--scratch"))
