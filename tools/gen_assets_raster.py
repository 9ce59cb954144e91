# Small deterministic 2-D toolkit for the asset generator: a TrueType outline reader, an
# anti-aliased non-zero-winding polygon filler, an RGBA canvas, and PNG/BMP/GIF writers.
# Standard library only.
import math
import struct
import zlib


# ---- TrueType outlines ---------------------------------------------------------------------

class Font:
    def __init__(self, path):
        self.data = open(path, 'rb').read()
        d = self.data
        n = struct.unpack('>H', d[4:6])[0]
        self.tables = {}
        for i in range(n):
            tag, _, off, length = struct.unpack('>4sIII', d[12 + 16 * i:28 + 16 * i])
            self.tables[tag.decode('latin-1')] = (off, length)
        head = self.tables['head'][0]
        self.units = struct.unpack('>H', d[head + 18:head + 20])[0]
        self.long_loca = struct.unpack('>h', d[head + 50:head + 52])[0] == 1
        maxp = self.tables['maxp'][0]
        self.num_glyphs = struct.unpack('>H', d[maxp + 4:maxp + 6])[0]
        hhea = self.tables['hhea'][0]
        self.ascent, self.descent = struct.unpack('>hh', d[hhea + 4:hhea + 8])
        self.num_hmetrics = struct.unpack('>H', d[hhea + 34:hhea + 36])[0]
        self.cmap = self._read_cmap()

    def _read_cmap(self):
        d = self.data
        base = self.tables['cmap'][0]
        count = struct.unpack('>H', d[base + 2:base + 4])[0]
        mapping = {}
        for i in range(count):
            pid, eid, off = struct.unpack('>HHI', d[base + 4 + 8 * i:base + 12 + 8 * i])
            sub = base + off
            if struct.unpack('>H', d[sub:sub + 2])[0] != 4 or pid != 3:
                continue
            segx2 = struct.unpack('>H', d[sub + 6:sub + 8])[0]
            seg = segx2 // 2
            ends = struct.unpack('>%dH' % seg, d[sub + 14:sub + 14 + segx2])
            starts = struct.unpack('>%dH' % seg, d[sub + 16 + segx2:sub + 16 + 2 * segx2])
            deltas = struct.unpack('>%dh' % seg, d[sub + 16 + 2 * segx2:sub + 16 + 3 * segx2])
            ro_pos = sub + 16 + 3 * segx2
            offsets = struct.unpack('>%dH' % seg, d[ro_pos:ro_pos + segx2])
            for s in range(seg):
                for c in range(starts[s], ends[s] + 1):
                    if c == 0xFFFF:
                        continue
                    if offsets[s] == 0:
                        g = (c + deltas[s]) & 0xFFFF
                    else:
                        p = ro_pos + 2 * s + offsets[s] + 2 * (c - starts[s])
                        g = struct.unpack('>H', d[p:p + 2])[0]
                        if g:
                            g = (g + deltas[s]) & 0xFFFF
                    mapping.setdefault(c, g)
        return mapping

    def advance(self, gid):
        d = self.data
        hmtx = self.tables['hmtx'][0]
        i = min(gid, self.num_hmetrics - 1)
        return struct.unpack('>H', d[hmtx + 4 * i:hmtx + 4 * i + 2])[0]

    def _glyph_range(self, gid):
        d = self.data
        loca = self.tables['loca'][0]
        if self.long_loca:
            a, b = struct.unpack('>II', d[loca + 4 * gid:loca + 4 * gid + 8])
        else:
            a, b = struct.unpack('>HH', d[loca + 2 * gid:loca + 2 * gid + 4])
            a, b = a * 2, b * 2
        g = self.tables['glyf'][0]
        return g + a, b - a

    def contours(self, gid, depth=0):
        """Outline contours in font units as lists of (x, y, on_curve)."""
        d = self.data
        off, length = self._glyph_range(gid)
        if length == 0 or depth > 8:
            return []
        ncont = struct.unpack('>h', d[off:off + 2])[0]
        p = off + 10
        if ncont >= 0:
            ends = struct.unpack('>%dH' % ncont, d[p:p + 2 * ncont])
            p += 2 * ncont
            ilen = struct.unpack('>H', d[p:p + 2])[0]
            p += 2 + ilen
            npts = ends[-1] + 1 if ncont else 0
            flags = []
            while len(flags) < npts:
                f = d[p]
                p += 1
                flags.append(f)
                if f & 8:
                    r = d[p]
                    p += 1
                    flags.extend([f] * r)
            xs, ys = [], []
            for coords, short, same in ((xs, 2, 16), (ys, 4, 32)):
                v = 0
                for f in flags[:npts]:
                    if f & short:
                        dv = d[p]
                        p += 1
                        v += dv if f & same else -dv
                    elif not f & same:
                        v += struct.unpack('>h', d[p:p + 2])[0]
                        p += 2
                    coords.append(v)
            result, start = [], 0
            for e in ends:
                result.append([(xs[i], ys[i], bool(flags[i] & 1)) for i in range(start, e + 1)])
                start = e + 1
            return result
        result = []
        while True:
            flags, glyph = struct.unpack('>HH', d[p:p + 4])
            p += 4
            if flags & 1:
                a1, a2 = struct.unpack('>hh', d[p:p + 4])
                p += 4
            else:
                a1, a2 = struct.unpack('>bb', d[p:p + 2])
                p += 2
            m = (1.0, 0.0, 0.0, 1.0)
            if flags & 8:
                s = struct.unpack('>h', d[p:p + 2])[0] / 16384.0
                p += 2
                m = (s, 0.0, 0.0, s)
            elif flags & 0x40:
                sx, sy = struct.unpack('>hh', d[p:p + 4])
                p += 4
                m = (sx / 16384.0, 0.0, 0.0, sy / 16384.0)
            elif flags & 0x80:
                m = tuple(v / 16384.0 for v in struct.unpack('>hhhh', d[p:p + 8]))
                p += 8
            dx, dy = (a1, a2) if flags & 2 else (0, 0)
            for c in self.contours(glyph, depth + 1):
                result.append([(m[0] * x + m[2] * y + dx, m[1] * x + m[3] * y + dy, on) for x, y, on in c])
            if not flags & 0x20:
                break
        return result

    def polygons(self, codepoint):
        gid = self.cmap.get(codepoint, 0)
        polys = []
        for c in self.contours(gid):
            polys.append(flatten(c))
        return polys, self.advance(gid)


def flatten(contour, steps=10):
    """Quadratic B-spline contour (TrueType) → polygon points."""
    pts = list(contour)
    if not pts:
        return []
    # Start on an on-curve point (insert an implied one when none exists).
    start = next((i for i, p in enumerate(pts) if p[2]), None)
    if start is None:
        a, b = pts[0], pts[1 % len(pts)]
        pts.insert(0, ((a[0] + b[0]) / 2, (a[1] + b[1]) / 2, True))
        start = 0
    pts = pts[start:] + pts[:start]
    out = [(pts[0][0], pts[0][1])]
    n = len(pts)
    i = 1
    cur = pts[0]
    while i <= n:
        p = pts[i % n]
        if p[2]:
            out.append((p[0], p[1]))
            cur = p
            i += 1
            continue
        nxt = pts[(i + 1) % n]
        end = nxt if nxt[2] else ((p[0] + nxt[0]) / 2, (p[1] + nxt[1]) / 2, True)
        for s in range(1, steps + 1):
            t = s / steps
            x = (1 - t) ** 2 * cur[0] + 2 * (1 - t) * t * p[0] + t * t * end[0]
            y = (1 - t) ** 2 * cur[1] + 2 * (1 - t) * t * p[1] + t * t * end[1]
            out.append((x, y))
        cur = end
        i += 2 if nxt[2] else 1
    return out


# ---- coverage rasteriser --------------------------------------------------------------------

def coverage(polys, w, h, ss=5):
    """Anti-aliased non-zero coverage (0…1) of polygons in pixel coordinates (y down)."""
    cov = [0.0] * (w * h)
    edges = []
    for poly in polys:
        n = len(poly)
        for i in range(n):
            x0, y0 = poly[i]
            x1, y1 = poly[(i + 1) % n]
            if y0 == y1:
                continue
            wdir = 1 if y1 > y0 else -1
            if y0 > y1:
                x0, y0, x1, y1 = x1, y1, x0, y0
            edges.append((y0, y1, x0, (x1 - x0) / (y1 - y0), wdir))
    if not edges:
        return cov
    ymin = max(0, int(math.floor(min(e[0] for e in edges))))
    ymax = min(h - 1, int(math.ceil(max(e[1] for e in edges))))
    for row in range(ymin, ymax + 1):
        base = row * w
        for k in range(ss):
            sy = row + (k + 0.5) / ss
            xs = []
            for y0, y1, x0, slope, wdir in edges:
                if y0 <= sy < y1:
                    xs.append((x0 + (sy - y0) * slope, wdir))
            if not xs:
                continue
            xs.sort()
            wind = 0
            for j in range(len(xs) - 1):
                wind += xs[j][1]
                if wind == 0:
                    continue
                a, b = max(xs[j][0], 0.0), min(xs[j + 1][0], float(w))
                if b <= a:
                    continue
                ia, ib = int(a), int(b)
                wgt = 1.0 / ss
                if ia == ib:
                    cov[base + ia] += (b - a) * wgt
                    continue
                cov[base + ia] += (ia + 1 - a) * wgt
                for x in range(ia + 1, min(ib, w)):
                    cov[base + x] += wgt
                if ib < w:
                    cov[base + ib] += (b - ib) * wgt
    return [min(c, 1.0) for c in cov]


def circle(cx, cy, r, steps=64):
    return [(cx + r * math.cos(2 * math.pi * i / steps), cy + r * math.sin(2 * math.pi * i / steps)) for i in range(steps)]


def rounded_rect(x0, y0, x1, y1, r, steps=8):
    pts = []
    for cx, cy, a0 in ((x1 - r, y0 + r, -90), (x1 - r, y1 - r, 0), (x0 + r, y1 - r, 90), (x0 + r, y0 + r, 180)):
        for i in range(steps + 1):
            a = math.radians(a0 + 90 * i / steps)
            pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def rect(x0, y0, x1, y1):
    return [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]


# ---- canvas ---------------------------------------------------------------------------------

class Canvas:
    """Straight (not premultiplied) RGBA floats 0…1."""

    def __init__(self, w, h, fill=(0, 0, 0, 0)):
        self.w, self.h = w, h
        self.px = [list(fill) for _ in range(w * h)]

    def paint(self, cov, color, x=0, y=0, cw=None):
        """Composites `color` (r, g, b[, a]) or a function (px, py) → colour through coverage."""
        cw = cw or self.w
        ch = len(cov) // cw
        for j in range(ch):
            ty = y + j
            if ty < 0 or ty >= self.h:
                continue
            for i in range(cw):
                c = cov[j * cw + i]
                if c <= 0:
                    continue
                tx = x + i
                if tx < 0 or tx >= self.w:
                    continue
                col = color(tx, ty) if callable(color) else color
                sa = c * (col[3] if len(col) > 3 else 1.0)
                d = self.px[ty * self.w + tx]
                oa = sa + d[3] * (1 - sa)
                if oa <= 0:
                    continue
                for k in range(3):
                    d[k] = (col[k] * sa + d[k] * d[3] * (1 - sa)) / oa
                d[3] = oa

    def fill_polys(self, polys, color):
        self.paint(coverage(polys, self.w, self.h), color)

    def blit(self, other, x, y):
        for j in range(other.h):
            for i in range(other.w):
                s = other.px[j * other.w + i]
                if s[3] <= 0:
                    continue
                self.paint([s[3]], tuple(s[:3]), x + i, y + j, 1)

    def rgba_bytes(self):
        out = bytearray()
        for r, g, b, a in self.px:
            out += bytes((round(r * 255), round(g * 255), round(b * 255), round(a * 255)))
        return bytes(out)


def hexcolor(s, a=1.0):
    s = s.lstrip('#')
    return (int(s[0:2], 16) / 255, int(s[2:4], 16) / 255, int(s[4:6], 16) / 255, a)


def mix(c1, c2, t):
    return tuple(c1[i] + (c2[i] - c1[i]) * t for i in range(len(c1)))


def vgradient(top, bottom, y0, y1):
    def f(x, y):
        t = 0.0 if y1 == y0 else min(max((y - y0) / (y1 - y0), 0.0), 1.0)
        return mix(top, bottom, t)
    return f


def glyph_polys(font, codepoint, box_x, box_y, box_w, box_h):
    """Glyph outline scaled uniformly into the box (centred)."""
    polys, _ = font.polygons(codepoint)
    pts = [p for poly in polys for p in poly]
    if not pts:
        return []
    minx, maxx = min(p[0] for p in pts), max(p[0] for p in pts)
    miny, maxy = min(p[1] for p in pts), max(p[1] for p in pts)
    s = min(box_w / max(maxx - minx, 1), box_h / max(maxy - miny, 1))
    ox = box_x + (box_w - (maxx - minx) * s) / 2
    oy = box_y + (box_h - (maxy - miny) * s) / 2
    return [[(ox + (x - minx) * s, oy + (maxy - y) * s) for x, y in poly] for poly in polys]


def text_polys(font, text, x, baseline, size_px):
    """A line of text at `size_px` em size; returns (polygons, width)."""
    s = size_px / font.units
    polys = []
    pen = x
    for ch in text:
        gp, adv = font.polygons(ord(ch))
        for poly in gp:
            polys.append([(pen + px * s, baseline - py * s) for px, py in poly])
        pen += adv * s
    return polys, pen - x


# ---- file writers ---------------------------------------------------------------------------

def png_bytes(w, h, rgba):
    raw = b''.join(b'\x00' + rgba[y * w * 4:(y + 1) * w * 4] for y in range(h))

    def chunk(tag, data):
        return struct.pack('>I', len(data)) + tag + data + struct.pack('>I', zlib.crc32(tag + data) & 0xFFFFFFFF)

    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 6, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))


def bmp_bytes(w, h, rgba, background=(255, 255, 255)):
    """24-bit bottom-up BMP; transparent pixels are laid over `background`."""
    stride = (w * 3 + 3) & ~3
    rows = []
    for y in range(h - 1, -1, -1):
        row = bytearray()
        for x in range(w):
            r, g, b, a = rgba[(y * w + x) * 4:(y * w + x) * 4 + 4]
            t = a / 255
            row += bytes((round(b * t + background[2] * (1 - t)), round(g * t + background[1] * (1 - t)),
                          round(r * t + background[0] * (1 - t))))
        row += b'\x00' * (stride - len(row))
        rows.append(bytes(row))
    data = b''.join(rows)
    header = struct.pack('<2sIHHI', b'BM', 54 + len(data), 0, 0, 54)
    info = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    return header + info + data


def _lzw(indices, min_code):
    clear, eoi = 1 << min_code, (1 << min_code) + 1
    table = {(i,): i for i in range(clear)}
    next_code, size = eoi + 1, min_code + 1
    out, bitbuf, bits = bytearray(), 0, 0

    def emit(code):
        nonlocal bitbuf, bits
        bitbuf |= code << bits
        bits += size
        while bits >= 8:
            out.append(bitbuf & 0xFF)
            bitbuf >>= 8
            bits -= 8

    emit(clear)
    cur = ()
    for v in indices:
        nxt = cur + (v,)
        if nxt in table:
            cur = nxt
            continue
        emit(table[cur])
        if next_code < 4096:
            table[nxt] = next_code
            next_code += 1
            if next_code > (1 << size) and size < 12:
                size += 1
        else:
            emit(clear)
            table = {(i,): i for i in range(clear)}
            next_code, size = eoi + 1, min_code + 1
        cur = (v,)
    if cur:
        emit(table[cur])
    emit(eoi)
    if bits:
        out.append(bitbuf & 0xFF)
    return bytes(out)


def gif_bytes(w, h, frames, palette, delay_cs=8):
    """Looping animated GIF. `frames`: lists of palette indices; index 0 is transparent."""
    pal = list(palette)[:256]
    while len(pal) < 256:
        pal.append((0, 0, 0))
    out = bytearray(b'GIF89a' + struct.pack('<HHBBB', w, h, 0xF7, 0, 0))
    for r, g, b in pal:
        out += bytes((r, g, b))
    out += b'\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00'
    for f in frames:
        out += b'\x21\xF9\x04' + bytes((0x09,)) + struct.pack('<H', delay_cs) + b'\x00\x00'
        out += b'\x2C' + struct.pack('<HHHHB', 0, 0, w, h, 0) + b'\x08'
        data = _lzw(f, 8)
        for i in range(0, len(data), 255):
            block = data[i:i + 255]
            out += bytes((len(block),)) + block
        out += b'\x00'
    out += b'\x3B'
    return bytes(out)
