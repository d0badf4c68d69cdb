#!/usr/bin/env python3
"""Draws the dialog's four images (the two X-ray lamps and the two emblems) into this folder.

The PNGs are committed beside this script; run it again only to change a picture:
    python3 ui/images/make_images.py
Standard library only. Every shape is a signed distance (negative inside, in pixels of the size at
which the picture is shown) and every pixel averages a grid of samples, which smooths the edges.
"""

import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SAMPLES = 4  # per axis: 16 samples a pixel

NAVY = (24, 58, 99)
BLUE = (46, 117, 182)
WHITE = (255, 255, 255)


# --- PNG -------------------------------------------------------------------------------------------


def write_png(name, width, height, pixels):
    """pixels: rows of (r, g, b, a) tuples, 8 bits each."""
    raw = bytearray()
    for row in pixels:
        raw.append(0)  # filter: none
        for r, g, b, a in row:
            raw += bytes((r, g, b, a))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)  # 8-bit RGBA
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(png)


def render(width, height, shown_width, shown_height, shade):
    """shade(x, y) -> (r, g, b, a) with a in 0..1, x and y in the coordinates of the shown size:
    a picture that the dialog stretches is drawn pre-distorted, so it looks right where it is shown."""
    sx = shown_width / width
    sy = shown_height / height
    rows = []
    for j in range(height):
        row = []
        for i in range(width):
            acc = [0.0, 0.0, 0.0, 0.0]
            for v in range(SAMPLES):
                for u in range(SAMPLES):
                    x = (i + (u + 0.5) / SAMPLES) * sx
                    y = (j + (v + 0.5) / SAMPLES) * sy
                    r, g, b, a = shade(x, y)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            n = SAMPLES * SAMPLES
            alpha = acc[3] / n
            if alpha <= 0.0:
                row.append((0, 0, 0, 0))
            else:
                row.append(tuple(min(255, round(c / acc[3])) for c in acc[:3]) + (round(alpha * 255),))
        rows.append(row)
    return rows


# --- shapes ----------------------------------------------------------------------------------------


def mix(c1, c2, t):
    t = max(0.0, min(1.0, t))
    return tuple(a + (b - a) * t for a, b in zip(c1, c2))


def over(top, bottom):
    """Porter-Duff 'over' of two (r, g, b, a) colours, a in 0..1."""
    ta, ba = top[3], bottom[3]
    a = ta + ba * (1 - ta)
    if a <= 0:
        return (0, 0, 0, 0)
    rgb = tuple((t * ta + b * ba * (1 - ta)) / a for t, b in zip(top[:3], bottom[:3]))
    return rgb + (a,)


def circle(x, y, cx, cy, r):
    return math.hypot(x - cx, y - cy) - r


def rounded_box(x, y, x0, y0, x1, y1, r):
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    hx, hy = (x1 - x0) / 2 - r, (y1 - y0) / 2 - r
    qx, qy = abs(x - cx) - hx, abs(y - cy) - hy
    return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - r


def segment(x, y, ax, ay, bx, by, r0, r1=None):
    """A stroke from a to b whose half-width runs from r0 to r1 (a tapered capsule)."""
    if r1 is None:
        r1 = r0
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(x - ax - t * dx, y - ay - t * dy) - (r0 + (r1 - r0) * t)


def ellipse_line(x, y, cx, cy, rx, ry):
    """Approximate distance to the outline of an ellipse (first-order, good near the outline)."""
    qx, qy = (x - cx) / rx, (y - cy) / ry
    k = math.hypot(qx, qy)
    if k == 0:
        return min(rx, ry)
    grad = math.hypot(qx / rx, qy / ry) / k
    return abs(k - 1) / grad


def tooth(x, y, cx, top, w):
    """A molar, w wide and 1.2 w high: two cusps, the crown, two tapering roots, and the rounded
    notch between the roots cut out of the filled outline."""
    u, v = (x - cx) / w, (y - top) / w
    filled = min(
        circle(u, v, -0.2, 0.3, 0.3),
        circle(u, v, 0.2, 0.3, 0.3),
        rounded_box(u, v, -0.5, 0.3, 0.5, 0.62, 0.06),
        segment(u, v, -0.3, 0.58, -0.2, 1.14, 0.2, 0.07),
        segment(u, v, 0.3, 0.58, 0.2, 1.14, 0.2, 0.07),
        segment(u, v, 0.0, 0.6, 0.0, 1.0, 0.3, 0.1),
    )
    notch = segment(u, v, 0.0, 0.78, 0.0, 1.4, 0.11, 0.24)
    return max(filled, -notch) * w


# --- lettering: "QUORVIK" as strokes in a box of 0.7 x 1 cap height --------------------------------

GLYPHS = {
    "Q": (0.74, [("e", 0.37, 0.5, 0.34, 0.49), ("s", 0.46, 0.72, 0.74, 1.02)]),
    "U": (0.7, [("s", 0.05, 0.0, 0.05, 0.6), ("s", 0.65, 0.0, 0.65, 0.6), ("lower", 0.35, 0.6, 0.3, 0.38)]),
    "O": (0.74, [("e", 0.37, 0.5, 0.34, 0.49)]),
    "R": (
        0.66,
        [
            ("s", 0.05, 0.0, 0.05, 1.0),
            ("s", 0.05, 0.0, 0.36, 0.0),
            ("s", 0.05, 0.52, 0.36, 0.52),
            ("right", 0.36, 0.26, 0.26, 0.26),
            ("s", 0.3, 0.52, 0.64, 1.0),
        ],
    ),
    "V": (0.72, [("s", 0.0, 0.0, 0.36, 1.0), ("s", 0.72, 0.0, 0.36, 1.0)]),
    "I": (0.1, [("s", 0.05, 0.0, 0.05, 1.0)]),
    "K": (0.64, [("s", 0.05, 0.0, 0.05, 1.0), ("s", 0.64, 0.0, 0.05, 0.62), ("s", 0.24, 0.44, 0.66, 1.0)]),
}


def glyph_distance(strokes, u, v, half):
    d = 1e9
    for kind, a, b, c, e in strokes:
        if kind == "s":
            d = min(d, segment(u, v, a, b, c, e, half))
        elif kind == "e":
            d = min(d, ellipse_line(u, v, a, b, c, e) - half)
        elif kind == "lower" and v >= b:  # lower half of an ellipse
            d = min(d, ellipse_line(u, v, a, b, c, e) - half)
        elif kind == "right" and u >= a:  # right half of an ellipse
            d = min(d, ellipse_line(u, v, a, b, c, e) - half)
    return d


def text_distance(x, y, text, left, top, height, half, gap=0.22):
    u, v = (x - left) / height, (y - top) / height
    d = 1e9
    pen = 0.0
    for ch in text:
        advance, strokes = GLYPHS[ch]
        if -0.3 < u - pen < advance + 0.3:
            d = min(d, glyph_distance(strokes, u - pen, v, half / height))
        pen += advance + gap
    return d * height


def text_width(text, height, gap=0.22):
    return (sum(GLYPHS[ch][0] for ch in text) + gap * (len(text) - 1)) * height


# --- the pictures ----------------------------------------------------------------------------------


def lamp(base, light):
    """A round indicator lamp in a grey bezel, lit from the upper left."""

    def shade(x, y):
        d_outer = circle(x, y, 32, 32, 30)
        if d_outer > 0:
            return (0, 0, 0, 0)
        d_lens = circle(x, y, 32, 32, 24.5)
        if d_lens > 0:
            ring = mix((215, 215, 215), (105, 105, 105), (y - 2) / 60)
            edge = (70, 70, 70) if d_outer > -1.2 or d_lens < 1.2 else ring
            return edge + (1.0,)
        t = math.hypot(x - 27, y - 25) / 30
        color = mix(light, base, t * 1.4) if t < 0.7 else mix(base, tuple(c * 0.55 for c in base), (t - 0.7) / 0.4)
        glint = max(0.0, 1 - math.hypot((x - 26) / 12, (y - 19) / 7))
        return over(WHITE + (0.75 * glint ** 0.7,), color + (1.0,))

    return shade


def small_emblem(x, y):
    """48 x 30: the sensor as a navy badge with the tooth in front."""
    d_badge = rounded_box(x, y, 1, 1, 47, 29, 6)
    if d_badge > 0:
        return (0, 0, 0, 0)
    color = mix(BLUE, NAVY, y / 30) + (1.0,)
    d = tooth(x, y, 24, 3.5, 19.5)
    if d < -1.3:
        return WHITE + (1.0,)
    if d < 0:
        return (210, 225, 240, 1.0)
    return color


def large_emblem(x, y):
    """Drawn for 231 x 271, the size at which the About dialog shows it: a rounded panel, the sensor
    behind a tooth, and the name underneath."""
    d_panel = rounded_box(x, y, 1, 1, 230, 270, 18)
    if d_panel > 0:
        return (0, 0, 0, 0)
    color = mix((255, 255, 255), (214, 229, 244), y / 271) + (1.0,)
    if d_panel > -1.5:
        color = (160, 185, 210, 1.0)

    d_sensor = rounded_box(x, y, 78, 38, 196, 176, 22)
    if d_sensor < 0:
        sensor = mix(BLUE, NAVY, (x - 78 + y - 38) / 250)
        if d_sensor > -2:
            sensor = NAVY
        color = sensor + (1.0,)
    # The sensor's active area: a thin lighter frame inside it.
    d_area = abs(rounded_box(x, y, 92, 52, 182, 162, 12)) - 1.2
    if d_area < 0 and d_sensor < 0:
        color = over((120, 170, 220, 0.7), color)

    d_tooth = tooth(x, y, 102, 40, 100)
    if d_tooth < -3.5:
        shine = mix((255, 255, 255), (226, 236, 246), (x - 52) / 100)
        color = shine + (1.0,)
    elif d_tooth < 0:
        color = NAVY + (1.0,)

    height, half = 30, 3.1
    name = "QUORVIK"
    d_text = text_distance(x, y, name, (231 - text_width(name, height)) / 2, 206, height, half)
    if d_text < 0:
        color = NAVY + (1.0,)
    d_rule = segment(x, y, 40, 251, 191, 251, 1.0)
    if d_rule < 0:
        color = BLUE + (1.0,)
    return color


def main():
    write_png("button_Green.png", 64, 64, render(64, 64, 64, 64, lamp((20, 170, 40), (170, 255, 160))))
    write_png("button_Red.png", 64, 64, render(64, 64, 64, 64, lamp((200, 25, 25), (255, 170, 150))))
    write_png("QVK-LogoSmall.png", 48, 30, render(48, 30, 48, 30, small_emblem))
    # The About dialog stretches the 493 x 312 picture into its 231 x 271 label.
    write_png("QVK-Logo.png", 493, 312, render(493, 312, 231, 271, large_emblem))


if __name__ == "__main__":
    main()
