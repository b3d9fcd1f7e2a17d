"""Debian's package checker on the package from CPack: no error and no warning. Info and
pedantic tags are printed, not failed on."""

import os
import re
import subprocess
import sys

import pkgcheck
from pkgcheck import check, run

TAG = re.compile(r"^([EWIPXCOM]): (\S+)(?: \S+)?: (\S+)(.*)$")
# Printed under root, as in CI; a notice, not a tag.
ROOT_NOTICE = "running with root privileges is not recommended!"


def lintian_tags(deb):
    """(severity, tag, detail) for every tag lintian gives the package, pedantic included."""
    argv = ["lintian", "--no-cfg", "--display-info", "--pedantic", "--tag-display-limit", "0",
            "--fail-on", "error,warning", deb]
    result = subprocess.run(argv, capture_output=True, text=True, timeout=600)
    tags, unexpected = [], []
    for line in (result.stdout + result.stderr).splitlines():
        if not line.strip() or line.strip() == ROOT_NOTICE:
            continue
        match = TAG.match(line)
        if match:
            tags.append((match[1], match[3], match[4].strip()))
        else:
            unexpected.append(line)
    # Anything else means lintian itself failed (status 1), or said something this test
    # cannot read. Status 2 is for tags of the --fail-on kinds.
    check(not unexpected and result.returncode in (0, 2),
          f"lintian ended with {result.returncode}:\n" + "\n".join(unexpected))
    failing = [t for t in tags if t[0] in "EW"]
    check((result.returncode == 2) == bool(failing),
          f"lintian's status {result.returncode} does not match its tags {tags}")
    return tags


def without_copyright(deb, scratch):
    """The same package with its copyright file taken out."""
    tree = pkgcheck.fresh(os.path.join(scratch, "tree"))
    run(["dpkg-deb", "-R", deb, tree])
    os.remove(os.path.join(tree, "usr", pkgcheck.COPYRIGHT))
    out = os.path.join(scratch, os.path.basename(deb))
    run(["dpkg-deb", "--root-owner-group", "-b", tree, out])
    return out


def checks(args):
    scratch = pkgcheck.fresh(args.scratch)
    deb = pkgcheck.the_deb(args.deb_dir)
    tags = lintian_tags(deb)
    for severity, tag, detail in tags:
        print(f"{severity}: {tag} {detail}".rstrip())
    failing = [t for t in tags if t[0] in "EW"]
    check(not failing, f"lintian reports {len(failing)} errors or warnings")
    print("PASS lintian: no error, no warning")

    # The check must see a fault when there is one.
    tags = lintian_tags(without_copyright(deb, scratch))
    check(("E", "no-copyright-file", "") in tags,
          f"lintian missed the missing copyright file: {tags}")
    print("PASS lintian reports a copy without the copyright file")


if __name__ == "__main__":
    sys.exit(pkgcheck.main(checks, "--deb-dir", "--scratch"))
