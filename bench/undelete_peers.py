#!/usr/bin/env python3
"""The undelete scan against its peers on real volumes: one NTFS image made by mkntfs and filled
through the ntfs-3g driver, one FAT32 image made with mtools (fixtures/volumes/make_bench_volumes.py
builds them once into a cache folder and keeps them).

  undelete_peers.py --build BUILD [--ntfs-files N] [--fat-files N] [--rounds R] [--no-wine]

On each image, in one run and in turns (the order rotates every round), R times each:
  - ours:          BUILD/native/bench_undelete_list IMAGE      (the portable scanner, native)
  - fls -rd -p     (The Sleuth Kit; lists every deleted name with its path)
  - ntfsundelete --scan   (ntfs-3g's own tool; NTFS only; record number and name, no path)
Each is a separate process writing its list to a file, timed the same way (wall clock and the
child's processor time, peak resident memory); the best round of each counts.
Then the lists are compared with each other and with what the generator deleted, and every
difference is counted by kind with examples.

Why the native scan is the headline: fls and ntfsundelete are native Linux programs, so the
same scanner built natively (clang -O2, the image mapped as the program's engine maps it) runs
on equal terms. The engine DLL under Wine (BUILD/bench/bench_undelete.exe --image) adds Wine's
emulation of file mapping and memory calls, which no user on Windows pays; its figure is printed
beside, for information, unless --no-wine.

Lines for bench.sh: "NAME ratio=X target=Y peak_mb=Z" and "NAME agree=yes|no ...".
"""
import argparse
import collections
import os
import re
import shutil
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LOST = '{Lost Files}/'
ORPHANS = '$OrphanFiles/'
TARGET = 0.5


class Run:
    def __init__(self, name, wall, cpu, peak_mb, status, out):
        self.name, self.wall, self.cpu, self.peak_mb, self.status, self.out = name, wall, cpu, peak_mb, status, out


def timed(launcher, name, cmd, out, limit):
    """Runs cmd with its standard output in the file `out` through the small launcher, which
    reports wall clock, the child's processor time and its peak resident memory."""
    r = subprocess.run([launcher, out, str(limit)] + cmd, capture_output=True, text=True)
    m = re.search(r'wall=([\d.]+) cpu=([\d.]+) peak_mb=([\d.]+) status=(-?\d+)', r.stdout)
    if not m:
        return Run(name, 0.0, 0.0, 0.0, -3, out)
    return Run(name, float(m.group(1)), float(m.group(2)), float(m.group(3)), int(m.group(4)), out)


# ---- the three lists, as multisets of (kind, path) or (record, name) ----

def fls_orphan_name(short):
    """How fls names a deleted FAT entry it finds without its folder: by its short name, whose
    first letter the deletion overwrote ('_'), bytes outside ASCII shown as '^'."""
    name = '_' + short[1:] if short else short
    return ''.join(c if ord(c) < 0x80 else '^' for c in name)


def read_ours(path):
    """(record, kind, path, path as fls names it). Below the lost folder fls knows the short
    names only; elsewhere both name entries alike."""
    rows = []
    with open(path, encoding='utf-8', errors='replace', newline='\n') as f:
        for line in f:
            parts = line.rstrip('\n').split('\t')
            if len(parts) != 4:
                raise ValueError('%s: not a list line: %r' % (path, line))
            rec, kind, p, short = parts
            as_fls = p
            if p.startswith(LOST):
                p = ORPHANS + p[len(LOST):]
                # fls reads a folder found so as any other: below it, names are shown alike.
                top, _, rest = p[len(ORPHANS):].partition('/')
                as_fls = ORPHANS + fls_orphan_name(short[len(LOST):].split('/')[0]) + ('/' + rest if rest else '')
            rows.append((int(rec), kind, p, as_fls))
    return rows


FLS = re.compile(r'^(\S)/(\S) \* (\d+)(?:-\d+-\d+)?(\(realloc\))?:\t(.*)$')
UNNAMED_ORPHAN = re.compile(r'^\$OrphanFiles/OrphanFile-\d+$')


def read_fls(path):
    rows, unnamed, realloc, odd = [], 0, 0, []
    with open(path, encoding='utf-8', errors='replace', newline='\n') as f:
        for line in f:
            line = line.rstrip('\n')
            m = FLS.match(line)
            if not m:
                odd.append(line)
                continue
            if UNNAMED_ORPHAN.match(m.group(5)):
                unnamed += 1
                continue
            if m.group(4):
                realloc += 1
            kind = 'd' if m.group(2) == 'd' else 'f'
            rows.append((int(m.group(3)), kind, m.group(5)))
    return rows, unnamed, realloc, odd


# A short name as fls shows it: 1-8 characters, an optional extension of 1-3; '^' stands for a
# byte outside ASCII, the deletion mark shows as '_'.
SHORT_NAME = re.compile(r'^[A-Z0-9_^$~!#%&\'()@`{}\- ]{1,8}(\.[A-Z0-9_^$~!#%&\'()@`{}\- ]{1,3})?$')


NU = re.compile(r'^(\d+)\s+(\S{4})\s+(\d+)%\s+\S+\s+\S+\s+(\d+)\s+(.*)$')


def read_ntfsundelete(path):
    rows, unnamed = [], 0
    with open(path, encoding='utf-8', errors='replace', newline='\n') as f:
        for line in f:
            m = NU.match(line.rstrip('\n'))
            if not m:
                continue
            if m.group(5) == '<none>':
                unnamed += 1
                continue
            rows.append((int(m.group(1)), 'd' if m.group(2)[0] == 'D' else 'f', m.group(5)))
    return rows, unnamed


def read_truth(path):
    with open(path, encoding='utf-8', newline='\n') as f:
        return [tuple(l.rstrip('\n').split('\t', 1)) for l in f if l.strip()]


def diff(a, b):
    ca, cb = collections.Counter(a), collections.Counter(b)
    return sorted((ca - cb).elements()), sorted((cb - ca).elements())


def show(label, items, limit=4):
    if not items:
        return
    print('    %s: %d, e.g. %s' % (label, len(items), '; '.join(repr(x) for x in items[:limit])))


# ---- one image ----

def bench_image(kind, img, build, work, rounds, wine, limit):
    lister = os.path.join(build, 'native', 'bench_undelete_list')
    launcher = os.path.join(build, 'native', 'bench_timed_run')
    tools = [('ours', [lister, img]), ('fls', ['fls', '-rd', '-p', img])]
    if kind == 'ntfs':
        tools.append(('ntfsundelete', ['ntfsundelete', '--scan', img]))
    # The image is read once first, so that every contender finds it in the page cache.
    with open(img, 'rb') as f:
        while f.read(1 << 24):
            pass
    best = {}
    for r in range(rounds):
        order = tools[r % len(tools):] + tools[:r % len(tools)]
        for name, cmd in order:
            out = os.path.join(work, '%s.%s.out' % (kind, name))
            run = timed(launcher, name, cmd, out, limit)
            print('  round %d  %-13s %8.3f s  processor %8.3f s  peak %7.1f MB  exit %d' %
                  (r + 1, name, run.wall, run.cpu, run.peak_mb, run.status))
            sys.stdout.flush()
            if run.status != 0:
                err = open(out + '.err', errors='replace').read().strip()
                print('    %s failed: %s' % (name, err[-500:] or 'no message'))
            if name not in best or (run.status == 0 and (best[name].status != 0 or run.wall < best[name].wall)):
                best[name] = run
            if name in best and run.status == 0:
                best[name].cpu = min(best[name].cpu, run.cpu)

    ok = all(best[n].status == 0 for n, _ in tools)
    truth = read_truth(img + '.truth.tsv')
    ours = read_ours(best['ours'].out)
    fls, fls_unnamed, fls_realloc, fls_odd = read_fls(best['fls'].out)
    truth_paths = [(k.lower(), p) for k, p in truth]
    ours_paths = [(k, p) for _, k, p, _ in ours]
    ours_as_fls = [(k, q) for _, k, _, q in ours]
    fls_paths = [(k, p) for _, k, p in fls]
    print('  deleted entries: generator %d, ours %d, fls %d (+%d unnamed records listed as OrphanFile-N%s)' %
          (len(truth), len(ours), len(fls), fls_unnamed, ', %d marked realloc' % fls_realloc if fls_realloc else ''))
    if fls_odd:
        show('fls lines not understood', fls_odd)
    agree = ok
    # Entries found without their folder are compared as fls names them (short names).
    only_ours, only_fls = diff(ours_as_fls, fls_paths)
    orphans = sum(1 for _, p in ours_as_fls if p.startswith(ORPHANS))
    print('  ours vs fls (kind and path; %d of ours below the lost folder, compared by short name): '
          '%d in both, %d only ours, %d only fls' % (orphans, len(ours_as_fls) - len(only_ours), len(only_ours), len(only_fls)))
    truth_set = set(truth_paths)
    show('only ours, deleted by the generator (fls misses them)', [x for x in only_ours if x in truth_set])
    show('only ours, NOT deleted by the generator (not real entries)', [x for x in only_ours if x not in truth_set])
    # On FAT, fls also takes bytes of file data (a file's last sector, zeros after a few bytes)
    # for a deleted entry of a folder no entry leads to; such a "short name" holds characters
    # no driver writes in one (lower-case letters, punctuation a short name may not hold).
    not_entries = [x for x in only_fls if kind == 'fat32' and x[1].startswith(ORPHANS) and not SHORT_NAME.match(x[1][len(ORPHANS):])]
    only_fls = [x for x in only_fls if x not in not_entries]
    show('only fls, below $OrphanFiles', [x for x in only_fls if x[1].startswith(ORPHANS)])
    show('only fls, elsewhere', [x for x in only_fls if not x[1].startswith(ORPHANS)])
    show('only fls, below $OrphanFiles, file data read as an entry (no short name holds these characters; '
         'left out of the verdict)', not_entries)
    agree = agree and not only_ours and not only_fls
    missed_ours, extra_ours = diff(truth_paths, ours_paths)
    # What the generator deleted in a folder cluster no entry leads to is listed below the lost
    # folder: by its long name where all its parts lie in that cluster, else by its short name.
    ours_orphans = collections.Counter((k, p[len(ORPHANS):]) for k, p in ours_paths if p.startswith(ORPHANS))
    missed_by_name = collections.Counter((k, p.rsplit('/', 1)[-1]) for k, p in missed_ours)
    as_orphans = sum((missed_by_name & ours_orphans).values())
    short_only = sum((ours_orphans - missed_by_name).values())
    print('  ours vs generator: %d deleted entries not in their folder: %d of them below the lost folder by their '
          'name, %d more listed there by short name only (long name cut at a cluster edge); %d listed that were '
          'not deleted' % (len(missed_ours), as_orphans, short_only, len(extra_ours) - sum(ours_orphans.values())))
    show('not listed by ours in their folder', missed_ours)
    missed_fls, _ = diff(truth_paths, fls_paths)
    print('  fls vs generator: %d deleted entries not listed by fls' % len(missed_fls))
    if kind == 'ntfs':
        nu, nu_unnamed = read_ntfsundelete(best['ntfsundelete'].out)
        ours_names = [(rec, k, p.rsplit('/', 1)[-1]) for rec, k, p, _ in ours]
        only_o, only_n = diff(ours_names, nu)
        print('  ours vs ntfsundelete (record, kind, name): %d in both, %d only ours, %d only ntfsundelete '
              '(+%d unnamed records it lists as <none>)' % (len(ours_names) - len(only_o), len(only_o), len(only_n), nu_unnamed))
        show('only ours', only_o)
        show('only ntfsundelete', only_n)
        agree = agree and not only_o and not only_n
    names = 'ours, fls and ntfsundelete' if kind == 'ntfs' else 'ours and fls'
    print('undelete_%s agree=%s (%s on the names of the deleted entries; details above)' %
          (kind, 'yes' if agree else 'no', names))

    figures = []
    if wine:
        exe, prefix_env = wine
        out = os.path.join(work, '%s.wine.out' % kind)
        winimg = 'Z:' + img.replace('/', '\\')
        wl = 'Z:' + out.replace('/', '\\')
        r = subprocess.run(['wine', exe, '--image', winimg, wl, str(rounds)], env=prefix_env, capture_output=True,
                           text=True, timeout=limit)
        m = re.search(r'seconds=([\d.]+) cpu=([\d.]+) listed=(\d+) peak_mb=([\d.]+)', r.stdout)
        if m:
            wsec, wlisted, wpeak = float(m.group(1)), int(m.group(3)), float(m.group(4))
            print('  engine DLL under Wine (in-process, best of %d): %.3f s, %d entries, peak working set %.1f MB' %
                  (rounds, wsec, wlisted, wpeak))
            wrows = []
            with open(out, encoding='utf-8', errors='replace', newline='\n') as f:
                for line in f:
                    k, _, p = line.rstrip('\n').partition('\t')
                    wrows.append((k, ORPHANS + p[len(LOST):] if p.startswith(LOST) else p))
            a, b = diff(wrows, ours_paths)
            real = sum(1 for x in a + b if x in truth_set)
            print('  engine DLL list vs native list: %d only DLL, %d only native (%d of them deleted by the generator; '
                  'the DLL hands out names up to a NUL character, the native list shows it as "?")' % (len(a), len(b), real))
            show('only DLL', a)
            show('only native', b)
            figures.append(('wine', wsec, wpeak))
        else:
            print('  engine DLL under Wine failed: %s %s' % (r.stdout.strip()[-300:], r.stderr.strip()[-300:]))

    peers = [n for n, _ in tools if n != 'ours' and best[n].status == 0]
    if best['ours'].status != 0 or not peers:
        print('undelete_%s ratio=none target=<=%.2f (a run failed)' % (kind, TARGET))
        return
    fastest = min(peers, key=lambda n: best[n].wall)
    ours_t = best['ours'].wall
    print('  best: ours %.3f s (processor %.3f s), %s' % (ours_t, best['ours'].cpu, ', '.join(
        '%s %.3f s (processor %.3f s, peak %.1f MB)' % (n, best[n].wall, best[n].cpu, best[n].peak_mb) for n in peers)))
    print('  faster peer: %s; ratio by processor time: %.3f' % (fastest, best['ours'].cpu / max(best[fastest].cpu, 1e-6)))
    for n in sorted(peers, key=lambda n: n != fastest):
        print('undelete_%s_vs_%s ratio=%.3f target=<=%.2f peak_mb=%.1f%s' %
              (kind, n, ours_t / best[n].wall, TARGET, best['ours'].peak_mb, '' if n == fastest else ' (slower peer)'))
    for what, sec, peak in figures:
        print('undelete_%s_wine_vs_%s ratio=%.3f target=none peak_mb=%.1f (the DLL under Wine, for information)' %
              (kind, fastest, sec / best[fastest].wall, peak))


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    ap.add_argument('--build', required=True)
    ap.add_argument('--ntfs-files', type=int, default=200000)
    ap.add_argument('--fat-files', type=int, default=100000)
    ap.add_argument('--rounds', type=int, default=3)
    ap.add_argument('--limit', type=int, default=1200, help='seconds any one run may take')
    ap.add_argument('--no-wine', action='store_true')
    a = ap.parse_args()
    build = os.path.abspath(a.build)
    cache = os.path.join(build, 'bench-cache', 'volumes')
    work = os.path.join(build, 'bench-cache', 'peer-runs')
    os.makedirs(work, exist_ok=True)
    for tool in ('fls', 'ntfsundelete', 'mkntfs', 'ntfs-3g', 'mcopy'):
        if not shutil.which(tool):
            print('undelete peers: %s is missing (Debian packages sleuthkit, ntfs-3g, mtools)' % tool)
            return 1
    for tool in ('bench_undelete_list', 'bench_timed_run'):
        if not os.path.exists(os.path.join(build, 'native', tool)):
            print('undelete peers: %s/native/%s is missing (built by ./test.sh and bench.sh)' % (build, tool))
            return 1
    t0 = time.monotonic()
    r = subprocess.run([sys.executable, os.path.join(ROOT, 'fixtures', 'volumes', 'make_bench_volumes.py'), cache,
                        '--ntfs-files', str(a.ntfs_files), '--fat-files', str(a.fat_files)], capture_output=True, text=True)
    print(r.stdout.strip())
    if r.returncode != 0:
        print('building the images failed:\n' + r.stderr.strip()[-2000:])
        return 1
    print('images ready after %.1f s' % (time.monotonic() - t0))
    wine = None
    exe = os.path.join(build, 'bench', 'bench_undelete.exe')
    if not a.no_wine and shutil.which('wine') and os.path.exists(exe) and os.environ.get('WINEPREFIX'):
        wine = (exe, dict(os.environ))
    for kind, n in (('ntfs', a.ntfs_files), ('fat32', a.fat_files)):
        if n <= 0:
            continue
        img = os.path.join(cache, '%s-%d.img' % (kind, n))
        print('%s image %s: %d files, %d rounds' % (kind, img, n, a.rounds))
        sys.stdout.flush()
        bench_image(kind, img, build, work, a.rounds, wine, a.limit)
        sys.stdout.flush()
    return 0


if __name__ == '__main__':
    sys.exit(main())
