#!/usr/bin/env python3
"""Writes the seed corpus of the payload fuzzers (corpus/ beside this script).

Run by hand when the seeds should change; the files are kept in the repository. The
pictures are drawn with ImageMagick's `convert`; everything else is built here.
"""
import os
import struct
import subprocess
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def payload(entries):
    """Payload bytes for [(kind, data)]."""
    body = b"".join(d for _, d in entries)
    desc = b"".join(struct.pack("<I", len(d) | k << 24) for k, d in entries)
    size = 16 + len(desc) + len(body) + 8
    return b"..unavok" + struct.pack("<II", size, len(entries)) + desc + body + b"..unavok"


def footer(size, notice=b"seed"):
    return b"19760109" + struct.pack("<I", size) + notice.ljust(200, b"\0") + b"19760109"


def fake_pe(dlls=(b"KERNEL32.dll", b"USER32.dll")):
    b = bytearray(0x400)
    b[0:2] = b"MZ"
    struct.pack_into("<I", b, 0x3C, 0x40)
    b[0x40:0x44] = b"PE\0\0"
    struct.pack_into("<HH", b, 0x44, 0x14C, 1)
    struct.pack_into("<HH", b, 0x44 + 16, 224, 0x0102)
    opt = 0x58
    struct.pack_into("<H", b, opt, 0x10B)
    struct.pack_into("<I", b, opt + 60, 0x200)
    struct.pack_into("<H", b, opt + 68, 2)
    struct.pack_into("<I", b, opt + 92, 16)
    struct.pack_into("<II", b, opt + 96 + 8, 0x1000, (len(dlls) + 1) * 20)
    sect = opt + 224
    b[sect:sect + 6] = b".idata"
    struct.pack_into("<IIII", b, sect + 8, 0x200, 0x1000, 0x200, 0x200)
    at = 0x200 + (len(dlls) + 1) * 20 + 8
    for i, name in enumerate(dlls):
        struct.pack_into("<I", b, 0x200 + i * 20 + 12, 0x1000 + at - 0x200)
        b[at:at + len(name)] = name
        at += len(name) + 1
    return bytes(b)


def pictures():
    out = {}
    with tempfile.TemporaryDirectory() as tmp:
        def convert(name, *args):
            path = os.path.join(tmp, name)
            subprocess.run(["convert", *args, path], check=True)
            with open(path, "rb") as f:
                out[name] = f.read()
        convert("base.jpg", "-size", "8x8", "gradient:red-blue", "-quality", "50")
        convert("prog.jpg", "-size", "16x8", "plasma:fractal", "-seed", "1", "-interlace", "Plane", "-quality", "40")
        convert("grey.jpg", "-size", "8x8", "gradient:", "-colorspace", "Gray", "-quality", "50")
        convert("still.gif", "-size", "6x4", "xc:red", "-fill", "blue", "-draw", "point 1,1")
        convert("anim.gif", "-delay", "5", "-dispose", "Previous", "-loop", "3",
                "-size", "5x5", "xc:none", "-fill", "green", "-draw", "point 2,2",
                "(", "-size", "3x3", "xc:yellow", "-repage", "+1+1", ")",
                "(", "-size", "2x2", "xc:blue", "-repage", "+3+3", "-dispose", "Background", ")")
        convert("interlaced.gif", "-size", "4x9", "gradient:white-black", "-interlace", "GIF")
    return out


def write(folder, name, data):
    path = os.path.join(HERE, "corpus", folder)
    os.makedirs(path, exist_ok=True)
    with open(os.path.join(path, name), "wb") as f:
        f.write(data)


def main():
    pics = pictures()
    info = b"[other]\r\nhint1=h1\r\nhint2=\r\ntitle=Sea\r\nurl1=http://a/\r\nurl2=\r\nurl3=\r\n\r\n"
    credits = b"<b>credits</b>\r\nline\0hidden"
    typical = payload([(5, b"FWS\x06" + bytes(20)), (13, pics["anim.gif"]), (12, pics["base.jpg"]),
                       (20, b"ticker\r\n\r\n"), (10, credits), (9, info)])
    odd = payload([(7, b"unknown"), (11, pics["prog.jpg"]), (9, b""), (14, pics["still.gif"]),
                   (5, b""), (5, b"second movie")])
    pe = fake_pe()
    for folder in ("payload", "list"):
        write(folder, "typical.scr", pe + typical + footer(len(typical)))
        write(folder, "odd.scr", b"MZ" + odd + footer(len(odd)))
    write("payload", "typical.payload", typical)
    write("payload", "odd.payload", odd)
    write("list", "stub.exe", pe)
    write("list", "short-table.scr", payload([(5, b"x")])[:20] + b"..unavok" + footer(28))
    for name, data in pics.items():
        # The picture fuzzer reads the first byte as the decoder choice (odd: JPEG).
        write("picture", name, (b"\1" if name.endswith(".jpg") else b"\0") + data)


if __name__ == "__main__":
    main()
