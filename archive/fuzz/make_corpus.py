#!/usr/bin/env python3
"""Writes the seed corpus of the catalogue fuzz target: small valid and damaged archives.

Run once from anywhere; the files go to corpus/ beside this script and are kept in the
repository. Each file is named after what it shows.
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "corpus")


def u32(v):
    return struct.pack("<I", v & 0xFFFFFFFF)


def gzip_data(payload):
    """The member data the writer makes: gzip header with OS byte 0x0b, deflate, CRC, length."""
    c = zlib.compressobj(6, zlib.DEFLATED, -15, 8)
    body = c.compress(payload) + c.flush()
    head = bytes([0x1F, 0x8B, 8, 0, 0, 0, 0, 0, 0, 0x0B])
    return head + body + u32(zlib.crc32(payload)) + u32(len(payload))


def header(version=1):
    return u32(9) + b"\x01" + u32(version)


def trailer(count, total, before, length=21, extra=b""):
    """A trailer behind `before` bytes of archive."""
    return u32(length) + b"\x03" + u32(count) + u32(total) + extra + u32(length) + u32(
        before + length)


def record(name, compressed, size, attributes=0x20, time=0x01D0000000000000):
    """A member record alone, claiming `compressed` bytes of data behind it."""
    raw = name.encode("latin-1") + b"\x00"
    return (u32(25 + len(raw)) + b"\x02" + u32(compressed) + u32(size) + u32(time) +
            u32(time >> 32) + u32(attributes) + raw)


def member(name, payload):
    return record(name, len(gzip_data(payload)), len(payload)) + gzip_data(payload)


def closed(body, count, total, length=21, extra=b""):
    """body followed by its trailer; the archive starts at body's first byte."""
    return body + trailer(count, total, len(body), length, extra)


def archive(members):
    body = header()
    for name, payload in members:
        body += member(name, payload)
    return closed(body, len(members), sum(len(p) for _, p in members))


def main():
    os.makedirs(CORPUS, exist_ok=True)
    readme = b"Trazzle skin pack\r\n" * 3
    two = archive([("readme.txt", readme), ("sub\\red.bmp", b"BM" + bytes(40))])
    h = header()
    one = h + member("a.txt", b"abc")
    skip = u32(9) + b"\x07" + b"skip"
    cases = {
        "empty": b"",
        "header-only": h,
        "no-members": archive([]),
        "one-member": archive([("a.txt", b"abc")]),
        "two-members": two,
        "empty-member": archive([("empty.dat", b"")]),
        "no-header": closed(member("a.txt", b"abc"), 1, 3),
        "plain-data": closed(h + record("plain.txt", 8, 8) + b"not gzip", 1, 8),
        "trailer-25": closed(one, 1, 3, 25, b"\xAA" * 4),
        "trailer-count-wrong": closed(one, 2, 3),
        "trailer-length-wrong": one + u32(21) + b"\x03" + u32(1) + u32(3) + u32(22) +
        u32(len(one) + 21),
        "type-7-between": closed(h + member("a", b"1") + skip + member("b", b"2"), 2, 2),
        "second-header": closed(one + header(), 1, 3),
        "type-0": closed(one + u32(5) + b"\x00", 1, 3),
        "data-past-end": h + record("a.txt", 1000, 3) + b"abc",
        "name-no-zero": h + u32(30) + b"\x02" + u32(0) * 5 + b"abcde",
        "member-too-short": h + u32(20) + b"\x02" + u32(0) * 3 + b"\x00" * 3,
        "head-cut-short": two + b"\x05\x00",
        "records-after-trailer": closed(two + member("late.txt", b"late"), 3, 4),
        "huge-length": h + u32(0xFFFFFFF0) + b"\x02" + u32(0) * 5,
        "hostile-names": archive([("..\\up.dll", b"x"), ("C:\\abs.dll", b"x"),
                                  ("a:stream", b"x"), ("CON.txt", b"x"), ("\\\\?\\dev", b"x"),
                                  ("a/../b", b"x"), ("dots\\...\\f", b"x"),
                                  ("a\\\\b", b"x")]),
        "installer-tags": archive([("[TRAZZLE]\\TrazzleUninstall.exe", b"MZ"),
                                   ("[RECEIVE][InstCmd=-register][UninstCmd=-unregister]"
                                    "\\Zendrel.exe", b"MZ")]),
    }
    stub = b"MZ" + bytes(62) + b"stub program"
    cases["appended"] = stub + two
    cases["appended-bad-length"] = stub + two[:-4] + u32(len(two) + 1000)
    for name, data in cases.items():
        with open(os.path.join(CORPUS, name + ".ozf"), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
