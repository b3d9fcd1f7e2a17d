#!/usr/bin/env python3
"""Writes the licences/ folder of the Windows program: the program's licence, Qt's, the
licence and copyright notice of every third-party part inside the shipped Qt binaries, and
those of the compiler's runtime, with a README.txt in Japanese and English that says which
file is under which licence and where the source of this Qt build comes from.

Which third-party parts are inside is read from the Qt build itself, not from a list kept
here: Debian's source is configured again with the flags of the cached build (its
vantile-recipe.txt), the build graph gives the objects linked into each shipped binary and
the sources they come from, the compiler gives the headers each source includes, and every
qt_attribution.json whose files are among them is taken. Nothing is compiled. The result
is kept beside the cached Qt, keyed by the recipe, the shipped binaries and this script.

  notices.py --qt-prefix DIR --dist DIR --out DIR --licence FILE --runtime DLL... --version V
"""
import argparse
import concurrent.futures
import hashlib
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
QT_SOURCE = os.path.join(ROOT, "scripts", "qt-source")
TOOLCHAIN = os.path.join(ROOT, "cmake", "mingw-w64-x86_64.cmake")
# Qt's own files offer LGPL-3.0-only among their licences; that is the one this build is
# passed on under. The LGPL is the GPL-3.0's additional permissions, so both texts go along.
QT_LICENCE = "LGPL-3.0-only"
QT_LICENCE_TEXTS = ("LGPL-3.0-only", "GPL-3.0-only")


def fail(message):
    sys.exit(f"notices: {message}")


# ----------------------------------------------------------------------------- the recipe

def read_recipe(prefix):
    """The recipe that built the cached Qt: {"text", "version", "patches", "flags",
    "toolchain"}."""
    path = os.path.join(prefix, "vantile-recipe.txt")
    if not os.path.isfile(path):
        fail(f"{path} is missing: {prefix} is not a Qt build of scripts/windows/build-qt")
    with open(path, encoding="utf-8") as f:
        text = f.read()
    recipe = {"text": text, "patches": [], "flags": [], "version": None, "toolchain": None}
    for line in text.splitlines():
        word, _, rest = line.partition(" ")
        if word == "qt6-base":
            recipe["version"] = rest
        elif word == "patch":
            recipe["patches"].append(rest)
        elif word == "flag":
            recipe["flags"].append(rest)
        elif word == "toolchain":
            recipe["toolchain"] = rest
    if not recipe["version"] or not recipe["flags"]:
        fail(f"{path} names no source version or no flags")
    return recipe


def shipped_qt_binaries(dist, prefix):
    """The Qt binaries among the program's files, as paths of Qt's build tree: bin/X.dll for
    the libraries, plugins/KIND/X.dll for the plugins."""
    found = []
    for folder, _, names in os.walk(dist):
        for name in names:
            if not name.lower().endswith(".dll"):
                continue
            rel = os.path.relpath(os.path.join(folder, name), dist).replace(os.sep, "/")
            for candidate in (f"bin/{rel}", f"plugins/{rel}"):
                if os.path.isfile(os.path.join(prefix, candidate)):
                    found.append(candidate)
    return sorted(found)


# ----------------------------------------------------------------------------- the build graph

def unescape_ninja(text):
    """The words of a ninja build line, with its escapes resolved ($ space, $:, $$)."""
    words, word, i = [], "", 0
    while i < len(text):
        c = text[i]
        if c == "$" and i + 1 < len(text):
            word += text[i + 1]
            i += 2
            continue
        if c in " :":
            if word:
                words.append(word)
                word = ""
            if c == ":":
                words.append(":")
        else:
            word += c
        i += 1
    if word:
        words.append(word)
    return words


def ninja_statements(path, build):
    """{output: statement} of a build.ninja, every path absolute; a statement has "rule",
    "inputs" (explicit and implicit) and "vars"."""
    with open(path, encoding="utf-8") as f:
        text = re.sub(r"\$\n\s*", "", f.read())
    absolute = lambda p: os.path.normpath(os.path.join(build, p.replace("${cmake_ninja_workdir}", "")))
    producers, current = {}, None
    for line in text.split("\n"):
        if line.startswith("build "):
            words = unescape_ninja(line[len("build "):])
            colon = words.index(":")
            outputs = [w for w in words[:colon] if w != "|"]
            inputs, order_only = [], False
            for w in words[colon + 2:]:
                if w == "||":
                    order_only = True
                elif w != "|" and not order_only:
                    inputs.append(absolute(w))
            current = {"rule": words[colon + 1], "inputs": inputs, "vars": {}}
            for output in outputs:
                producers[absolute(output)] = current
        elif line.startswith("  ") and current is not None and "=" in line:
            name, _, value = line.strip().partition("=")
            current["vars"][name.strip()] = value.strip()
        elif not line.startswith(" "):
            current = None
    return producers, absolute


def linked_objects(target, producers, absolute):
    """The objects and resources linked into one binary, through the static libraries it
    links (Qt's bundled third-party code is built as such); the import libraries of the
    other DLLs are not followed, as those DLLs are counted on their own."""
    statement = producers.get(absolute(target))
    if statement is None or "LINKER" not in statement["rule"]:
        fail(f"the build graph does not link {target}")
    items = list(statement["inputs"])
    for word in statement["vars"].get("LINK_LIBRARIES", "").split():
        if word.endswith(".a") and "STATIC_LIBRARY" in producers.get(absolute(word), {}).get("rule", ""):
            items.append(absolute(word))
    objects = []
    for item in items:
        producer = producers.get(item)
        if producer and "STATIC_LIBRARY" in producer["rule"]:
            objects += linked_objects(item, producers, absolute)
        elif producer and "LINKER" in producer["rule"]:
            continue
        else:
            objects.append(item)
    return objects


def inputs_of(item, producers, seen, sources):
    """Every file an item is made from, followed through generated files (moc, rcc and
    resource lists) to the files that exist before the build."""
    if item in seen:
        return
    seen.add(item)
    producer = producers.get(item)
    if producer is None:
        sources.add(item)
        return
    for source in producer["inputs"]:
        inputs_of(source, producers, seen, sources)


def compile_commands(path, absolute):
    """{object: (folder, argv)} of compile_commands.json."""
    with open(path, encoding="utf-8") as f:
        entries = json.load(f)
    commands = {}
    for entry in entries:
        argv = shlex.split(entry["command"])
        if "-o" in argv:
            commands[absolute(argv[argv.index("-o") + 1])] = (entry["directory"], argv)
    return commands


def included_files(command):
    """The headers one compile reads, as the compiler lists them (-M); generated ones that
    do not exist before the build are taken as they are named (-MG)."""
    folder, argv = command
    at = argv.index("-o")
    argv = [a for a in argv[:at] + argv[at + 2:] if a != "-c"] + ["-E", "-M", "-MG"]
    result = subprocess.run(argv, cwd=folder, capture_output=True, text=True)
    if result.returncode != 0:
        return None
    listed = result.stdout.replace("\\\n", " ").split(":", 1)[1].split()
    return [os.path.normpath(os.path.join(folder, f)) for f in listed]


def used_files(source, build, shipped, jobs):
    """{binary: sorted source files it is made of}, the files of the source tree only: the
    compiler's and the system's headers have notices of their own (runtime/)."""
    producers, absolute = ninja_statements(os.path.join(build, "build.ninja"), build)
    commands = compile_commands(os.path.join(build, "compile_commands.json"), absolute)
    per_binary = {}
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        for binary in shipped:
            objects = linked_objects(binary, producers, absolute)
            sources, seen = set(), set()
            for obj in objects:
                inputs_of(obj, producers, seen, sources)
            compiles = [commands[o] for o in objects if o in commands]
            for headers in pool.map(included_files, compiles):
                # A generated source (moc, rcc) cannot be read before the build; its
                # own inputs were followed above.
                if headers is not None:
                    sources.update(headers)
            inside = os.path.realpath(source) + os.sep
            per_binary[binary] = sorted({os.path.realpath(s) for s in sources
                                         if os.path.realpath(s).startswith(inside)})
    return per_binary


# ----------------------------------------------------------------------------- attributions

def attribution_entries(source):
    """(folder of the file, entry) of every qt_attribution.json in the source tree. The
    files are Qt's own loose JSON: raw newlines in strings, and a key given twice (the
    last counts)."""
    found = []
    for folder, dirs, names in os.walk(source):
        dirs.sort()
        if "qt_attribution.json" in names:
            with open(os.path.join(folder, "qt_attribution.json"), encoding="utf-8") as f:
                data = json.loads(f.read(), strict=False)
            for entry in data if isinstance(data, list) else [data]:
                found.append((folder, entry))
    return found


def entry_targets(folder, entry):
    """The files and folders an attribution speaks for: its Path, its Files, or else its
    whole folder."""
    if "Path" in entry:
        return [os.path.normpath(os.path.join(folder, entry["Path"]))]
    if "Files" in entry:
        return [os.path.normpath(os.path.join(folder, f))
                for f in re.split(r"[\s,]+", entry["Files"]) if f]
    return [folder]


def generated_from(source, files):
    """Tools of util/ whose output is among the files: such a file says "generated by
    TOOL" at its top, and the tool's folder may hold the attribution of its input data."""
    tools = set()
    for path in files:
        try:
            with open(path, encoding="utf-8", errors="replace") as f:
                head = f.read(2000)
        except OSError:
            continue
        for tool in re.findall(r"generated by (\w+)", head, re.I):
            if os.path.isfile(os.path.join(source, "util", tool, "qt_attribution.json")):
                tools.add(os.path.join(source, "util", tool))
    return tools


def components(source, per_binary):
    """The attributions whose files are in the shipped binaries, each with the binaries."""
    used, tools = {}, {}
    for binary, files in per_binary.items():
        for path in files:
            used.setdefault(path, set()).add(binary)
        for tool in generated_from(source, files):
            tools.setdefault(tool, set()).add(binary)
    result = []
    for folder, entry in attribution_entries(source):
        binaries = set(tools.get(folder, ()))
        for target in entry_targets(folder, entry):
            for path, where in used.items():
                if path == target or path.startswith(target + os.sep):
                    binaries |= where
        if binaries:
            result.append((folder, entry, sorted(binaries)))
    return result


def licence_files(folder, entry):
    names = list(entry.get("LicenseFiles") or ([entry["LicenseFile"]] if "LicenseFile" in entry else []))
    if "CopyrightFile" in entry:
        names.append(entry["CopyrightFile"])
    return [os.path.normpath(os.path.join(folder, n)) for n in names]


def qt_licence_expressions(source, per_binary):
    """The SPDX expressions that Qt's own files among the shipped ones carry."""
    expressions = set()
    for files in per_binary.values():
        for path in files:
            try:
                with open(path, encoding="utf-8", errors="replace") as f:
                    head = f.read(3000)
            except OSError:
                continue
            for found in re.findall(r"SPDX-License-Identifier:\s*(.+)", head):
                expressions.add(found.strip().rstrip("*/ ").strip())
    return sorted(expressions)


def licences_chosen(source, expressions):
    """The licence texts the Qt files are passed on under: LGPL-3.0-only where a file offers
    it, else every licence its expression names; each must be in Qt's LICENSES/."""
    chosen = set(QT_LICENCE_TEXTS)
    for expression in expressions:
        alternatives = [a.strip() for a in re.split(r"\bOR\b", expression)]
        if QT_LICENCE in alternatives:
            continue
        for name in re.split(r"\bAND\b|\bWITH\b|[()]", alternatives[0]):
            if name.strip():
                chosen.add(name.strip())
    for name in chosen:
        if not os.path.isfile(os.path.join(source, "LICENSES", f"{name}.txt")):
            fail(f"Qt's LICENSES/ has no text of {name}")
    return sorted(chosen)


# ----------------------------------------------------------------------------- the cache

def derive(recipe, shipped, prefix, jobs):
    """Configures Qt's source with the recipe's flags in a scratch folder and writes what
    the shipped binaries hold into a folder of the cache, which it returns."""
    key = hashlib.sha256()
    for part in (recipe["text"], "\n".join(shipped)):
        key.update(part.encode() + b"\0")
    with open(os.path.abspath(__file__), "rb") as f:
        key.update(f.read())
    cache_root = os.path.dirname(os.path.abspath(prefix))
    cached = os.path.join(cache_root, f"{os.path.basename(prefix)}-notices-{key.hexdigest()[:12]}")
    if os.path.isfile(os.path.join(cached, "components.json")):
        return cached

    version = subprocess.run([QT_SOURCE, "--version"], capture_output=True, text=True,
                             check=True).stdout.strip()
    if version != recipe["version"]:
        fail(f"the cached Qt was built from qt6-base {recipe['version']}, the host's is {version}")
    with open(TOOLCHAIN, "rb") as f:
        if hashlib.sha256(f.read()).hexdigest() != recipe["toolchain"]:
            fail(f"{TOOLCHAIN} is not the toolchain file the cached Qt was built with")
    work = tempfile.mkdtemp(prefix=".notices-", dir=cache_root)
    try:
        print(f"notices: reading which third-party code the Qt build holds (once, {jobs} jobs)",
              file=sys.stderr, flush=True)
        source, build = os.path.join(work, "src"), os.path.join(work, "build")
        log = os.path.join(work, "log")
        with open(log, "wb") as out:
            steps = [[QT_SOURCE, "--unpack", source],
                     ["cmake", "-S", source, "-B", build, f"-DCMAKE_TOOLCHAIN_FILE={TOOLCHAIN}",
                      f"-DCMAKE_INSTALL_PREFIX={work}/unused", "-DCMAKE_EXPORT_COMPILE_COMMANDS=ON",
                      *recipe["flags"]]]
            for argv in steps:
                if subprocess.run(argv, stdout=out, stderr=subprocess.STDOUT).returncode != 0:
                    with open(log, encoding="utf-8", errors="replace") as f:
                        fail(f"{' '.join(argv[:2])} failed:\n{f.read()[-3000:]}")
        per_binary = used_files(source, build, shipped, jobs)
        found = components(source, per_binary)
        result = os.path.join(work, "result")
        os.makedirs(os.path.join(result, "qt"))
        listed = []
        for folder, entry, binaries in found:
            texts = []
            for path in licence_files(folder, entry):
                if not os.path.isfile(path):
                    fail(f"{entry['Id']}: its licence file {path} is missing")
                with open(path, "rb") as f:
                    texts.append((os.path.relpath(path, source), f.read()))
            listed.append({
                "id": entry["Id"], "name": entry["Name"], "version": entry.get("Version", ""),
                "homepage": entry.get("Homepage", ""), "licence": entry["License"],
                "licence_id": entry.get("LicenseId", ""), "copyright": entry.get("Copyright", ""),
                "attribution": os.path.relpath(os.path.join(folder, "qt_attribution.json"), source),
                "licence_files": [name for name, _ in texts],
                "binaries": [b.rsplit("/", 1)[-1] for b in binaries],
                "file": f"qt/{entry['Id']}.txt"})
            write_component(os.path.join(result, listed[-1]["file"]), listed[-1], texts)
        expressions = qt_licence_expressions(source, per_binary)
        chosen = licences_chosen(source, expressions)
        for name in chosen:
            shutil.copy(os.path.join(source, "LICENSES", f"{name}.txt"), result)
        with open(os.path.join(result, "components.json"), "w", encoding="utf-8") as f:
            json.dump({"components": listed, "qt_expressions": expressions,
                       "qt_licences": chosen, "shipped": shipped}, f, ensure_ascii=False, indent=1)
        # One rename makes it appear whole; another run may have finished first.
        try:
            os.rename(result, cached)
        except OSError:
            if not os.path.isfile(os.path.join(cached, "components.json")):
                raise
        return cached
    finally:
        shutil.rmtree(work, ignore_errors=True)


def write_component(path, component, texts):
    """One part's notice: what it is, where it is, its copyright, then its licence files
    word for word."""
    lines = [f"{component['name']} ({component['id']})"]
    for label, key in (("Version", "version"), ("Homepage", "homepage")):
        if component[key]:
            lines.append(f"{label}: {component[key]}")
    licence = component["licence"]
    if component["licence_id"]:
        licence += f" ({component['licence_id']})"
    lines += [f"Licence: {licence}", f"In: {', '.join(component['binaries'])}",
              f"From Qt's source: {component['attribution']}", "", "Copyright:",
              component["copyright"].strip(), ""]
    data = "\n".join(lines).encode("utf-8")
    for name, text in texts:
        data += f"\n---------- {name} ----------\n\n".encode("utf-8") + text
        if not text.endswith(b"\n"):
            data += b"\n"
    with open(path, "wb") as f:
        f.write(data)


# ----------------------------------------------------------------------------- the runtime

def debian_package(path):
    """(binary package, source package, source version) that installed a file."""
    result = subprocess.run(["dpkg", "-S", os.path.realpath(path)], capture_output=True, text=True)
    if result.returncode != 0:
        result = subprocess.run(["dpkg", "-S", path], capture_output=True, text=True)
    if result.returncode != 0:
        fail(f"no Debian package holds {path}")
    package = result.stdout.split(":", 1)[0].strip()
    fields = subprocess.run(["dpkg-query", "-W", "-f=${source:Package}\t${source:Version}", package],
                            capture_output=True, text=True, check=True).stdout.split("\t")
    return package, fields[0], fields[1]


def runtime_exception(gcc_copyright):
    """The GCC Runtime Library Exception, as Debian's copyright of GCC holds it."""
    with open(gcc_copyright, encoding="utf-8") as f:
        text = f.read()
    start = text.find("GCC RUNTIME LIBRARY EXCEPTION")
    end = text.find("requirements of the license of GCC.", start)
    if start < 0 or end < 0 or "Version 3.1" not in text[start:end]:
        fail(f"{gcc_copyright} holds no GCC Runtime Library Exception 3.1")
    return text[start:end + len("requirements of the license of GCC.")] + "\n"


def runtime_notices(dlls, out):
    """runtime/: Debian's copyright file of each package that the runtime DLLs come from,
    and the exception that lets GCC's runtime go with any program. Returns
    {dll: (package, source, version, file)}."""
    folder = os.path.join(out, "runtime")
    os.makedirs(folder, exist_ok=True)
    found, exception = {}, None
    for dll in dlls:
        package, source, version = debian_package(dll)
        copyright_file = f"/usr/share/doc/{package}/copyright"
        if not os.path.isfile(copyright_file):
            fail(f"{copyright_file} is missing")
        name = f"runtime/{source}-copyright.txt"
        shutil.copy(copyright_file, os.path.join(out, name))
        if source.startswith("gcc"):
            exception = runtime_exception(copyright_file)
        found[os.path.basename(dll)] = (package, source, version, name)
    if exception is None:
        fail("none of the runtime DLLs comes from GCC")
    with open(os.path.join(folder, "GCC-RUNTIME-LIBRARY-EXCEPTION-3.1.txt"), "w", encoding="utf-8") as f:
        f.write(exception)
    return found


# ----------------------------------------------------------------------------- README.txt

def wrap(words, indent, width=78):
    """Words joined by ", " into lines of at most width characters, each indented."""
    lines, line = [], ""
    for word in words:
        candidate = f"{line}, {word}" if line else word
        if line and len(indent) + len(candidate) > width:
            lines.append(indent + line + ",")
            line = word
        else:
            line = candidate
    return "\n".join(lines + [indent + line])


def readme(args, recipe, data, runtime):
    """The folder's README.txt: Japanese, then English."""
    back = lambda path: path.replace("/", "\\")
    qt_version = recipe["version"].split("+")[0].split("-")[0]
    qt_dlls = wrap([back(s.split("/", 1)[1]) for s in data["shipped"]], "  ")
    parts = "\n".join(f"    {c['name']}: {c['licence_id'] or c['licence']}, {back(c['file'])}"
                      for c in data["components"])
    gcc = sorted((dll, r) for dll, r in runtime.items() if r[1].startswith("gcc"))
    other = sorted((dll, r) for dll, r in runtime.items() if not r[1].startswith("gcc"))
    packages = lambda found: ", ".join(sorted({f"{r[0]} {r[2]}" for _, r in found}))
    sources = lambda found: ", ".join(sorted({f"{r[1]} {r[2]}" for _, r in found}))
    files = lambda found: ", ".join(sorted({back(r[3]) for _, r in found}))
    names = lambda found: ", ".join(dll for dll, _ in found)
    source_file = f"vantile-{args.version}-win64-source.tar.xz"
    patches = wrap(recipe["patches"], "  ")
    flags = "\n".join(f"  {flag}" for flag in recipe["flags"])
    compiler = recipe.get("compiler", "")
    return f"""Vantile {args.version} (Windows) のライセンスと著作権表示
Licences and notices of Vantile {args.version} for Windows

==== 日本語 ====

このフォルダーには、Vantile とともに配布しているファイルのライセンスと著作権表示があります。

vantile.exe, vantile-start.exe (Vantile)
  MIT ライセンス: LICENSE.txt
  vantile.exe の code page 932 の表は ICU の windows-31j のデータから作ったもので、
  その著作権表示とライセンス (MIT と同じ条件) は cp932-table-notice.txt にあります。

Qt {qt_version}:
{qt_dlls}
  LGPL-3.0-only: LGPL-3.0-only.txt と、その土台の GPL-3.0-only.txt
  Qt に含まれるほかのソフトウェア (名前: ライセンス, ファイル):
{parts}

{names(gcc)} (GCC のランタイム)
  GPL-3.0-or-later と GCC Runtime Library Exception 3.1:
  GPL-3.0-only.txt, runtime\\GCC-RUNTIME-LIBRARY-EXCEPTION-3.1.txt,
  {files(gcc)} (Debian の著作権ファイル)

{names(other)} と、各プログラムに入っている mingw-w64 の起動コード
  {files(other)} (Debian の著作権ファイル。主に ZPL-2.1)

Qt のソース
  この Qt は、Debian 12 の qt6-base ソースパッケージ {recipe['version']} に
  Debian のセキュリティ修正
{patches}
  を当て、下の configure のオプションで、mingw-w64 のコンパイラー
  (x86_64-w64-mingw32-g++-posix {compiler}) でビルドしたものです。
  ソース一式 (Debian のソースパッケージのファイルと、ビルドに使ったスクリプトと
  オプション) は {source_file} で、
  このパッケージといっしょに配布しています。Vantile のソースから
  `make windows-source` で作れます。作り直すには、そのファイルを展開し、
  中の README.txt の手順に従います (Debian 12 で scripts/windows/build-qt を実行します)。
  ランタイムの DLL は Debian 12 のパッケージ {packages(gcc + other)} のものです。
  そのソースは Debian のアーカイブにあるソースパッケージ {sources(gcc + other)} です。

==== English ====

This folder holds the licences and notices of the files distributed with Vantile.

vantile.exe, vantile-start.exe (Vantile)
  the MIT licence: LICENSE.txt
  The code page 932 table inside vantile.exe is generated from ICU's windows-31j
  data; its copyright notice and licence (the MIT terms) are in cp932-table-notice.txt.

Qt {qt_version}:
{qt_dlls}
  LGPL-3.0-only: LGPL-3.0-only.txt, with GPL-3.0-only.txt that it builds on
  Third-party parts inside Qt (name: licence, file):
{parts}

{names(gcc)} (GCC's runtime)
  GPL-3.0-or-later with the GCC Runtime Library Exception 3.1:
  GPL-3.0-only.txt, runtime\\GCC-RUNTIME-LIBRARY-EXCEPTION-3.1.txt,
  {files(gcc)} (Debian's copyright file)

{names(other)}, and mingw-w64's start-up code inside every program
  {files(other)} (Debian's copyright file; mostly ZPL-2.1)

The source of Qt
  This Qt is Debian 12's qt6-base source package {recipe['version']} with Debian's
  security fixes
{patches}
  configured with the flags below and built with mingw-w64's compiler
  (x86_64-w64-mingw32-g++-posix {compiler}).
  Its complete source (the files of Debian's source package, and the script and
  flags that built it) is {source_file},
  distributed together with this package; `make windows-source` makes it from
  Vantile's source. To rebuild it, unpack that file and follow the README.txt in it
  (it runs scripts/windows/build-qt on Debian 12).
  The runtime DLLs come from Debian 12's packages {packages(gcc + other)};
  their source is Debian's source packages {sources(gcc + other)}.

==== configure ====

{flags}
"""


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--qt-prefix", required=True)
    parser.add_argument("--dist", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--licence", required=True)
    parser.add_argument("--table-notice", required=True)
    parser.add_argument("--runtime", nargs="+", required=True)
    parser.add_argument("--version", required=True)
    args = parser.parse_args()
    jobs = int(os.environ.get("JOBS") or os.cpu_count() or 2)

    recipe = read_recipe(args.qt_prefix)
    for line in recipe["text"].splitlines():
        if line.startswith("compiler "):
            recipe["compiler"] = line.split(" ", 1)[1]
    shipped = shipped_qt_binaries(args.dist, args.qt_prefix)
    if not shipped:
        fail(f"{args.dist} holds no Qt binary")
    cached = derive(recipe, shipped, args.qt_prefix, jobs)
    with open(os.path.join(cached, "components.json"), encoding="utf-8") as f:
        data = json.load(f)

    shutil.rmtree(args.out, ignore_errors=True)
    shutil.copytree(cached, args.out, ignore=shutil.ignore_patterns("components.json"))
    shutil.copy(args.licence, os.path.join(args.out, "LICENSE.txt"))
    shutil.copy(args.table_notice, os.path.join(args.out, "cp932-table-notice.txt"))
    runtime = runtime_notices(args.runtime, args.out)
    text = readme(args, recipe, data, runtime)
    # With a byte order mark and CR LF, so that every Notepad of Windows 10 reads it.
    with open(os.path.join(args.out, "README.txt"), "wb") as f:
        f.write(b"\xef\xbb\xbf" + text.replace("\n", "\r\n").encode("utf-8"))
    print(f"notices: {len(data['components'])} third-party parts of Qt in {args.out}")


if __name__ == "__main__":
    main()
