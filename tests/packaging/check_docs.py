"""What the package says about itself: the Debian changelog, the copyright file and the
manual page, as unpacked from the package."""

import glob
import os
import re
import subprocess
import sys

import pkgcheck
from pkgcheck import check, run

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


def licence_text(source_dir):
    """The project's LICENSE: (its copyright line, the permission text after it)."""
    with open(os.path.join(source_dir, "LICENSE"), encoding="utf-8") as f:
        title, blank, holder, *body = f.read().rstrip("\n").split("\n")
    check(title == "MIT License" and not blank, f"LICENSE does not start with 'MIT License'")
    check(holder.startswith("Copyright (c) "), f"LICENSE's copyright line is {holder!r}")
    return holder.removeprefix("Copyright (c) "), "\n".join(body).strip()


def check_copyright(path, source_dir):
    """Debian's machine-readable form. Every file has a paragraph whose licence is stated in
    words; the project's own files are under the licence of LICENSE, word for word (the MIT
    licence, which the format calls Expat), and the package bundles no one else's code."""
    with open(path, encoding="utf-8") as f:
        header, *rest = paragraphs(f.read())
    check(header.get("Format") == COPYRIGHT_FORMAT, f"Format is {header.get('Format')!r}")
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
    holder, permission = licence_text(source_dir)
    check(files[0]["License"] == "Expat", f"Files: * is under {files[0]['License']!r}, not Expat")
    check(files[0]["Copyright"] == holder,
          f"Files: * names {files[0]['Copyright']!r}, LICENSE {holder!r}")
    stated = "\n".join("" if line == "." else line
                       for line in texts.get("Expat", "").split("\n")[1:]).strip()
    check(stated == permission, "the Expat text differs from LICENSE:\n" + stated)
    check("bundles no code" in header.get("Comment", ""),
          "the header does not say that the package bundles no code of others")
    for reference in re.findall(r"/usr/share/common-licenses/[\w.+-]+", "\n".join(texts.values())):
        check(os.path.exists(reference), f"the copyright file refers to missing {reference}")


def check_no_bundled_qt(usr):
    """What the header claims: the program uses Debian's shared Qt, no copy of its own."""
    needed = set(re.findall(r"\(NEEDED\)\s+Shared library: \[(.+?)\]",
                            run(["readelf", "-d", os.path.join(usr, "bin/vantile")])))
    wanted = {"libQt6Core.so.6", "libQt6Gui.so.6", "libQt6Widgets.so.6"}
    check(wanted <= needed, f"the program does not link {sorted(wanted - needed)} shared")


def macros(path):
    """The page's outline: its sections and how many paragraphs each has, in order."""
    outline = []
    for line in pkgcheck.read_gzip_9n(path).decode("utf-8").splitlines():
        if line.startswith(".SH"):
            outline.append([0])
        elif line.startswith((".PP", ".TP", ".IP")) and outline:
            outline[-1][0] += 1
    return [n for (n,) in outline]


def render(path, env):
    """man's text of one page file, and its complaints."""
    env = dict(env, MANWIDTH="80", MANPAGER="cat", PAGER="cat")
    env.pop("MANROFFSEQ", None)
    result = subprocess.run(["man", "--warnings", "-l", path], env=env, capture_output=True,
                            text=True, timeout=60)
    check(result.returncode == 0 and not result.stderr.strip(),
          f"man --warnings -l {path} ended with {result.returncode}:\n{result.stderr}")
    return result.stdout


def whatis(path):
    env = dict(os.environ, LC_ALL="C.UTF-8")
    return run(["lexgrog", path], env=env).strip()


def japanese_locale(scratch):
    """A ja_JP.UTF-8 locale of the test's own (LOCPATH), whatever the machine has built."""
    folder = pkgcheck.fresh(os.path.join(scratch, "locale"))
    run(["localedef", "-i", "ja_JP", "-f", "UTF-8", os.path.join(folder, "ja_JP.UTF-8")])
    return folder


def check_manuals(usr, deb, scratch):
    """An English page in man1 and the same page in Japanese in ja/man1, each shown whole to
    the readers man picks it for: the English one also in the C locale, where man writes
    ASCII and a Japanese character would be dropped."""
    english = os.path.join(usr, pkgcheck.MANUAL_PAGE)
    japanese = os.path.join(usr, pkgcheck.MANUAL_PAGE_JA)
    sections = ("NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "FILES", "ENVIRONMENT")
    text = render(english, dict(os.environ, LC_ALL="C"))
    check(text.isascii(), "the English page is not plain ASCII in the C locale")
    for word in (*sections, "draw axes", "point coordinates", ".kq", "code page 932", "Ctrl+C"):
        check(word in text, f"the English page in the C locale lacks {word!r}:\n{text}")
    text = render(english, dict(os.environ, LC_ALL="C.UTF-8"))
    check(re.search(r"“軸を書く”\s+\(draw\s+axes\)", text),
          f"the English page lacks the captions:\n{text}")
    text = render(japanese, dict(os.environ, LC_ALL="C.UTF-8"))
    for word in ("名前", "書式", "説明", "オプション", "ファイル", "環境", "「軸を書く」", ".kq",
                 "Ctrl+C"):
        check(word in text, f"the Japanese page lacks {word!r}:\n{text}")
    check(macros(english) == macros(japanese),
          f"the pages differ in outline: English {macros(english)}, "
          f"Japanese {macros(japanese)} paragraphs per section")
    summary = pkgcheck.control_field(deb, "Description").split("\n")[0]
    check(whatis(english) == f'{english}: "vantile - {summary}"',
          f"whatis line {whatis(english)!r}, expected the package summary {summary!r}")
    desktop = pkgcheck.parse_desktop(os.path.join(usr, pkgcheck.DESKTOP_FILE))
    check(whatis(japanese) == f'{japanese}: "vantile - {desktop["Comment"]}"',
          f"whatis line {whatis(japanese)!r}, expected the menu's {desktop['Comment']!r}")

    # As a reader asks for it: man finds the page in the installed tree by its name.
    manpath = os.path.join(usr, "share/man")
    env = {k: v for k, v in os.environ.items() if not k.startswith(("LC_", "LANG"))}
    env.update(MANPATH=manpath, MANWIDTH="80", MANPAGER="cat", PAGER="cat")
    shown = run(["man", "vantile"], env=dict(env, LC_ALL="C"))
    check("DESCRIPTION" in shown and "draw axes" in shown,
          f"LC_ALL=C man vantile does not show the English page:\n{shown}")
    shown = run(["man", "vantile"],
                env=dict(env, LANG="ja_JP.UTF-8", LOCPATH=japanese_locale(scratch)))
    check("説明" in shown and "「軸を書く」" in shown,
          f"LANG=ja_JP.UTF-8 man vantile does not show the Japanese page:\n{shown}")


def checks(args):
    scratch = pkgcheck.fresh(args.scratch)
    deb = pkgcheck.the_deb(args.deb_dir)
    usr = os.path.join(pkgcheck.unpack(deb, os.path.join(scratch, "root")), "usr")
    check_changelog(os.path.join(usr, pkgcheck.CHANGELOG), deb, scratch)
    print("PASS changelog.gz: gzip -9n, newest entry is this version")
    check_copyright(os.path.join(usr, pkgcheck.COPYRIGHT), args.source_dir)
    check_no_bundled_qt(usr)
    print("PASS copyright: machine-readable, the program under LICENSE's MIT licence, "
          "Debian's shared Qt")
    check_manuals(usr, deb, scratch)
    print("PASS manual pages: English in man1 (whole in the C locale), Japanese in ja/man1, "
          "one outline, whatis lines")


if __name__ == "__main__":
    sys.exit(pkgcheck.main(checks, "--deb-dir", "--scratch", "--source-dir"))
