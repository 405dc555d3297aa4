#!/usr/bin/env python3
"""Writes the EMF and shape fixtures (emf-*.rtf, shape-*.rtf) of this folder.

The picture, 2 x 1 inches (200 x 100 reference pixels): the left half a red
rectangle, a blue circle around (150, 50), a green line at y = 95 and the
word "Emf" in black.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.dirname(HERE)


def rec(kind, body):
    body = bytes(body)
    while len(body) % 4:
        body += b"\0"
    return struct.pack("<II", kind, 8 + len(body)) + body


def emf():
    records = []
    records.append(rec(39, struct.pack("<IIII", 1, 0, 0x0000FF, 0)))  # red brush
    records.append(rec(37, struct.pack("<I", 1)))
    records.append(rec(37, struct.pack("<I", 0x80000008)))  # NULL_PEN
    records.append(rec(43, struct.pack("<iiii", 0, 0, 100, 100)))
    records.append(rec(39, struct.pack("<IIII", 2, 0, 0xFF0000, 0)))  # blue brush
    records.append(rec(37, struct.pack("<I", 2)))
    records.append(rec(42, struct.pack("<iiii", 120, 20, 180, 80)))
    records.append(rec(38, struct.pack("<IIiiI", 3, 0, 3, 0, 0x00FF00)))  # green pen
    records.append(rec(37, struct.pack("<I", 3)))
    records.append(rec(87, struct.pack("<iiiiI", 0, 95, 200, 95, 2)
                       + struct.pack("<hhhh", 0, 95, 200, 95)))
    face = "Arial".encode("utf-16-le").ljust(64, b"\0")
    logfont = struct.pack("<iiiiiBBBBBBBB", -30, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0) + face
    records.append(rec(82, struct.pack("<I", 4) + logfont))
    records.append(rec(37, struct.pack("<I", 4)))
    records.append(rec(24, struct.pack("<I", 0)))  # text colour black
    records.append(rec(18, struct.pack("<I", 1)))  # transparent
    records.append(rec(22, struct.pack("<I", 24)))  # baseline
    text = "Emf".encode("utf-16-le")
    body = struct.pack("<iiiiIff", 0, 0, 0, 0, 1, 0, 0)
    body += struct.pack("<iiIIIiiiiI", 10, 60, 3, 76, 0, 0, 0, 0, 0, 0)
    records.append(rec(84, body + text))
    records.append(rec(14, struct.pack("<III", 0, 16, 20)))
    body = b"".join(records)
    header_size = 88
    total = header_size + len(body)
    header = struct.pack("<iiii", 0, 0, 199, 99) + struct.pack("<iiii", 0, 0, 5080, 2540)
    header += struct.pack("<IIIIHHIIIii", 0x464D4520, 0x10000, total, len(records) + 1, 5, 0,
                          0, 0, 0, 1000, 1000)
    header += struct.pack("<ii", 254, 254)
    return struct.pack("<II", 1, header_size) + header + body


def hexlines(data):
    h = data.hex()
    return "\r\n".join(h[i:i + 128] for i in range(0, len(h), 128))


def write(name, body):
    rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\r\n" + body + "}\r\n"
    with open(os.path.join(OUT, name), "w", newline="") as f:
        f.write(rtf)


SIZES = "\\picw5080\\pich2540\\picwgoal2880\\pichgoal1440"
PICT = "{\\pict\\emfblip" + SIZES + "\r\n" + hexlines(emf()) + "}"

write("emf-picture.rtf", "\\pard\\plain\\f0\\fs20 Vor " + PICT + " nach\\par\r\n")
write("emf-nonshppict.rtf",
      "\\pard\\plain\\f0\\fs20 Vor {\\nonshppict" + PICT + "} nach\\par\r\n")
# A floating shape anchored after "Vor ": its picture in the "pib" property,
# a copy in the shape result that readers with shapes leave out.
write("shape-floating.rtf",
      "\\pard\\plain\\f0\\fs20 Vor {\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright2880"
      "\\shpbottom1440\\shpwr3{\\sp{\\sn shapeType}{\\sv 75}}{\\sp{\\sn fFlipH}{\\sv 0}}"
      "{\\sp{\\sn pib}{\\sv " + PICT + "}}}"
      "{\\shprslt{\\*\\do\\dobxcolumn\\dobypara\\dodhgt8192\\dptxbx{\\dptxbxtext Kasten}}"
      "{\\pict\\emfblip" + SIZES + "\r\n" + hexlines(emf()) + "}}}nach\\par\r\n")
