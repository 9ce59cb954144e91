#!/usr/bin/env python3
"""Builds the small FAT and NTFS disk images the undelete tests scan, with known content.

  make_undelete_images.py OUTDIR

Each image IMG gets IMG.expected.tsv beside it: one line per deleted file (and per named stream
as "path:stream") with the size, the SHA-256 of the original content and what its condition must
be: "good" (restores byte-identical), "damaged" (some clusters were reused) or "any".
FAT images are made with mtools (no mount needed); the NTFS image with mkntfs and the real
ntfs-3g driver (copy, sync, delete, unmount). When the NTFS mount is not possible here, the file
ntfs.img.skip says why, and the NTFS tests report that reason.
The content is deterministic; the script does nothing when OUTDIR already holds the images of
this version of the script.
"""
import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile


def content(name, size):
    """Deterministic bytes for a file: a SHA-256 chain seeded by its name."""
    out = bytearray()
    block = hashlib.sha256(name.encode('utf-8')).digest()
    while len(out) < size:
        block = hashlib.sha256(block).digest()
        out += block
    return bytes(out[:size])


class Expect:
    def __init__(self):
        self.rows = []

    def add(self, path, data, expect):
        self.rows.append((path, len(data), hashlib.sha256(data).hexdigest(), expect))

    def write(self, path):
        with open(path, 'w', encoding='utf-8') as f:
            for row in self.rows:
                f.write('%s\t%d\t%s\t%s\n' % row)


def run(*args, **kw):
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, **kw)


# ---------------------------------------------------------------------------------------------
# FAT with mtools

def fat_deleted_path(path, folders_deleted=False):
    """The name a deleted entry keeps: a plain 8.3 name has no long-name entries, and its first
    letter is overwritten by the deletion mark (shown as '_')."""
    parts = []
    comps = path.split('/')
    for i, comp in enumerate(comps):
        if i < len(comps) - 1 and not folders_deleted:
            parts.append(comp)
            continue
        base, dot, ext = comp.partition('.')
        plain = (re.fullmatch(r'[A-Za-z0-9_$]{1,8}', base) and (not dot or re.fullmatch(r'[A-Za-z0-9_$]{1,3}', ext))
                 and (base.islower() or base.isupper()) and (not ext or ext.islower() or ext.isupper()))
        parts.append('_' + comp[1:] if plain else comp)
    return '/'.join(parts)


def make_fat(out, name, fat_bits, size_kb, cluster_sectors, work):
    img = os.path.join(out, name)
    if os.path.exists(img):
        os.remove(img)
    env = dict(os.environ, MTOOLS_SKIP_CHECK='1', LC_ALL='C.UTF-8', MTOOLS_NO_VFAT='')
    run('mkfs.vfat', '-C', '-F', str(fat_bits), '-s', str(cluster_sectors), '-n', 'LMTEST', img, str(size_kb), env=env)
    exp = Expect()
    local = os.path.join(work, name + '.files')
    os.makedirs(local, exist_ok=True)

    def lowest_free_first():
        # FAT32 keeps a hint where the last allocation ended (FSInfo); pointing it back to the
        # start makes mtools take the lowest free clusters, as on FAT12/16.
        if fat_bits != 32:
            return
        with open(img, 'r+b') as f:
            boot = f.read(512)
            fsinfo = int.from_bytes(boot[48:50], 'little')
            f.seek(fsinfo * 512 + 492)
            f.write((2).to_bytes(4, 'little'))

    def put(path, data):
        lowest_free_first()
        src = os.path.join(local, 'f')
        with open(src, 'wb') as f:
            f.write(data)
        run('mcopy', '-i', img, '-o', src, '::/' + path, env=env)

    def mkdir(path):
        run('mmd', '-i', img, '::/' + path, env=env)

    def delete(path):
        run('mdel', '-i', img, '::/' + path, env=env)

    cs = 512 * cluster_sectors
    files = {
        'intact.txt': content(name + 'intact', 3000),
        'Langer Dateiname mit Umlauten äöüß und Leerzeichen.txt': content(name + 'long', 1500),
        '日本語のファイル名.txt': content(name + 'cjk', 700),
        'zero.txt': b'',
        'SHORT.TXT': content(name + 'short', 100),
        'Thumbs.db': content(name + 'thumbs', 900),
    }
    for p, d in files.items():
        put(p, d)
    # Nested folders that are deleted as a whole.
    mkdir('proj')
    mkdir('proj/sub1')
    mkdir('proj/sub1/sub2')
    nested = {
        'proj/readme.md': content(name + 'readme', 1200),
        'proj/sub1/code.c': content(name + 'code', 2500),
        'proj/sub1/sub2/deep data.bin': content(name + 'deep', 4000),
    }
    for p, d in nested.items():
        put(p, d)
    # Files below this folder are never listed by the program (the folder itself stays live).
    mkdir('System Volume Information')
    put('System Volume Information/old.dat', content(name + 'svi', 600))
    # Recycle-bin folder of older systems.
    mkdir('RECYCLED')
    put('RECYCLED/DC1.TXT', content(name + 'dc1', 800))
    # Every later write goes to folders of its own, so that no new entry takes the slot of a
    # deleted one whose name the tests look for.
    for d in ('work', 'frag', 'live'):
        mkdir(d)
    # Fragmentation: a hole between two live files, filled by a larger file that continues
    # after the second one. The deleted file is then rebuilt wrongly by the contiguous rule.
    put('work/keep1.bin', content(name + 'keep1', 2 * cs))
    put('work/gap.bin', content(name + 'gap', 2 * cs))
    put('work/keep2.bin', content(name + 'keep2', 2 * cs))
    # A file whose clusters are partly taken over after its deletion.
    put('work/overwritten.bin', content(name + 'over', 10 * cs))

    # mtools takes the lowest free clusters, so the order below decides what lands where:
    # newer.bin takes the first three clusters of overwritten.bin; fragmented.bin then fills the
    # hole of gap.bin and goes on behind keep2.bin.
    delete('work/overwritten.bin')
    put('live/newer.bin', content(name + 'newer', 3 * cs))
    exp.add(fat_deleted_path('work/overwritten.bin'), content(name + 'over', 10 * cs), 'damaged')
    delete('work/gap.bin')
    frag = content(name + 'frag', 5 * cs)
    put('frag/fragmented.bin', frag)
    delete('frag/fragmented.bin')
    exp.add(fat_deleted_path('frag/fragmented.bin'), frag, 'damaged')
    # gap.bin's clusters now hold the start of fragmented.bin: free, but not its own data.
    exp.add(fat_deleted_path('work/gap.bin'), content(name + 'gap', 2 * cs), 'any')
    # No writes after this point: these stay intact.
    for p, d in files.items():
        delete(p)
        exp.add(fat_deleted_path(p), d, 'good')
    run('mdeltree', '-i', img, '::/proj', env=env)
    for p, d in nested.items():
        exp.add(fat_deleted_path(p, True), d, 'good')
    delete('RECYCLED/DC1.TXT')
    exp.add(fat_deleted_path('RECYCLED/DC1.TXT'), content(name + 'dc1', 800), 'good')
    delete('System Volume Information/old.dat')
    exp.add(fat_deleted_path('System Volume Information/old.dat'), content(name + 'svi', 600), 'good')
    exp.write(img + '.expected.tsv')
    return img


# ---------------------------------------------------------------------------------------------
# A FAT image whose deleted long names try to leave the restore folder

ESCAPE_NAMES = [
    '..\\..\\..\\escaped1.txt',
    'C:\\Windows\\escaped2.txt',
    '/tmp/escaped3.txt',
    '..',
    'CON',
    'nul.txt',
    'COM1.log',
    'name:stream.txt',
    'trailing dots...',
    'trailing blanks  ',
    'bell\x07char.txt',
]


def make_escape(out, work):
    """Deleted files whose long names carry path syntax. mtools refuses such names, so files are
    made with placeholder names of the same length and the long-name entries are rewritten."""
    img = os.path.join(out, 'escape.img')
    if os.path.exists(img):
        os.remove(img)
    env = dict(os.environ, MTOOLS_SKIP_CHECK='1', LC_ALL='C.UTF-8')
    run('mkfs.vfat', '-C', '-F', '16', '-s', '2', '-n', 'ESCAPE', img, '8192', env=env)
    src = os.path.join(work, 'escape-src')
    exp = Expect()
    placeholders = {}
    datas = {}
    for i, name in enumerate(ESCAPE_NAMES):
        # At least one character longer than the name (room for its end mark) and too long for
        # a short name, so that mtools writes long-name entries.
        ph = 'p%02d' % i + 'x' * max(len(name) + 1 - 3, 9)
        placeholders[ph] = name
        datas[ph] = content('escape%d' % i, 500 + i)
        with open(src, 'wb') as f:
            f.write(datas[ph])
        run('mcopy', '-i', img, '-o', src, '::/' + ph, env=env)
    # All deleted after all were made, so that no entry takes another's slot.
    for ph in placeholders:
        run('mdel', '-i', img, '::/' + ph, env=env)
        exp.add(placeholders[ph], datas[ph], 'good')
    with open(img, 'r+b') as f:
        boot = f.read(512)
        reserved = int.from_bytes(boot[14:16], 'little')
        fats = boot[16]
        fat_sectors = int.from_bytes(boot[22:24], 'little')
        entries = int.from_bytes(boot[17:19], 'little')
        root = (reserved + fats * fat_sectors) * 512
        f.seek(root)
        d = bytearray(f.read(entries * 32))
        offsets = (1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30)
        group = []
        for pos in range(0, len(d), 32):
            e = d[pos:pos + 32]
            if e[0] == 0:
                break
            if e[11] & 0x3F == 0x0F:
                group.append(pos)
                continue
            parts = list(reversed(group))
            group = []
            chars = []
            for p in parts:
                for o in offsets:
                    chars.append(int.from_bytes(d[p + o:p + o + 2], 'little'))
            name = ''
            for c in chars:
                if c in (0, 0xFFFF):
                    break
                name += chr(c)
            if name in placeholders:
                new = placeholders[name]
                k = 0
                for p in parts:
                    for o in offsets:
                        c = ord(new[k]) if k < len(new) else (0 if k == len(new) else 0xFFFF)
                        d[p + o:p + o + 2] = c.to_bytes(2, 'little')
                        k += 1
        f.seek(root)
        f.write(d)
    exp.write(img + '.expected.tsv')
    return img


# ---------------------------------------------------------------------------------------------
# NTFS with mkntfs and ntfs-3g

def make_ntfs(out, work):
    img = os.path.join(out, 'ntfs.img')
    skip = img + '.skip'
    for p in (img, skip):
        if os.path.exists(p):
            os.remove(p)
    with open(img, 'wb') as f:
        f.truncate(8 << 20)
    run('mkntfs', '-F', '-q', '-f', '-s', '512', '-c', '1024', '-L', 'LMTEST', img)
    mnt = os.path.join(work, 'mnt')
    os.makedirs(mnt, exist_ok=True)
    try:
        run('ntfs-3g', '-o', 'streams_interface=xattr', img, mnt)
    except (subprocess.CalledProcessError, FileNotFoundError) as e:
        reason = getattr(e, 'stderr', b'') or str(e).encode()
        if isinstance(reason, bytes):
            reason = reason.decode('utf-8', 'replace')
        with open(skip, 'w') as f:
            f.write('ntfs-3g could not mount the image on this machine: %s\n' % reason.strip())
        os.remove(img)
        return None
    exp = Expect()
    try:
        def put(path, data):
            with open(os.path.join(mnt, path), 'wb') as f:
                f.write(data)

        files = {
            'intact.txt': content('ntfs-intact', 5000),
            'Langer Dateiname mit Umlauten äöüß und Leerzeichen.txt': content('ntfs-long', 1500),
            '日本語のファイル名.txt': content('ntfs-cjk', 3000),
            'zero.txt': b'',
            'tiny resident.txt': content('ntfs-tiny', 200),
        }
        for p, d in files.items():
            put(p, d)
        os.makedirs(os.path.join(mnt, 'proj/sub1/sub2'))
        nested = {
            'proj/readme.md': content('ntfs-readme', 1200),
            'proj/sub1/code.c': content('ntfs-code', 2500),
            'proj/sub1/sub2/deep data.bin': content('ntfs-deep', 40000),
        }
        for p, d in nested.items():
            put(p, d)
        os.makedirs(os.path.join(mnt, '$RECYCLE.BIN/S-1-5-21-1'))
        rab = content('ntfs-rab', 6000)
        put('$RECYCLE.BIN/S-1-5-21-1/$RAB12.txt', rab)
        # A named stream beside the main data.
        main = content('ntfs-streams-main', 4000)
        side = content('ntfs-streams-side', 3000)
        put('with stream.txt', main)
        os.setxattr(os.path.join(mnt, 'with stream.txt'), 'user.secret', side)
        # Fragmentation: fill a folder with two-cluster files, free every other one, then write
        # a file that must take the holes.
        os.makedirs(os.path.join(mnt, 'fill'))
        n = 0
        try:
            while n < 4000:
                put('fill/f%04d' % n, content('fill%d' % n, 2048))
                n += 1
        except OSError:
            pass
        for i in range(0, n, 2):
            os.remove(os.path.join(mnt, 'fill/f%04d' % i))
        frag = content('ntfs-frag', 120 * 1024)
        put('fragmented.bin', frag)
        os.sync()

        for p, d in files.items():
            os.remove(os.path.join(mnt, p))
            exp.add(p, d, 'good')
        shutil.rmtree(os.path.join(mnt, 'proj'))
        for p, d in nested.items():
            exp.add(p, d, 'good')
        os.remove(os.path.join(mnt, '$RECYCLE.BIN/S-1-5-21-1/$RAB12.txt'))
        exp.add('$RECYCLE.BIN/S-1-5-21-1/$RAB12.txt', rab, 'good')
        os.remove(os.path.join(mnt, 'with stream.txt'))
        exp.add('with stream.txt', main, 'good')
        exp.add('with stream.txt:secret', side, 'good')
        os.remove(os.path.join(mnt, 'fragmented.bin'))
        exp.add('fragmented.bin', frag, 'good')
        os.sync()
    finally:
        subprocess.run(['umount', mnt], check=False)
    exp.write(img + '.expected.tsv')
    return img


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    out = os.path.abspath(sys.argv[1])
    os.makedirs(out, exist_ok=True)
    me = open(__file__, 'rb').read()
    stamp = os.path.join(out, 'images.stamp')
    version = hashlib.sha256(me).hexdigest()
    if os.path.exists(stamp) and open(stamp).read().strip() == version:
        return 0
    work = tempfile.mkdtemp(prefix='lm-undelete-images-')
    try:
        make_fat(out, 'fat12.img', 12, 1440, 1, work)
        make_fat(out, 'fat16.img', 16, 8192, 2, work)
        make_fat(out, 'fat32.img', 32, 40960, 1, work)
        make_escape(out, work)
        make_ntfs(out, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    with open(stamp, 'w') as f:
        f.write(version + '\n')
    return 0


if __name__ == '__main__':
    sys.exit(main())
