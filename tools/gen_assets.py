#!/usr/bin/env python3
"""Generates the files shipped beside the program (assets/): translations, skins with the icon
stripe and pictures, language flags and data files; and the program icon
(src/app/main/lumentra.ico) that the exes, the DLLs and the installer carry, with the installer's
pictures (installer/*.bmp). Deterministic: the
same fonts give the same bytes. The build never runs this; the output is committed.

    python3 tools/gen_assets.py [assets-folder]
    python3 tools/gen_assets.py --texts-only [assets-folder]
    python3 tools/gen_assets.py --icon-only

Icons are rendered from Font Awesome 4.7 (SIL OFL 1.1, Debian package fonts-font-awesome),
texts in pictures from DejaVu Sans (Bitstream Vera licence, fonts-dejavu-core); see NOTICE.
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_assets_icon as I  # noqa: E402
import gen_assets_raster as R  # noqa: E402
import gen_assets_texts as T  # noqa: E402

FA = '/usr/share/fonts/truetype/font-awesome/fontawesome-webfont.ttf'
DEJAVU_BOLD = '/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf'
DEJAVU = '/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf'
VERSION = '01.00.10'
CELL = 64
CELLS = 256

fa = R.Font(FA)
dv_bold = R.Font(DEJAVU_BOLD)
dv = R.Font(DEJAVU)

# ---- palette -------------------------------------------------------------------------------

BLUE, DARKBLUE, GREEN, RED, ORANGE = '2F80D1', '1F4E8C', '2E9E4F', 'D63B30', 'F08A24'
GREY, SLATE, PURPLE, TEAL, BROWN, YELLOW = '7A8794', '4A5A6A', '8A4FC4', '12908E', '8D5A2B', 'E8B21A'
ACCENT = 'F08A24'  # selected navigation entries, on dark and light columns alike

# ---- the icon stripe -----------------------------------------------------------------------
# index → (kind, glyph, colour[, extra]). Kinds: 'g' glyph, 'badge' glyph on a small disc,
# 'cookie', 'combo' (glyph with a small second glyph bottom-right).
ICONS = {
    0: ('g', 0xf016, GREY),            # document
    1: ('g', 0xf059, GREY),            # shown for an unknown icon number
    2: ('g', 0xf059, BLUE),            # question (yes/no dialog)
    3: ('g', 0xf05a, BLUE),            # information
    4: ('g', 0xf058, GREEN),           # done
    5: ('g', 0xf057, RED),             # error
    6: ('g', 0xf071, ORANGE),          # warning
    13: ('g', 0xf0d7, SLATE),          # tool tip: more below
    15: ('g', 0xf002, SLATE),          # search
    20: ('g', 0xf14a, GREEN),          # check all
    21: ('g', 0xf096, SLATE),          # uncheck all
    22: ('g', 0xf12e, PURPLE),         # other settings
    23: ('g', 0xf022, SLATE),          # list
    24: ('g', 0xf1fc, PURPLE),         # skin
    25: ('g', 0xf0eb, YELLOW),         # hint
    26: ('g', 0xf1cd, RED),            # help
    29: ('g', 0xf02e, BLUE),           # bookmark
    30: ('g', 0xf0b0, SLATE),          # filter
    31: ('g', 0xf0ac, BLUE),           # internet
    37: ('g', 0xf21e, RED),            # telemetry
    40: ('g', 0xf086, TEAL),           # language, speech
    45: ('g', 0xf146, SLATE),          # collapse
    46: ('g', 0xf108, SLATE),          # system
    47: ('g', 0xf0a0, SLATE),          # drive
    48: ('g', 0xf0e2, GREEN),          # restore
    52: ('g', 0xf0c2, BLUE),           # cloud
    55: ('g', 0xf0f3, YELLOW),         # notification
    56: ('g', 0xf041, RED),            # location
    57: ('g', 0xf24d, TEAL),           # sessions
    58: ('g', 0xf0ac, GREY),           # browser in general
    59: ('g', 0xf15c, SLATE),          # report, document with text
    66: ('g', 0xf1b2, GREY),           # other kinds of data
    69: ('g', 0xf085, SLATE),          # services
    70: ('g', 0xf0fe, SLATE),          # expand
    71: ('g', 0xf252, ORANGE),         # please wait
    73: ('combo', 0xf0a0, SLATE, 0xf002, BLUE),  # drive not searched yet
    75: ('g', 0xf0e4, BLUE),           # overview
    76: ('g', 0xf129, BLUE),           # about
    78: ('g', 0xf11c, SLATE),          # typing personalisation
    84: ('g', 0xf0ac, BLUE), 85: ('g', 0xf0c1, BLUE), 86: ('g', 0xf019, GREEN),
    87: ('g', 0xf12d, ORANGE),         # internet cleaner
    88: ('g', 0xf002, BLUE), 89: ('g', 0xf044, PURPLE), 90: ('g', 0xf084, YELLOW),
    91: ('g', 0xf132, GREEN),
    92: ('g', 0xf021, TEAL),           # sync
    93: ('g', 0xf0c5, SLATE), 94: ('g', 0xf1b8, GREEN),
    95: ('g', 0xf071, ORANGE),         # warning symbol
    96: ('g', 0xf1da, BLUE), 97: ('g', 0xf187, BROWN), 98: ('g', 0xf1c0, SLATE), 99: ('g', 0xf0c0, BLUE),
    100: ('g', 0xf0e8, TEAL), 101: ('g', 0xf023, SLATE), 102: ('g', 0xf21b, SLATE), 103: ('g', 0xf070, SLATE),
    104: ('g', 0xf0ad, SLATE),
    105: ('combo', 0xf014, SLATE, 0xf0e2, GREEN),  # deleted files (restore)
    106: ('g', 0xf0f6, SLATE),
    111: ('g', 0xf26b, '1565C0'),      # Internet Explorer
    112: ('g', 0xf269, 'F57C00'),      # Firefox
    113: ('g', 0xf26a, 'D32F2F'),      # Opera
    114: ('g', 0xf267, '1E88E5'),      # another browser
    115: ('g', 0xf268, '43A047'),      # Chrome
    116: ('g', 0xf144, ORANGE),        # media player
    122: ('g', 0xf2bb, BLUE),          # user accounts, form data
    123: ('g', 0xf1c0, SLATE),         # cache
    124: ('cookie',),                  # cookies
    125: ('g', 0xf1da, BLUE),          # history
    126: ('g', 0xf1eb, TEAL),          # network
    127: ('g', 0xf1de, SLATE),         # general settings
    140: ('g', 0xf1e0, TEAL),          # sharing and remote access
    172: ('g', 0xf00a, PURPLE),        # apps
    183: ('badge', 0xf017, ORANGE),    # recent (overlay)
    196: ('g', 0xf023, SLATE), 197: ('g', 0xf21b, SLATE), 203: ('g', 0xf073, BLUE),
    204: ('g', 0xf0ed, BLUE),          # Windows Update
    205: ('g', 0xf132, GREEN), 206: ('g', 0xf05e, RED), 218: ('g', 0xf130, SLATE), 219: ('g', 0xf03d, SLATE),
    220: ('g', 0xf282, '0078D7'),      # Edge
    221: ('g', 0xf030, SLATE), 222: ('g', 0xf0e0, BLUE), 223: ('g', 0xf02f, SLATE), 224: ('g', 0xf06e, SLATE),
    249: ('g', 0xf00b, SLATE),
    250: ('g', 0xf282, TEAL),          # Edge (Chromium)
    251: ('g', 0xf06e, BLUE), 252: ('g', 0xf00c, GREEN),
    253: ('g', 0xf1f8, RED),           # delete
    254: ('g', 0xf021, BLUE),
    255: ('g', 0xf00e, BLUE),          # details
}

# Navigation entries: (normal index, selected index, glyph).
NAVI = [(227, 238, 0xf0e4), (234, 245, 0xf0c5), (228, 239, 0xf0ac), (229, 240, 0xf0c1), (230, 241, 0xf019),
        (231, 242, 0xf002), (237, 248, 0xf084), (232, 243, 0xf044), (235, 246, 0xf132), (236, 247, 0xf12d),
        (233, 244, 0xf1b8)]

# Cells no part of the program names yet still get a tidy pictogram.
FILLER = [0xf005, 0xf02b, 0xf03e, 0xf06b, 0xf091, 0xf0a1, 0xf0c3, 0xf0e9, 0xf135, 0xf1b3, 0xf06c, 0xf1e6,
          0xf011, 0xf10b, 0xf109, 0xf121, 0xf188, 0xf2c2, 0xf0f4, 0xf0fa]
FILLER_COLORS = [BLUE, TEAL, GREEN, ORANGE, PURPLE, SLATE, RED, BROWN]


def draw_glyph(c, cp, color, x, y, size):
    top = R.hexcolor(color)
    c.fill_polys(R.glyph_polys(fa, cp, x, y, size, size),
                 R.vgradient(R.mix(top, (1, 1, 1, 1), 0.22), R.mix(top, (0, 0, 0, 1), 0.18), y, y + size))


def draw_cookie(c, x0):
    cx, cy = x0 + 32, 32
    c.fill_polys([R.circle(cx, cy, 25)], R.vgradient(R.hexcolor('D9A15B'), R.hexcolor('A86B2D'), 7, 57))
    chips = [(-10, -9, 4.2), (8, -2, 3.8), (-3, 9, 4.0), (12, 12, 3.2), (-14, 6, 3.0), (2, -16, 3.0)]
    for dx, dy, r in chips:
        c.fill_polys([R.circle(cx + dx, cy + dy, r, 24)], R.hexcolor('4E2A12'))


def bite(c, x0):
    # A bite out of the top-right edge: clear the pixels of a disc.
    for y in range(64):
        for x in range(64):
            dx, dy = x + 0.5 - (32 + 22), y + 0.5 - (32 - 20)
            d = math.hypot(dx, dy)
            k = min(max((11 - d) + 0.5, 0.0), 1.0)
            if k > 0:
                p = c.px[y * c.w + x0 + x]
                p[3] *= (1 - k)


def stripe(light_navi):
    c = R.Canvas(CELL * CELLS, CELL)
    navi_normal = SLATE if light_navi else 'D5DCE4'
    filler_i = 0
    defined = dict(ICONS)
    for n, s, cp in NAVI:
        defined[n] = ('g', cp, navi_normal)
        defined[s] = ('g', cp, ACCENT)
    # The Options dialog's "general" group sits on the navigation's colour as well.
    defined[127] = ('g', ICONS[127][1], navi_normal)
    for i in range(CELLS):
        icon = defined.get(i)
        if icon is None:
            icon = ('g', FILLER[filler_i % len(FILLER)], FILLER_COLORS[filler_i % len(FILLER_COLORS)])
            filler_i += 1
        cell = R.Canvas(CELL, CELL)
        kind = icon[0]
        if kind == 'g':
            draw_glyph(cell, icon[1], icon[2], 6, 6, 52)
        elif kind == 'combo':
            draw_glyph(cell, icon[1], icon[2], 4, 4, 46)
            cell.fill_polys([R.circle(46, 46, 17)], (1, 1, 1, 1))
            draw_glyph(cell, icon[3], icon[4], 33, 33, 26)
        elif kind == 'badge':
            cell.fill_polys([R.circle(32, 32, 30)], (1, 1, 1, 1))
            cell.fill_polys([R.circle(32, 32, 26)], R.hexcolor(icon[2]))
            cell.fill_polys(R.glyph_polys(fa, icon[1], 14, 14, 36, 36), (1, 1, 1, 1))
        elif kind == 'cookie':
            draw_cookie(cell, 0)
            bite(cell, 0)
        c.blit(cell, i * CELL, 0)
    return c


# ---- pictures of a skin --------------------------------------------------------------------

SKINS = {
    'default': {
        'display': ('Lumentra Dunkel', 'Dunkle Navigation, helle Arbeitsfläche', 'Standard-Aussehen'),
        'header': '23303D', 'navi': '2B3846', 'navi_dark': '1E2833', 'navi_text': 'D5DCE4', 'navi_down_text': 'FFFFFF',
        'marker': '3B4D60', 'page': 'FFFFFF', 'dash_bg': 'EEF2F6', 'box0': 'FFFFFF', 'box1': 'F4F7FA', 'glow': 'C9D6E3',
        'box_head': '23303D', 'text': '404A55', 'info': 'D9690F', 'title_fg': 'E6EBF0', 'dialog': 'F3F6F9',
        'button_face': 'F2F4F6', 'button_hover': 'E2E8EE', 'button_border': 'AEB8C2', 'action': 'F08A24',
        'action_hover': 'D9760F', 'light_navi': False, 'head_dark': '2B3846', 'head_dark2': '1E2833',
        # Tool tips: a dark balloon with white lettering, edged in the navigation's marker tone.
        'tip_top': '2B3846', 'tip_bottom': '1E2833', 'tip_text': 'FFFFFF', 'tip_border': '3B4D60',
    },
    'light': {
        'display': ('Lumentra Hell', 'Helle Navigation und Arbeitsfläche', 'Für helle Umgebungen'),
        'header': 'E9EEF3', 'navi': 'F3F6F9', 'navi_dark': 'E1E7ED', 'navi_text': '3A4654', 'navi_down_text': '1B2733',
        'marker': 'DCE5EE', 'page': 'FFFFFF', 'dash_bg': 'F7F9FB', 'box0': 'FFFFFF', 'box1': 'FAFBFC', 'glow': 'DCE3EA',
        'box_head': '2B3846', 'text': '46515C', 'info': 'C25E0C', 'title_fg': '3A4654', 'dialog': 'FFFFFF',
        'button_face': 'FFFFFF', 'button_hover': 'EEF2F6', 'button_border': 'BCC6D0', 'action': '2F80D1',
        'action_hover': '1F6DB8', 'light_navi': True, 'head_dark': '3D5A78', 'head_dark2': '2F4761',
        # Tool tips: a light balloon with dark lettering; the edge sets it apart from the light windows.
        'tip_top': 'FFFFFF', 'tip_bottom': 'EEF2F6', 'tip_text': '2B3846', 'tip_border': '808C99',
    },
}


def solid(w, h, color):
    return R.Canvas(w, h, R.hexcolor(color))


def gradient_canvas(w, h, top, bottom):
    c = R.Canvas(w, h)
    c.fill_polys([R.rect(0, 0, w, h)], R.vgradient(R.hexcolor(top), R.hexcolor(bottom), 0, h))
    return c


def title_button(cp, fg, hover_bg=None, w=32, h=32):
    c = R.Canvas(w, h)
    if hover_bg:
        c.fill_polys([R.rounded_rect(1, 1, w - 1, h - 1, 4)], R.hexcolor(hover_bg))
    c.fill_polys(R.glyph_polys(fa, cp, (w - 14) / 2, (h - 14) / 2, 14, 14), R.hexcolor(fg))
    return c


def grip(color):
    c = R.Canvas(24, 24)
    for gx, gy in ((18, 18), (13, 18), (18, 13), (8, 18), (13, 13), (18, 8)):
        c.fill_polys([R.rect(gx, gy, gx + 3, gy + 3)], R.hexcolor(color))
    return c


def logo(skin):
    c = solid(228, 70, skin['navi_dark'])
    c.fill_polys(R.glyph_polys(fa, 0xf132, 16, 17, 34, 36), R.hexcolor(ACCENT))
    polys, _ = R.text_polys(dv_bold, 'Orvanta', 60, 33, 13)
    c.fill_polys(polys, R.hexcolor(skin['navi_text']))
    polys, _ = R.text_polys(dv_bold, 'Lumentra', 60, 54, 19)
    c.fill_polys(polys, R.hexcolor(skin['navi_down_text']))
    return c


def navi_down(skin):
    c = solid(228, 50, skin['navi'])
    c.fill_polys([R.rect(0, 0, 228, 50)], R.hexcolor(skin['marker']))
    c.fill_polys([R.rect(0, 0, 5, 50)], R.hexcolor(ACCENT))
    return c


def navi_bottom(skin):
    c = R.Canvas(228, 60)
    c.fill_polys([R.rect(0, 0, 228, 60)], R.vgradient(R.hexcolor(skin['navi'], 0), R.hexcolor(skin['navi_dark']), 0, 60))
    polys, _ = R.text_polys(dv, 'Version ' + VERSION, 14, 46, 10)
    c.fill_polys(polys, R.hexcolor(skin['navi_text'], 0.7))
    return c


def about(skin):
    """Background of the About dialog (417 x 372): a dark head with the shield and the name, under
    which the dialog's white version line sits at (241..401, 60), and a light body for its text."""
    w, h, head = 417, 372, 88
    c = R.Canvas(w, h)
    c.fill_polys([R.rect(0, 0, w, h)], R.vgradient(R.hexcolor(skin['page']), R.hexcolor(skin['dialog']), head, h))
    c.fill_polys([R.rect(0, 0, w, head)], R.vgradient(R.hexcolor(skin['head_dark']), R.hexcolor(skin['head_dark2']),
                                                      0, head))
    # A large faint shield at the right edge of the head, cut by it.
    c.fill_polys(R.glyph_polys(fa, 0xf132, 300, -18, 120, 120), (1, 1, 1, 0.06))
    c.fill_polys([R.rect(0, head, w, head + 3)], R.hexcolor(ACCENT))
    c.fill_polys(R.glyph_polys(fa, 0xf132, 20, 20, 40, 44), R.hexcolor(ACCENT))
    polys, _ = R.text_polys(dv_bold, 'Orvanta', 72, 38, 14)
    c.fill_polys(polys, R.hexcolor('D5DCE4'))
    polys, _ = R.text_polys(dv_bold, 'Lumentra', 72, 63, 22)
    c.fill_polys(polys, (1, 1, 1, 1))
    # A thin line above the links and the Ok button.
    c.fill_polys([R.rect(20, 300, w - 20, 301)], R.hexcolor(skin['button_border'], 0.6))
    return c


def menu_overlay(color, alpha, accent_bar):
    c = R.Canvas(200, 56)
    c.fill_polys([R.rounded_rect(2, 2, 198, 54, 6)], R.hexcolor(color, alpha))
    if accent_bar:
        c.fill_polys([R.rect(2, 10, 6, 46)], R.hexcolor(ACCENT))
    return c


def panel_background(w, h, top, bottom):
    return gradient_canvas(w, h, top, bottom)


def spinner_frames(size, color_hex, bg_index_color, n=12):
    """Frames of a round busy indicator: n dots, the bright one moving clockwise."""
    base = R.hexcolor(color_hex)
    frames = []
    palette = [(255, 0, 255)]  # 0: transparent
    levels = 64
    for k in range(levels):
        t = k / (levels - 1)
        col = R.mix(R.hexcolor(bg_index_color), base, t)
        palette.append(tuple(round(v * 255) for v in col[:3]))
    for f in range(n):
        c = R.Canvas(size, size)
        for i in range(n):
            a = 2 * math.pi * i / n - math.pi / 2
            r = size * 0.36
            strength = ((i - f) % n) / (n - 1)
            c.fill_polys([R.circle(size / 2 + r * math.cos(a), size / 2 + r * math.sin(a), size * 0.07, 24)],
                         base[:3] + (0.15 + 0.85 * strength,))
        idx = []
        for p in c.px:
            if p[3] < 0.08:
                idx.append(0)
            else:
                idx.append(1 + min(levels - 1, round(p[3] * (levels - 1))))
        frames.append(idx)
    return frames, palette


def symbol_frames(size, cp, color_hex, bg_hex, n=10):
    """A pictogram that pulses gently (delete and success animations)."""
    frames = []
    palette = [(255, 0, 255)]
    levels = 64
    for k in range(levels):
        col = R.mix(R.hexcolor(bg_hex), R.hexcolor(color_hex), k / (levels - 1))
        palette.append(tuple(round(v * 255) for v in col[:3]))
    for f in range(n):
        scale = 0.62 + 0.06 * math.sin(2 * math.pi * f / n)
        s = size * scale
        c = R.Canvas(size, size)
        c.fill_polys(R.glyph_polys(fa, cp, (size - s) / 2, (size - s) / 2, s, s), R.hexcolor(color_hex))
        frames.append([0 if p[3] < 0.08 else 1 + min(levels - 1, round(p[3] * (levels - 1))) for p in c.px])
    return frames, palette


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'wb') as f:
        f.write(data)


def png(path, c):
    write(path, R.png_bytes(c.w, c.h, c.rgba_bytes()))


def bmp(path, c, background='FFFFFF'):
    bg = R.hexcolor(background)
    write(path, R.bmp_bytes(c.w, c.h, c.rgba_bytes(), tuple(round(v * 255) for v in bg[:3])))


def gif(path, size, frames_palette, delay=8):
    frames, palette = frames_palette
    write(path, R.gif_bytes(size, size, frames, palette, delay))


def skin_ini(skin):
    s = skin
    d = lambda k: '$' + s[k]  # noqa: E731  web order
    lines = [
        '; Colours: "$RRGGBB" (web order), "$AARRGGBB", a colour name (clWhite) or a decimal number.',
        '[SkinInfo]', 'DisplayName=' + s['display'][0], 'Display1=' + s['display'][1], 'Display2=' + s['display'][2],
        '', '[Header]', 'Color=' + d('header'),
        '', '[BrotNavi]', 'FontColorNormal=' + d('navi_text'), 'FontColorDown=' + d('navi_down_text'),
        '', '[KV14_MainMenuButton]', 'Color=' + d('navi'), 'ColorTo=' + d('navi_dark'), 'ColorMirror=' + d('navi_dark'),
        'ColorMirrorTo=' + d('navi'),
    ]
    for sec in ('Navi', 'Navi_Options'):
        lines += ['', '[%s]' % sec, 'Font_Normal=' + d('navi_text'), 'Font_Normal_Shadow=' + d('navi_dark'),
                  'Font_Down=' + d('navi_down_text'), 'Font_Down_Shadow=' + d('navi_dark')]
    for sec in ('TavoButtons2', 'TavoButtons2_Startpages'):
        lines += ['', '[%s]' % sec, 'BorderColor=' + d('button_border'), 'BorderColor_Hover=' + d('action'),
                  'BorderColor_Disabled=$D5DAE0', 'FontColor_NormalEnabled=' + d('box_head'),
                  'FontColor_NormalDisabled=$A0A8B0', 'FontColor_ActionButton=clWhite',
                  'FaceColor_Normal=' + d('button_face'), 'FaceColor_Normal_Hover=' + d('button_hover'),
                  'FaceColor_Disabled=$F4F5F6', 'FaceColor_ActionButton=' + d('action'),
                  'FaceColor_ActionButton_Hover=' + d('action_hover')]
    lines += ['', '[Dashboards]', 'BackgroundColor=' + d('dash_bg'), 'BoxStartColor=' + d('box0'),
              'BoxEndColor=' + d('box1'), 'BoxGlowColor=' + d('glow'), 'BoxHeaderFontColor=' + d('box_head'),
              'TextNormalColor=' + d('text'), 'TextInfoColor=' + d('info'),
              '', '[Startpage]', 'BackgroundColor=' + d('dash_bg'),
              '', '[ToolTips]', 'FontColor=' + d('tip_text'), 'BorderColor=' + d('tip_border'), '']
    return '\r\n'.join(lines).encode('utf-8')


def preview(skin):
    c = solid(128, 84, skin['page'])
    c.fill_polys([R.rect(0, 0, 128, 10)], R.hexcolor(skin['header']))
    c.fill_polys([R.rect(0, 10, 34, 84)], R.hexcolor(skin['navi']))
    c.fill_polys([R.rect(0, 24, 34, 32)], R.hexcolor(skin['marker']))
    c.fill_polys([R.rect(0, 24, 2, 32)], R.hexcolor(ACCENT))
    for i, y in enumerate(range(14, 80, 10)):
        c.fill_polys([R.rect(6, y, 28, y + 3)], R.hexcolor(skin['navi_text'], 0.8))
    c.fill_polys([R.rect(34, 10, 128, 84)], R.hexcolor(skin['dash_bg']))
    for bx, by in ((38, 16), (82, 16), (38, 50), (82, 50)):
        c.fill_polys([R.rounded_rect(bx, by, bx + 42, by + 30, 3)], R.hexcolor(skin['box0']))
        c.fill_polys([R.rect(bx + 4, by + 5, bx + 26, by + 8)], R.hexcolor(skin['box_head']))
        c.fill_polys([R.rect(bx + 4, by + 22, bx + 18, by + 26)], R.hexcolor(skin['action']))
    return c


def make_skin(root, name, skin):
    f = os.path.join(root, 'skins', name)
    write(os.path.join(f, 'skin.ini'), skin_ini(skin))
    png(os.path.join(f, 'stripe.png'), stripe(skin['light_navi']))
    fg, hover = skin['title_fg'], ('3A4A5B' if not skin['light_navi'] else 'D5DEE7')
    for base, cp in (('close', 0xf00d), ('maximize', 0xf2d0), ('minimize', 0xf2d1)):
        png(os.path.join(f, 'but_%s.png' % base), title_button(cp, fg))
        png(os.path.join(f, 'but_%s_hover.png' % base),
            title_button(cp, 'FFFFFF' if base == 'close' else fg, 'E04848' if base == 'close' else hover))
    for base, cp in (('unmax', 0xf2d2), ('help', 0xf128), ('settings', 0xf013), ('internet', 0xf0ac),
                     ('feedback', 0xf075)):
        png(os.path.join(f, 'but_%s_normal.png' % base), title_button(cp, fg))
        png(os.path.join(f, 'but_%s_hover.png' % base), title_button(cp, fg, hover))
    png(os.path.join(f, 'grip.png'), grip('9AA5B1'))
    bmp(os.path.join(f, 'breadnavi_logo.bmp'), logo(skin))
    bmp(os.path.join(f, 'breadnavi_down.bmp'), navi_down(skin))
    bmp(os.path.join(f, 'breadnavi_tile.bmp'), solid(228, 16, skin['navi']))
    png(os.path.join(f, 'breadnavi_bottom.png'), navi_bottom(skin))
    for prefix, bmpname in (('menu_options_', 'navi_options.bmp'), ('menu_', 'navi.bmp')):
        png(os.path.join(f, prefix + 'active.png'), menu_overlay(skin['marker'], 1.0, True))
        png(os.path.join(f, prefix + 'hover.png'), menu_overlay(skin['marker'], 0.55, False))
        bmp(os.path.join(f, bmpname), panel_background(200, 480, skin['navi'], skin['navi_dark']))
    bmp(os.path.join(f, 'Background_Asker.bmp'), panel_background(520, 260, skin['dialog'], skin['page']))
    bmp(os.path.join(f, 'ToolTips.bmp'), panel_background(320, 160, skin['tip_top'], skin['tip_bottom']))
    bmp(os.path.join(f, 'dialog_bg.bmp'), panel_background(520, 420, skin['page'], skin['dialog']))
    png(os.path.join(f, 'about.png'), about(skin))
    # The start page's head carries white lettering: its tile and busy animation are dark.
    gif(os.path.join(f, 'Search_DC_dark.gif'), 64, spinner_frames(64, ACCENT, skin['head_dark']))
    bmp(os.path.join(f, 'startseite', 'header_tile.bmp'), panel_background(16, 225, skin['head_dark'], skin['head_dark2']))
    status1 = R.Canvas(92, 92)  # traces found
    status1.fill_polys([R.circle(46, 46, 44)], (1, 1, 1, 0.12))
    draw_glyph(status1, 0xf071, ORANGE, 14, 14, 64)
    png(os.path.join(f, 'startseite', 'status1.png'), status1)
    status2 = R.Canvas(92, 92)  # nothing found
    status2.fill_polys([R.circle(46, 46, 44)], (1, 1, 1, 0.12))
    draw_glyph(status2, 0xf058, GREEN, 14, 14, 64)
    png(os.path.join(f, 'startseite', 'status2.png'), status2)
    png(os.path.join(f, 'preview_small.png'), preview(skin))


def make_shared(root):
    f = os.path.join(root, 'skins')
    png(os.path.join(f, 'stripe.png'), stripe(False))
    back = R.Canvas(24, 24)
    draw_glyph(back, 0xf060, SLATE, 2, 2, 20)
    png(os.path.join(f, 'back.png'), back)
    search = R.Canvas(16, 16)
    search.fill_polys(R.glyph_polys(fa, 0xf002, 1, 1, 14, 14), R.hexcolor('8A96A3'))
    png(os.path.join(f, 'searchbar_icon.png'), search)
    # For skins without a balloon of their own, made for the designed white lettering.
    bmp(os.path.join(f, 'ToolTips.bmp'), panel_background(320, 160, '2B3846', '1E2833'))
    gif(os.path.join(f, 'Search_DC.gif'), 64, spinner_frames(64, BLUE, 'FFFFFF'))
    gif(os.path.join(f, 'Search_IC.gif'), 192, spinner_frames(192, BLUE, 'FFFFFF'))
    gif(os.path.join(f, 'delete.gif'), 192, symbol_frames(192, 0xf1f8, RED, 'FFFFFF'))
    gif(os.path.join(f, 'success.gif'), 192, symbol_frames(192, 0xf058, GREEN, 'FFFFFF'))
    for state, color, bg in (('normal', SLATE, None), ('hover', BLUE, 'E8EEF4')):
        for kind, cp in (('collapse', 0xf077), ('expand', 0xf078)):
            c = R.Canvas(32, 30)
            if bg:
                c.fill_polys([R.rounded_rect(1, 1, 31, 29, 5)], R.hexcolor(bg))
            c.fill_polys(R.glyph_polys(fa, cp, 9, 8, 14, 14), R.hexcolor(color))
            png(os.path.join(f, 'button_%s_%s.png' % (kind, state)), c)


def make_flags(root):
    # White is the transparent colour of flag pictures, so white parts are drawn off-white.
    off_white = 'F6F6F6'
    de = R.Canvas(16, 16, R.hexcolor('FFFFFF'))
    for i, col in enumerate(('000000', 'DD0000', 'FFCE00')):
        de.fill_polys([R.rect(0, 3 + 3.34 * i, 16, 3 + 3.34 * (i + 1))], R.hexcolor(col))
    bmp(os.path.join(root, 'Flags', 'de-de.bmp'), de)
    us = R.Canvas(16, 16, R.hexcolor('FFFFFF'))
    for i in range(7):
        y0 = 3 + i * 10 / 7
        us.fill_polys([R.rect(0, y0, 16, y0 + 10 / 7)], R.hexcolor('B22234' if i % 2 == 0 else off_white))
    us.fill_polys([R.rect(0, 3, 7, 3 + 10 * 4 / 7)], R.hexcolor('3C3B6E'))
    for sx, sy in ((1.5, 4.2), (3.5, 4.2), (5.5, 4.2), (2.5, 5.6), (4.5, 5.6), (1.5, 7.0), (3.5, 7.0), (5.5, 7.0)):
        us.fill_polys([R.circle(sx, sy, 0.45, 8)], R.hexcolor(off_white))
    bmp(os.path.join(root, 'Flags', 'en-us.bmp'), us)


def utf16(lines):
    return b'\xff\xfe' + ''.join(l + '\r\n' for l in lines).encode('utf-16-le')


def make_translations(root):
    f = os.path.join(root, 'translation')
    de = ['%s.%s=%s' % (s, n, g) for s, n, g, _, _ in T.FORM_TEXTS]
    en = ['%s.%s=%s' % (s, n, e) for s, n, _, e, _ in T.FORM_TEXTS]
    index = ['%s.%s=TEXT,%d,%s' % (s, n, w, VERSION) for s, n, _, _, w in T.FORM_TEXTS]
    de += ['MESSAGES.%s=%s' % (i, g) for i, g, _ in T.MESSAGES]
    en += ['MESSAGES.%s=%s' % (i, e) for i, _, e in T.MESSAGES]
    index += ['MESSAGES.%s=%s,0,%s' % (i, 'HTML' if 'MESSAGEHTML_' in i else 'TEXT', VERSION) for i, _, _ in T.MESSAGES]
    write(os.path.join(f, 'de-de.nlang3'), utf16(de))
    write(os.path.join(f, 'en-us.nlang3'), utf16(en))
    write(os.path.join(f, 'index.txt'), utf16(index))


def make_data(root):
    f = os.path.join(root, 'data')
    # Safe cookies: none by default; the user chooses which sites stay logged in.
    write(os.path.join(f, 'SafeCookies.txt'), b'')
    write(os.path.join(f, 'DC-Files2_default.txt'), b'')
    write(os.path.join(f, 'DC-Folders2_default.txt'), b'')


ICON_PATH = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'src', 'app', 'main', 'lumentra.ico')


INSTALLER_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'installer')


def make_program_icon():
    write(os.path.abspath(ICON_PATH), I.make_icon(fa))
    bmp(os.path.join(os.path.abspath(INSTALLER_DIR), 'welcome.bmp'), I.welcome_bitmap(fa, dv_bold))
    bmp(os.path.join(os.path.abspath(INSTALLER_DIR), 'header.bmp'), I.header_bitmap(fa))


def main():
    if '--icon-only' in sys.argv:
        make_program_icon()
        return
    if '--texts-only' in sys.argv:
        sys.argv.remove('--texts-only')
        root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                               os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'assets'))
        make_translations(root)
        return
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'assets')
    root = os.path.abspath(root)
    make_translations(root)
    make_data(root)
    make_flags(root)
    make_shared(root)
    for name, skin in SKINS.items():
        make_skin(root, name, skin)
    make_program_icon()


if __name__ == '__main__':
    main()
