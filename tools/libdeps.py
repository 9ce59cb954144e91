#!/usr/bin/env python3
"""Which of our static libraries needs symbols from which (read from the built object files).

    tools/libdeps.py [BUILD_DIR] [--by-folder] [--symbols N]

Every library is the set of object files the build file (build.ninja) links into it. A
library needs another when one of its objects leaves a symbol undefined that only the other
defines. --by-folder splits a library into its source sub-folders (app/shell apart from app).
The output lists every edge with its number of symbols (and up to N example names), then the
cycles (groups of libraries that need each other, directly or around a loop).
"""
import collections
import re
import os
import subprocess
import sys

NM = os.environ.get("NM", "i686-w64-mingw32-nm")


def object_groups(build, by_folder):
    # The libraries and their objects as the build file lists them (stale objects of removed
    # libraries may still lie in the build folder).
    groups = collections.defaultdict(list)
    pattern = re.compile(r"^build (src/\S*/lib(lm_\w+)\.a): CXX_STATIC_LIBRARY_LINKER\S* (.*)$")
    with open(os.path.join(build, "build.ninja")) as f:
        for line in f:
            m = pattern.match(line)
            if not m:
                continue
            lib = m.group(2)
            for obj in m.group(3).split(" || ")[0].split():
                if not obj.endswith(".obj"):
                    continue
                name = lib
                marker = "/CMakeFiles/" + lib + ".dir/"
                rel = obj.split(marker, 1)[1] if marker in obj else os.path.basename(obj)
                if by_folder and "/" in rel:
                    name = lib + "/" + rel.rsplit("/", 1)[0]
                groups[name].append(os.path.join(build, obj))
    return groups


def symbols(objs):
    defined, undefined = set(), set()
    out = subprocess.run([NM, "-g", "--no-sort"] + objs, capture_output=True, text=True, check=True).stdout
    for line in out.splitlines():
        parts = line.split()
        if len(parts) == 2 and parts[0] == "U":
            undefined.add(parts[1])
        elif len(parts) == 3 and parts[1] not in ("U", "w", "v"):
            defined.add(parts[2])
    return defined, undefined - defined


def demangle(names):
    # The target's c++filt knows the leading underscore of i686 Windows symbols.
    tool = NM[: -len("nm")] + "c++filt" if NM.endswith("nm") else "c++filt"
    try:
        out = subprocess.run([tool], input="\n".join(names), capture_output=True, text=True, check=True).stdout
        wide = "std::__cxx11::basic_string<wchar_t, std::char_traits<wchar_t>, std::allocator<wchar_t> >"
        return dict(zip(names, (l.replace(wide, "std::wstring") for l in out.splitlines())))
    except (OSError, subprocess.CalledProcessError):
        return {n: n for n in names}


def cycles(edges, nodes):
    # Tarjan's strongly connected components; a component of more than one node is a cycle.
    index, low, stack, on, out = {}, {}, [], set(), []
    counter = [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on.add(v)
        for w in edges.get(v, ()):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            comp = []
            while True:
                w = stack.pop()
                on.discard(w)
                comp.append(w)
                if w == v:
                    break
            if len(comp) > 1:
                out.append(sorted(comp))

    for v in sorted(nodes):
        if v not in index:
            visit(v)
    return out


def main(argv):
    build, by_folder, show = "build", False, 3
    args = list(argv)
    while args:
        a = args.pop(0)
        if a == "--by-folder":
            by_folder = True
        elif a == "--symbols":
            show = int(args.pop(0))
        else:
            build = a
    groups = object_groups(build, by_folder)
    if not groups:
        print("no libraries in " + os.path.join(build, "build.ninja"), file=sys.stderr)
        return 1
    defs, undefs = {}, {}
    for g, objs in groups.items():
        defs[g], undefs[g] = symbols(objs)
    owner = collections.defaultdict(set)
    for g, d in defs.items():
        for s in d:
            owner[s].add(g)
    need = collections.defaultdict(lambda: collections.defaultdict(list))
    for g, u in undefs.items():
        for s in sorted(u):
            for o in owner.get(s, ()):
                if o != g:
                    need[g][o].append(s)
    if show:
        names = sorted({s for t in need.values() for syms in t.values() for s in syms})
        pretty = demangle(names)
    for g in sorted(groups):
        targets = need.get(g, {})
        if not targets:
            print(f"{g}: -")
            continue
        for o in sorted(targets):
            syms = targets[o]
            ex = ", ".join(pretty[s] for s in syms[:show]) if show else ""
            print(f"{g} -> {o}: {len(syms)}" + (f"  ({ex}{', ...' if len(syms) > show else ''})" if show else ""))
    edges = {g: set(t) for g, t in need.items()}
    found = cycles(edges, groups.keys())
    print("cycles: " + ("; ".join(" <-> ".join(c) for c in found) if found else "none"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
