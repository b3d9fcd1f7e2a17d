"""What the package says about itself: the Debian changelog, the copyright file and the
manual page, as unpacked from the package."""

import glob
import os
import re
import subprocess
import sys

import pkgcheck
from pkgcheck import check, run

NO_LICENCE = "The project has not chosen a licence."
COPYRIGHT_FORMAT = "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"


def check_changelog(path, deb, scratch):
    """A Debian changelog whose newest entry is this package's version and maintainer."""
    plain = os.path.join(scratch, "changelog")
    with open(plain, "wb") as f:
        f.write(pkgcheck.read_gzip_9n(path))
    parsed = lambda name: run(["dpkg-parsechangelog", "-l", plain, "-S", name]).strip()
    for field, control in (("Source", "Package"), ("Version", "Version"),
                           ("Maintainer", "Maintainer")):
        check(parsed(field) == pkgcheck.control_field(deb, control),
              f"changelog {field} {parsed(field)!r}, package {control} "
              f"{pkgcheck.control_field(deb, control)!r}")
    check(parsed("Changes").count("*") >= 1, "the changelog entry lists no change")


def paragraphs(text):
    """deb822 paragraphs as dicts; a field's continuation lines are kept, one space removed."""
    result = []
    for block in re.split(r"\n\s*\n", text.strip()):
        fields, name = {}, None
        for line in block.split("\n"):
            if line.startswith((" ", "\t")):
                check(name, f"continuation line before any field: {line!r}")
                fields[name] += "\n" + line[1:]
            else:
                name, sep, value = line.partition(":")
                check(sep and name and " " not in name, f"not a field: {line!r}")
                check(name not in fields, f"{name} given twice in one paragraph")
                fields[name] = value.strip()
        result.append(fields)
    return result


def check_copyright(path, source_dir):
    """Debian's machine-readable form. Every file has a paragraph whose licence is stated in
    words; the project's own files say that no licence has been chosen."""
    with open(path, encoding="utf-8") as f:
        header, *rest = paragraphs(f.read())
    check(header.get("Format") == COPYRIGHT_FORMAT, f"Format is {header.get('Format')!r}")
    check(NO_LICENCE in header.get("Comment", ""), "the header does not say there is no licence")
    files = [p for p in rest if "Files" in p]
    check(files and files[0]["Files"] == "*", "the first Files paragraph is not Files: *")
    texts = {p["License"].split("\n")[0]: p["License"] for p in rest if "Files" not in p}
    for p in files:
        check(p.get("Copyright"), f"Files: {p['Files']} without Copyright")
        name, _, text = p.get("License", "").partition("\n")
        check(name, f"Files: {p['Files']} without License")
        check(text.strip() or name in texts, f"licence {name!r} has no text")
        for pattern in p["Files"].split():
            check(glob.glob(os.path.join(source_dir, pattern)),
                  f"Files: {pattern} matches nothing in the source tree")
    check(NO_LICENCE in files[0]["License"], "Files: * does not say there is no licence")
    for reference in re.findall(r"/usr/share/common-licenses/[\w.+-]+", "\n".join(texts.values())):
        check(os.path.exists(reference), f"the copyright file refers to missing {reference}")


def check_manual(path, deb):
    """Renders without a warning at 80 columns, and its whatis line is the package summary."""
    pkgcheck.read_gzip_9n(path)
    # The page is Japanese: it is read in a UTF-8 locale (C.UTF-8 is always there).
    env = dict(os.environ, LC_ALL="C.UTF-8", MANWIDTH="80", MANPAGER="cat", PAGER="cat")
    env.pop("MANROFFSEQ", None)
    result = subprocess.run(["man", "--warnings", "-l", path], env=env, capture_output=True,
                            text=True, timeout=60)
    check(result.returncode == 0 and not result.stderr.strip(),
          f"man --warnings -l ended with {result.returncode}:\n{result.stderr}")
    check("名前" in result.stdout and ".kq" in result.stdout,
          f"the page did not render as expected:\n{result.stdout}")
    summary = pkgcheck.control_field(deb, "Description").split("\n")[0]
    whatis = run(["lexgrog", path], env=env).strip()
    check(whatis == f'{path}: "vantile - {summary}"',
          f"whatis line {whatis!r}, expected the package summary {summary!r}")


def checks(args):
    scratch = pkgcheck.fresh(args.scratch)
    deb = pkgcheck.the_deb(args.deb_dir)
    usr = os.path.join(pkgcheck.unpack(deb, os.path.join(scratch, "root")), "usr")
    check_changelog(os.path.join(usr, pkgcheck.CHANGELOG), deb, scratch)
    print("PASS changelog.gz: gzip -9n, newest entry is this version")
    check_copyright(os.path.join(usr, pkgcheck.COPYRIGHT), args.source_dir)
    print("PASS copyright: machine-readable, no licence chosen")
    check_manual(os.path.join(usr, pkgcheck.MANUAL_PAGE), deb)
    print("PASS vantile.1.gz: gzip -9n, no warning from man, whatis is the summary")


if __name__ == "__main__":
    sys.exit(pkgcheck.main(checks, "--deb-dir", "--scratch", "--source-dir"))
