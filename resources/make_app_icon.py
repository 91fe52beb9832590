#!/usr/bin/env python3
"""Draws the Quorl application icon and writes it as a multi-size .ico file.

The mark is a rounded folder in the program's built-in accent colour (#527D70) with a white "Q"
ring and tail on its front panel. Every size is rendered from the same outline description with
signed distance fields, so edges are anti-aliased analytically. Below 64 pixels the rectangle edges
are snapped to the pixel grid and the strokes keep a minimum width, and below 32 pixels the ring
grows and its tail stays outside it, so the small sizes stay crisp and legible instead of being
scaled-down copies of the large one.

The icon holds 16, 20, 24, 32, 40, 48 and 64 pixel images as 32-bit DIBs with an AND mask, and the
256 pixel image as PNG, which every Windows version that runs the program reads.

Usage:
    python3 make_app_icon.py [OUTPUT]   writes the icon (default: quorl.ico beside this script)
    python3 make_app_icon.py --check    exits 1 when the committed quorl.ico differs from what
                                        this script draws

Only the standard library is used, and the output is byte-for-byte reproducible, so the committed
icon can always be checked against its source.
"""

import math
import os
import struct
import sys
import zlib

SIZES = (16, 20, 24, 32, 40, 48, 64, 256)
PNG_SIZES = (256,)

# Design grid: every coordinate below is in units of a 256-unit square.
DESIGN = 256.0

ACCENT = (82, 125, 112)
BACK = (58, 90, 80)
FRONT_TOP = (110, 158, 142)
FRONT_BOTTOM = ACCENT
MARK = (255, 255, 255)

# Folder outline.
BACK_RECT = (20.0, 44.0, 236.0, 212.0, 20.0)
TAB_RECT = (20.0, 28.0, 108.0, 72.0, 16.0)
# The slanted shoulder between the tab and the back panel, as a convex polygon.
SHOULDER = ((92.0, 28.0), (104.0, 28.0), (132.0, 56.0), (92.0, 56.0))
FRONT_RECT = (20.0, 80.0, 236.0, 222.0, 20.0)

# The "Q": a ring and a tail that crosses it at the lower right.
RING_CENTRE = (128.0, 151.0)
RING_OUTER = 46.0
RING_STROKE = 16.0
TAIL_FROM = (142.0, 165.0)
TAIL_TO = (172.0, 195.0)

# Soft shadow under the folder, drawn only where it has room to read as a shadow.
SHADOW_OFFSET = 4.0
SHADOW_BLUR = 8.0
SHADOW_ALPHA = 0.26
SHADOW_MIN_SIZE = 32

SNAP_BELOW = 64
SMALL_MARK_BELOW = 32
SMALL_RING_OUTER = 54.0
MIN_STROKE_PX = 1.6


def sd_round_rect(x, y, rect):
    left, top, right, bottom, radius = rect
    cx = (left + right) * 0.5
    cy = (top + bottom) * 0.5
    hx = (right - left) * 0.5 - radius
    hy = (bottom - top) * 0.5 - radius
    qx = abs(x - cx) - hx
    qy = abs(y - cy) - hy
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    inside = min(max(qx, qy), 0.0)
    return outside + inside - radius


def sd_convex_polygon(x, y, points):
    # Largest signed distance to the edge lines: exact on the edges, which is all the
    # anti-aliasing needs; the corners of this shape are hidden under the tab and the panel.
    worst = -1e9
    count = len(points)
    for i in range(count):
        ax, ay = points[i]
        bx, by = points[(i + 1) % count]
        ex, ey = bx - ax, by - ay
        length = math.hypot(ex, ey)
        if length == 0.0:
            continue  # an edge that snapping to the pixel grid has collapsed
        # Outward normal of a clockwise polygon in y-down coordinates.
        nx, ny = ey / length, -ex / length
        worst = max(worst, (x - ax) * nx + (y - ay) * ny)
    return worst


def sd_circle(x, y, centre, radius):
    return math.hypot(x - centre[0], y - centre[1]) - radius


def sd_capsule(x, y, a, b, radius):
    px, py = x - a[0], y - a[1]
    bx, by = b[0] - a[0], b[1] - a[1]
    h = max(0.0, min(1.0, (px * bx + py * by) / (bx * bx + by * by)))
    return math.hypot(px - bx * h, py - by * h) - radius


def coverage(distance, pixel):
    """Area coverage of a pixel by a shape, from its signed distance in design units."""
    return max(0.0, min(1.0, 0.5 - distance / pixel))


def smoothstep(edge0, edge1, value):
    t = max(0.0, min(1.0, (value - edge0) / (edge1 - edge0)))
    return t * t * (3.0 - 2.0 * t)


def over(dst, colour, alpha):
    """Composites a straight colour with an alpha over a premultiplied pixel."""
    if alpha <= 0.0:
        return dst
    r, g, b, a = dst
    keep = 1.0 - alpha
    return (colour[0] / 255.0 * alpha + r * keep, colour[1] / 255.0 * alpha + g * keep,
            colour[2] / 255.0 * alpha + b * keep, alpha + a * keep)


class Geometry:
    """The outline at one pixel size, snapped to the pixel grid for the small sizes."""

    def __init__(self, size):
        self.size = size
        self.pixel = DESIGN / size
        snap = size < SNAP_BELOW
        self.back = self._rect(BACK_RECT, snap)
        self.tab = self._rect(TAB_RECT, snap)
        self.front = self._rect(FRONT_RECT, snap)
        self.shoulder = tuple(self._point(p, snap) for p in SHOULDER)
        self.ring_centre = self._point(RING_CENTRE, snap)
        stroke = max(RING_STROKE, MIN_STROKE_PX * self.pixel)
        cx, cy = self.ring_centre
        if size < SMALL_MARK_BELOW:
            # A few pixels leave no room for a tail inside the ring: it would fill the hole. The
            # ring grows and the tail starts on the ring, reaching a whole pixel past it.
            self.ring_outer = SMALL_RING_OUTER
            start = SMALL_RING_OUTER - stroke * 0.5
            end = SMALL_RING_OUTER + self.pixel
            diagonal = math.sqrt(0.5)
            self.tail_from = (cx + start * diagonal, cy + start * diagonal)
            self.tail_to = (cx + end * diagonal, cy + end * diagonal)
        else:
            self.ring_outer = RING_OUTER
            self.tail_from = (TAIL_FROM[0] + cx - RING_CENTRE[0], TAIL_FROM[1] + cy - RING_CENTRE[1])
            self.tail_to = (TAIL_TO[0] + cx - RING_CENTRE[0], TAIL_TO[1] + cy - RING_CENTRE[1])
        self.ring_inner = self.ring_outer - stroke
        self.tail_radius = stroke * 0.5
        self.shadow = size >= SHADOW_MIN_SIZE

    def _point(self, point, snap):
        if not snap:
            return point
        return tuple(round(v / self.pixel) * self.pixel for v in point)

    def _rect(self, rect, snap):
        if not snap:
            return rect
        unit = self.pixel
        left, top, right, bottom = (round(v / unit) * unit for v in rect[:4])
        radius = rect[4]
        # A corner radius never exceeds what the snapped rectangle can hold.
        radius = min(radius, (right - left) * 0.5, (bottom - top) * 0.5)
        return (left, top, right, bottom, radius)


def render(size):
    """The image as rows of (r, g, b, a) bytes, straight (not premultiplied) alpha, top row first."""
    geo = Geometry(size)
    pixel = geo.pixel
    front_top, front_bottom = geo.front[1], geo.front[3]
    rows = []
    for py in range(size):
        row = []
        y = (py + 0.5) * pixel
        for px in range(size):
            x = (px + 0.5) * pixel
            value = (0.0, 0.0, 0.0, 0.0)
            if geo.shadow:
                d = sd_round_rect(x, y - SHADOW_OFFSET, geo.front)
                shade = SHADOW_ALPHA * (1.0 - smoothstep(-SHADOW_BLUR, SHADOW_BLUR, d))
                value = over(value, (0, 0, 0), shade)
            back = min(sd_round_rect(x, y, geo.back), sd_round_rect(x, y, geo.tab),
                       sd_convex_polygon(x, y, geo.shoulder))
            value = over(value, BACK, coverage(back, pixel))
            t = max(0.0, min(1.0, (y - front_top) / (front_bottom - front_top)))
            front_colour = tuple(FRONT_TOP[i] + (FRONT_BOTTOM[i] - FRONT_TOP[i]) * t for i in range(3))
            front = sd_round_rect(x, y, geo.front)
            value = over(value, front_colour, coverage(front, pixel))
            ring = max(sd_circle(x, y, geo.ring_centre, geo.ring_outer),
                       -sd_circle(x, y, geo.ring_centre, geo.ring_inner))
            tail = sd_capsule(x, y, geo.tail_from, geo.tail_to, geo.tail_radius)
            # The mark never spills past the front panel.
            mark = max(min(ring, tail), front)
            value = over(value, MARK, coverage(mark, pixel))
            row.append(unpremultiply(value))
        rows.append(row)
    return rows


def unpremultiply(value):
    r, g, b, a = value
    alpha = int(round(a * 255.0))
    if alpha == 0:
        return (0, 0, 0, 0)
    return (int(round(min(1.0, r / a) * 255.0)), int(round(min(1.0, g / a) * 255.0)),
            int(round(min(1.0, b / a) * 255.0)), alpha)


def encode_dib(rows):
    """A 32-bit BMP icon image: header, BGRA pixels bottom-up, then the 1-bit AND mask."""
    size = len(rows)
    mask_stride = ((size + 31) // 32) * 4
    pixels = bytearray()
    mask = bytearray()
    for row in reversed(rows):
        bits = bytearray(mask_stride)
        for x, (r, g, b, a) in enumerate(row):
            pixels += bytes((b, g, r, a))
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(pixels) + len(mask), 0, 0, 0, 0)
    return header + bytes(pixels) + bytes(mask)


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def encode_png(rows):
    size = len(rows)
    raw = bytearray()
    for row in rows:
        raw.append(0)  # filter: none
        for pixel in row:
            raw += bytes(pixel)
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header) + png_chunk(b"IDAT", zlib.compress(bytes(raw), 9)) +
            png_chunk(b"IEND", b""))


def build_icon():
    images = []
    for size in SIZES:
        rows = render(size)
        images.append((size, encode_png(rows) if size in PNG_SIZES else encode_dib(rows)))
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    body = b""
    for size, data in images:
        # A width and height of 0 stand for 256.
        directory += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
        body += data
    return directory + body


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    default = os.path.join(here, "quorl.ico")
    icon = build_icon()
    if len(argv) == 2 and argv[1] == "--check":
        with open(default, "rb") as committed:
            same = committed.read() == icon
        if not same:
            print("quorl.ico is out of date; run make_app_icon.py to redraw it", file=sys.stderr)
        return 0 if same else 1
    if len(argv) > 2:
        print(__doc__, file=sys.stderr)
        return 2
    output = argv[1] if len(argv) == 2 else default
    with open(output, "wb") as out:
        out.write(icon)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
