#!/usr/bin/env python3
"""Writes the SVG sources of the skins' button faces and masks.

Every face is drawn from the same shape as its mask, so that the pressable
shape and what the user sees cannot drift apart. The generated files are
committed in skins/<skin>/faces/; run this script again after changing a
face, then build (the build renders the SVGs):

    python3 tools/skinfaces.py
"""

import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "skins")

# name: (width, height, shape left, top, right, bottom inclusive, radius)
SHAPES = {
    "black": {
        "large": (100, 50, 11, 7, 89, 42, 9),
        "small": (43, 28, 4, 4, 38, 23, 6),
    },
    "compact": {
        "large": (70, 50, 5, 7, 63, 42, 9),
    },
    "white": {
        "large": (78, 46, 5, 6, 72, 39, 12),
        "small": (34, 26, 3, 5, 28, 21, 7),
    },
}

# What the large shape carries: the up and down faces their arrows; the
# large face, shared by power and fan max, a plain ring: its meaning is
# printed beside it on the skin.
SYMBOLS = {"large": "ring", "up": "up", "down": "down", "small": "dot"}

PALETTES = {
    "dark": {
        "normal": dict(top="#50565f", mid="#30343a", bottom="#23262b", edge_top="#9aa2ad",
                       edge_bottom="#121315", symbol="#d5dbe2", gloss=0.10, shadow=0.55),
        "hover": dict(top="#606772", mid="#3a3f46", bottom="#2a2e34", edge_top="#b3bcc7",
                      edge_bottom="#15171a", symbol="#7fd6ff", gloss=0.14, shadow=0.55),
        "pressed": dict(top="#1d1f23", mid="#262a2f", bottom="#30343a", edge_top="#101113",
                        edge_bottom="#5a616b", symbol="#5cc8f5", gloss=0.0, shadow=0.25),
        "disabled": dict(top="#34373c", mid="#2a2d31", bottom="#24262a", edge_top="#4a4e55",
                         edge_bottom="#16171a", symbol="#5a5f66", gloss=0.03, shadow=0.35),
    },
    "light": {
        "normal": dict(top="#ffffff", mid="#eef1f4", bottom="#dfe4ea", edge_top="#ffffff",
                       edge_bottom="#a9b2bd", symbol="#4f5b69", gloss=0.55, shadow=0.28),
        "hover": dict(top="#ffffff", mid="#f6f9fc", bottom="#e9eef4", edge_top="#ffffff",
                      edge_bottom="#9aa7b6", symbol="#1f8fd6", gloss=0.7, shadow=0.30),
        "pressed": dict(top="#cfd6de", mid="#dde3e9", bottom="#e8ecf0", edge_top="#98a3b0",
                        edge_bottom="#ffffff", symbol="#1877b5", gloss=0.0, shadow=0.12),
        "disabled": dict(top="#f1f3f5", mid="#eaedf0", bottom="#e3e7eb", edge_top="#f7f8f9",
                         edge_bottom="#c8cdd3", symbol="#b8bfc7", gloss=0.2, shadow=0.12),
    },
}

SKIN_PALETTE = {"black": "dark", "compact": "dark", "white": "light"}


def symbol_svg(kind, cx, cy, h, colour):
    """The symbol of a face, centred on (cx, cy) of a shape h pixels high."""
    s = h / 36.0
    if kind == "up":
        return (f'<path d="M {cx - 9 * s:.2f} {cy + 4.5 * s:.2f} L {cx:.2f} {cy - 5 * s:.2f} '
                f'L {cx + 9 * s:.2f} {cy + 4.5 * s:.2f} Z" fill="{colour}"/>')
    if kind == "down":
        return (f'<path d="M {cx - 9 * s:.2f} {cy - 4.5 * s:.2f} L {cx:.2f} {cy + 5 * s:.2f} '
                f'L {cx + 9 * s:.2f} {cy - 4.5 * s:.2f} Z" fill="{colour}"/>')
    if kind == "ring":
        return (f'<circle cx="{cx:.2f}" cy="{cy:.2f}" r="{5.5 * s:.2f}" fill="none" '
                f'stroke="{colour}" stroke-width="{2.2 * s:.2f}" stroke-opacity="0.9"/>')
    # dot: the small face's indicator
    r = 2.2 * s * 1.6
    return f'<circle cx="{cx:.2f}" cy="{cy:.2f}" r="{r:.2f}" fill="{colour}" fill-opacity="0.9"/>'


def face_svg(shape, symbol, look, pressed):
    w, h, l, t, r, b, rad = shape
    sw, sh = r - l + 1, b - t + 1
    dy = 1 if pressed else 0
    cx = l + sw / 2
    cy = t + sh / 2 + dy
    g = look
    out = [f'<svg xmlns="http://www.w3.org/2000/svg" version="1.2" baseProfile="tiny" '
           f'width="{w}" height="{h}" viewBox="0 0 {w} {h}">',
           '<defs>',
           f'<linearGradient id="body" x1="0" y1="{t}" x2="0" y2="{b + 1}" '
           'gradientUnits="userSpaceOnUse">'
           f'<stop offset="0" stop-color="{g["top"]}"/>'
           f'<stop offset="0.55" stop-color="{g["mid"]}"/>'
           f'<stop offset="1" stop-color="{g["bottom"]}"/></linearGradient>',
           f'<linearGradient id="edge" x1="0" y1="{t}" x2="0" y2="{b + 1}" '
           'gradientUnits="userSpaceOnUse">'
           f'<stop offset="0" stop-color="{g["edge_top"]}"/>'
           f'<stop offset="1" stop-color="{g["edge_bottom"]}"/></linearGradient>',
           '</defs>']
    # The shadow falls below the shape, outside the mask; a pressed key
    # sits lower and casts less.
    if not pressed:
        out.append(f'<rect x="{l - 0.5}" y="{t + 1.5}" width="{sw + 1}" height="{sh + 1.5}" '
                   f'rx="{rad + 0.5}" fill="#000000" fill-opacity="{g["shadow"] * 0.45:.2f}"/>')
    out.append(f'<rect x="{l}" y="{t + 1}" width="{sw}" height="{sh}" rx="{rad}" '
               f'fill="#000000" fill-opacity="{g["shadow"]:.2f}"/>')
    # The key itself, exactly the mask's shape.
    out.append(f'<rect x="{l}" y="{t + dy}" width="{sw}" height="{sh - dy}" rx="{rad}" '
               'fill="url(#edge)"/>')
    out.append(f'<rect x="{l + 1}" y="{t + 1 + dy}" width="{sw - 2}" height="{sh - 2 - dy}" '
               f'rx="{rad - 1}" fill="url(#body)"/>')
    if g["gloss"] > 0:
        out.append(f'<rect x="{l + 2}" y="{t + 2 + dy}" width="{sw - 4}" '
                   f'height="{(sh - 4) * 0.42:.2f}" rx="{max(rad - 2, 1)}" fill="#ffffff" '
                   f'fill-opacity="{g["gloss"]:.2f}"/>')
    out.append(symbol_svg(symbol, cx, cy, sh, g["symbol"]))
    out.append('</svg>')
    return "\n".join(out) + "\n"


def mask_svg(shape):
    w, h, l, t, r, b, rad = shape
    return (f'<svg xmlns="http://www.w3.org/2000/svg" version="1.2" baseProfile="tiny" '
            f'width="{w}" height="{h}" viewBox="0 0 {w} {h}">\n'
            f'<rect x="0" y="0" width="{w}" height="{h}" fill="#ffffff"/>\n'
            f'<rect x="{l}" y="{t}" width="{r - l + 1}" height="{b - t + 1}" rx="{rad}" '
            'fill="#000000"/>\n</svg>\n')


def main():
    for skin, shapes in SHAPES.items():
        folder = os.path.join(ROOT, skin, "faces")
        os.makedirs(folder, exist_ok=True)
        palette = PALETTES[SKIN_PALETTE[skin]]
        for size, shape in shapes.items():
            faces = ["large", "up", "down"] if size == "large" else ["small"]
            for face in faces:
                for state, look in palette.items():
                    name = os.path.join(folder, f"{face}_{state}.svg")
                    with open(name, "w") as f:
                        f.write(face_svg(shape, SYMBOLS[face], look, state == "pressed"))
            with open(os.path.join(folder, f"{size}_mask.svg"), "w") as f:
                f.write(mask_svg(shape))


if __name__ == "__main__":
    main()
