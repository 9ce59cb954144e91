# The program icon: a blue rounded tile with a white shield and, from 32 pixels on, an orange
# magnifier that looks at it. Every size is drawn on its own grid (no scaling of a large
# picture), so the small ones stay sharp. Written as one .ico with 32-bit images: the sizes up
# to 48 pixels as DIBs (every Windows reads them), 256 pixels as PNG (Vista and later).
import struct

import gen_assets_raster as R

SIZES = (16, 24, 32, 48, 256)
TILE_TOP, TILE_BOTTOM = '3A8EE0', '1F4E8C'
SHIELD = 'FFFFFF'
LENS = 'F08A24'
SHIELD_GLYPH, LENS_GLYPH = 0xf132, 0xf002


def draw(fa, size):
    c = R.Canvas(size, size)
    s = size / 256.0
    # At 16 and 24 pixels the tile fills the whole cell; larger sizes keep a small margin as
    # the system's own icons do.
    m = 0 if size < 32 else 8 * s
    radius = max(2.0, 44 * s)
    c.fill_polys([R.rounded_rect(m, m, size - m, size - m, radius)],
                 R.vgradient(R.hexcolor(TILE_TOP), R.hexcolor(TILE_BOTTOM), m, size - m))
    if size < 32:
        # A plain shield: anything more drowns in so few pixels.
        box = size * 0.66
        c.fill_polys(R.glyph_polys(fa, SHIELD_GLYPH, (size - box) / 2, (size - box) / 2, box, box),
                     R.hexcolor(SHIELD))
        return c
    c.fill_polys(R.glyph_polys(fa, SHIELD_GLYPH, 44 * s, 34 * s, 150 * s, 164 * s), R.hexcolor(SHIELD))
    # The magnifier sits bottom-right on a disc of the tile's dark colour, so its outline stays
    # visible where it overlaps the white shield.
    cx, cy, r = 176 * s, 176 * s, 62 * s
    c.fill_polys([R.circle(cx, cy, r, 48)], R.hexcolor(TILE_BOTTOM))
    lens = 80 * s
    c.fill_polys(R.glyph_polys(fa, LENS_GLYPH, cx - lens / 2, cy - lens / 2, lens, lens), R.hexcolor(LENS))
    return c


def dib_bytes(c):
    """An icon image as a DIB: BITMAPINFOHEADER with the doubled height, BGRA rows bottom-up,
    then the 1-bit AND mask (set where the pixel is fully transparent)."""
    w, h = c.w, c.h
    rgba = c.rgba_bytes()
    xor = bytearray()
    for y in range(h - 1, -1, -1):
        for x in range(w):
            r, g, b, a = rgba[(y * w + x) * 4:(y * w + x) * 4 + 4]
            xor += bytes((b, g, r, a))
    stride = ((w + 31) // 32) * 4
    mask = bytearray()
    for y in range(h - 1, -1, -1):
        row = bytearray(stride)
        for x in range(w):
            if rgba[(y * w + x) * 4 + 3] == 0:
                row[x // 8] |= 0x80 >> (x % 8)
        mask += row
    header = struct.pack('<IiiHHIIiiII', 40, w, 2 * h, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    return header + bytes(xor) + bytes(mask)


def ico_bytes(images):
    """images: (size, bytes of the image) in the order they are listed."""
    out = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries, data = b'', b''
    for size, blob in images:
        dim = 0 if size >= 256 else size
        entries += struct.pack('<BBBBHHII', dim, dim, 0, 0, 1, 32, len(blob), offset + len(data))
        data += blob
    return out + entries + data


def make_icon(fa):
    images = []
    for size in SIZES:
        c = draw(fa, size)
        blob = R.png_bytes(size, size, c.rgba_bytes()) if size >= 256 else dib_bytes(c)
        images.append((size, blob))
    return ico_bytes(images)


# ---- the installer's pictures ---------------------------------------------------------------

def draw_mark(fa, c, x, y, size):
    """The icon's artwork without its tile, for pictures that are blue already."""
    s = size / 256.0
    c.fill_polys(R.glyph_polys(fa, SHIELD_GLYPH, x + 44 * s, y + 34 * s, 150 * s, 164 * s), R.hexcolor(SHIELD))
    cx, cy, r = x + 176 * s, y + 176 * s, 62 * s
    c.fill_polys([R.circle(cx, cy, r, 48)], R.hexcolor(TILE_BOTTOM))
    lens = 80 * s
    c.fill_polys(R.glyph_polys(fa, LENS_GLYPH, cx - lens / 2, cy - lens / 2, lens, lens), R.hexcolor(LENS))


def welcome_bitmap(fa, bold):
    """Left side of the installer's welcome and finish pages (164 x 314, the size they show)."""
    w, h = 164, 314
    c = R.Canvas(w, h)
    c.fill_polys([R.rect(0, 0, w, h)], R.vgradient(R.hexcolor(TILE_TOP), R.hexcolor(TILE_BOTTOM), 0, h))
    # No version here: the pages show it in their own line, and a picture would go stale.
    draw_mark(fa, c, 22, 56, 120)
    for text, size, baseline, alpha in (('Orvanta', 15, 222, 0.85), ('Lumentra', 24, 250, 1.0)):
        polys, width = R.text_polys(bold, text, 0, baseline, size)
        polys = [[(px + (w - width) / 2, py) for px, py in poly] for poly in polys]
        c.fill_polys(polys, R.hexcolor('FFFFFF', alpha))
    return c


def header_bitmap(fa):
    """Top-right picture of the installer's inner pages (150 x 57): the 48-pixel icon."""
    c = R.Canvas(150, 57, R.hexcolor('FFFFFF'))
    c.blit(draw(fa, 48), 150 - 48 - 6, (57 - 48) // 2)
    return c
