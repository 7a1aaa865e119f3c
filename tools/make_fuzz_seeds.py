#!/usr/bin/env python3
"""Writes the fuzz seeds that are made rather than typed: the binary formats' valid inputs that
reach the paths worth fuzzing and a few broken ones, and long regular texts. The other seeds
in the same folders are written by hand. The seeds are committed; run this from anywhere to make
them again after a format changes. Needs the zstd command."""

import hashlib
import lzma
import os
import struct
import subprocess
import tempfile
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def u32(*values):
    return struct.pack("<%dI" % len(values), *values)


def zstd(data, *options):
    """A zstd frame of data; from a file, so that the frame records its content size, unless
    the options say otherwise."""
    with tempfile.TemporaryDirectory() as scratch:
        path = os.path.join(scratch, "data")
        with open(path, "wb") as f:
            f.write(data)
        return subprocess.run(["zstd", "-q", "-c", *options, path], check=True,
                              stdout=subprocess.PIPE).stdout


def xz(data, check=lzma.CHECK_CRC64, preset=1):
    return lzma.compress(data, format=lzma.FORMAT_XZ, check=check, preset=preset)


def xz_with_dictionary_byte(data, dictionary):
    """An xz stream whose block header asks for another LZMA2 dictionary (its size byte: 40 is
    4 GiB, above 40 is invalid), with the header's CRC32 made right again."""
    stream = bytearray(xz(data))
    header = 12  # the stream header's size; the block header follows, 12 bytes for one filter
    assert stream[header] == 2 and stream[header + 2:header + 5] == b"\x21\x01\x10"
    stream[header + 5] = dictionary
    stream[header + 8:header + 12] = struct.pack("<I", zlib.crc32(stream[header:header + 8]))
    return bytes(stream)


def flipped(data, at):
    return data[:at] + bytes([data[at] ^ 0x5A]) + data[at + 1:]


# The size the decompression harness and archive entries expect: 1 MiB.
MEGABYTE = (b"The engine reads this text again and again, line after line.\n" * 20000)[:1 << 20]


def lexer_seeds():
    """The scanner harness runs one operation after another, picked by the step; runs of each
    kind of token meet every operation. The first byte ("3": hash and line comments) picks the
    lexer's options, and the text after it is one logical line: all but its first token stand
    further right."""
    runs = ["(", "( a )", "( ( b ) c )", "0x1F", "0xZZ", "0b101", "0o17", "64k", "2M",
            "99999999999999999999k", "-5", "- 9223372036854775809", "-9223372036854775808", "+7",
            "18446744073709551616", "9223372036854775808", "1.5e3", "2.5px", "10px", "a/b/c",
            "x/", '"s"', "'q'", "{", "::", "x", "0xFFFFFFFFFFFFFFFFF", "0xAbC"]
    text = "3runs\n" + "".join("  " + "  ".join([r] * 8) + "\n" for r in runs)
    text += "head\n  child one\n    grandchild (x)\n  child two\nnext\n"
    return {"token_runs": text.encode("ascii")}


def unicode_seeds():
    text = "plain, Grüße, мир, 日本語, 😀 \U0010ffff and a NUL \0 inside"
    return {
        "utf8_mixed": text.encode("utf-8"),
        "utf8_overlong": b"a\xc0\xafb\xe0\x80\xafc\xc1\xbf",
        "utf8_surrogates": b"x\xed\xa0\x80\xed\xbf\xbfy",
        "utf8_truncated": b"abc\xe2\x82 def\xf0\x9f\x98",
        "utf8_stray_bytes": b"\x80\xbf x \xfe\xff y \xc3",
        "utf8_above_unicode": b"\xf4\x90\x80\x80 \xf8\x88\x80\x80\x80",
        "utf16_pairs": "a😀b".encode("utf-16-le") + b"\x00\xd8c\x00\x00\xdc!",
        "utf16_text": "Grüße, мир 😀".encode("utf-16-le"),
    }


def decompress_seeds():
    short = b"hello, archive\n"
    half = MEGABYTE[:1 << 19]
    megabyte_xz = xz(MEGABYTE)
    megabyte_zstd = zstd(MEGABYTE, "-19")
    short_zstd = zstd(short)
    return {
        "xz_megabyte": megabyte_xz,
        "xz_two_streams_padded": xz(half, lzma.CHECK_SHA256) + b"\0" * 4 +
        xz(MEGABYTE[1 << 19:], lzma.CHECK_NONE),
        "xz_short": xz(short, lzma.CHECK_CRC32),
        "xz_corrupt": flipped(xz(short), 30),
        "xz_truncated": megabyte_xz[:len(megabyte_xz) // 2],
        "lzma_alone": lzma.compress(short, format=lzma.FORMAT_ALONE),
        "xz_dictionary_too_large": xz_with_dictionary_byte(short, 40),
        "xz_invalid_dictionary": xz_with_dictionary_byte(short, 41),
        "zstd_megabyte": megabyte_zstd,
        "zstd_megabyte_of_zeros": zstd(b"\0" * (1 << 20)),
        "zstd_truncated": megabyte_zstd[:len(megabyte_zstd) * 2 // 3],
        "zstd_short": short_zstd,
        "zstd_without_size": zstd(short, "--no-content-size"),
        "zstd_too_large": zstd(b"\0" * (4 << 20)),
        "zstd_corrupt": flipped(zstd(MEGABYTE), 20),
        "zstd_skippable_first": u32(0x184D2A50, 4) + b"skip" + short_zstd,
        "text_utf16le_crlf": b"\xff\xfe" + "line\r\nдва\r\nthree".encode("utf-16-le"),
        "text_utf16be_pair": b"\xfe\xff" + "😀 big end\n".encode("utf-16-be"),
        "text_utf16_lone_surrogate": b"\xff\xfe" + b"a\x00\x00\xd8b\x00",
        "text_utf8_bom_mixed_ends": b"\xef\xbb\xbfa\r\nb\rc\n\xff end",
    }


# Resource archives: signature, the entries' bytes, the directory, the 8-byte trailer.
OLD_SIGNATURE = b"quorvell archive"
SIGNATURE = b"tarvine archive\0"
STORED, XZ, ZSTD = 0, 1, 2


def res_entry(name, data, method=STORED):
    stored = {STORED: data, XZ: xz(data), ZSTD: zstd(data)}.get(method, data)
    return {"name": name.encode("utf-8"), "stored": stored, "method": method, "size": len(data),
            "stored_size": len(stored), "name_length": len(name.encode("utf-8")), "sha512": None}


def res_archive(entries, version=1, base_offset=0, count=None):
    out = OLD_SIGNATURE if version < 0 else SIGNATURE + u32(version & 0xFFFFFFFF)
    offsets = []
    for e in entries:
        offsets.append((len(out) - base_offset) & 0xFFFFFFFF)
        out += e["stored"]
    directory_at = len(out)
    out += u32(len(entries) if count is None else count)
    for e, offset in zip(entries, offsets):
        out += u32(e["name_length"] & 0xFFFFFFFF) + e["name"]
        out += u32(offset, e["stored_size"], e["size"])
        if version >= 0:
            out += u32(e["method"])
        if version > 0:
            out += e["sha512"] or hashlib.sha512(e["stored"]).digest()
    return out + u32((directory_at - base_offset) & 0xFFFFFFFF, base_offset)


def res_archive_seeds():
    def mixed():
        return [res_entry("data/a.txt", b"stored text\n"),
                res_entry("data/b.txt", MEGABYTE[:3000], XZ),
                res_entry("empty", b""),
                res_entry("text/c.txt", "zstd, ünïcode\n".encode("utf-8") * 40, ZSTD)]

    bad_sum = mixed()
    bad_sum[0]["sha512"] = b"\0" * 64
    wrong_size = mixed()
    wrong_size[1]["size"] = 2999
    wrong_size[3]["size"] = 1 << 30
    unknown_method = [res_entry("odd", b"kept as stored", method=7)]
    negative_name = res_entry("x", b"y")
    negative_name["name_length"] = -1
    past_end = res_entry("big", b"z" * 8)
    past_end["stored_size"] = 1 << 20
    twice = [res_entry("same", b"first"), res_entry("same", b"second, kept")]
    good = res_archive(mixed())
    return {
        "version1_mixed": good,
        "version1_base_offset": res_archive(mixed(), base_offset=100),
        "version0_methods": res_archive(mixed(), version=0),
        "old_signature": res_archive([res_entry("a", b"one"), res_entry("b/c", b"two")], -1),
        "checksum_mismatch": res_archive(bad_sum),
        "size_mismatch": res_archive(wrong_size),
        "unknown_method_and_repeated_name": res_archive(unknown_method + twice, version=0),
        "count_out_of_range": res_archive(mixed(), count=1000),
        "negative_name_length": res_archive([negative_name], version=0),
        "directory_past_end": good[:-8] + u32(len(good) * 2, 0),
        "data_past_end": res_archive([past_end], version=0),
        "no_trailer": SIGNATURE + u32(1) + b"abc",
        # The count fits what is left, but the one record's name leaves too little for the rest.
        "truncated_directory": SIGNATURE + u32(0) + u32(1, 10) + b"abcdefghij" + u32(0, 0) +
        u32(20, 0),
        "version_cut": SIGNATURE + b"\1\0",
        "not_an_archive": b"PK\3\4 a different archive format",
    }


# Software draws, read as sw_draw.cpp reads them. A coordinate byte below 200 is a small value
# (its remainder by 31, less 9); from 200 on, four more bytes give a 16-bit value.
def coordinate(value):
    if -9 <= value <= 21:
        return bytes([value + 9])
    return bytes([255]) + struct.pack(">I", value & 0xFFFF)


def fixed(pixels, fraction=0):
    """A 16.16 value: a coordinate and the high byte of its fraction."""
    return bytes([0]) + coordinate(pixels) + bytes([fraction])


def raw_fixed(word):
    return bytes([255]) + struct.pack(">I", word & 0xFFFFFFFF)


def area(x0, y0, x1, y1):
    return coordinate(x0) + coordinate(y0) + coordinate(x1) + coordinate(y1)


def source(width, height, keyed_every=3, top=0x80):
    """Pixels as the harness reads them: every so many one that a byte below 64 makes fully
    transparent (top byte 0xFF), the others with the given top byte (0 is opaque)."""
    out = bytes([width, height])
    for i in range(width * height):
        if keyed_every and i % keyed_every == 0:
            out += bytes([0])
        else:
            out += bytes([200]) + struct.pack(">I", top << 24 | (i * 0x1F3D5B) & 0xFFFFFF)
    return out


def state(mode, mirror_x=False, mirror_y=False, swap=False, alpha=None, transforms=(b"\0",)):
    flags = mode | bool(mirror_x) << 3 | bool(mirror_y) << 4 | bool(swap) << 5
    flags |= (alpha is not None) << 6 | (len(transforms) > 1) << 7
    out = bytes([flags])
    if alpha is not None:
        out += bytes([alpha])
    return out + b"".join(transforms)


def corners(points):
    return b"".join(fixed(x, fx) + fixed(y, fy) + fixed(u) + fixed(v)
                    for (x, fx), (y, fy), u, v in points)


SQUARE = corners([((1, 0), (1, 0), 0, 0), ((9, 0), (1, 0), 4, 0),
                  ((9, 0), (7, 0), 4, 4), ((1, 0), (7, 0), 0, 4)])
TILTED = corners([((6, 128), (-2, 64), 0, 0), ((15, 0), (4, 0), 4, 0),
                  ((7, 0), (11, 192), 4, 4), ((-3, 0), (5, 0), 0, 4)])


def draw(entry, draw_state, quad, *tail):
    return bytes([entry]) + draw_state + quad + b"".join(tail)


def sw_draw_seeds():
    grey_tint = b"\1"
    tints = b"\2" + struct.pack(">III", 0x00FF0000, 0x0000FF00, 0x80808080)
    matrix = b"\3" + b"".join(struct.pack(">I", (i * 0x00410041) & 0xFFFFFFFF)
                              for i in range(12))
    return {
        # One-to-one and scaled copies in every mode, mirrored and turned, the last mode unknown.
        "bitmaps": source(4, 4) + b"".join(
            draw(0, state(mode, mode & 1, mode & 2, mode & 4), SQUARE,
                 area(mode - 2, 1, mode + 2, 5), area(0, 0, 4, 4))
            for mode in range(8)),
        "scaled_bitmaps": source(3, 2) + draw(0, state(0), SQUARE, area(-4, -3, 17, 12),
                                              area(0, 0, 3, 2)) +
        draw(0, state(1, alpha=128), SQUARE, area(2, 2, 3, 3), area(3, 2, 0, 0)),
        "fills": source(0, 0) + b"".join(
            draw(1, state(mode, alpha=40 * mode, transforms=(tints, grey_tint)), SQUARE,
                 struct.pack(">I", 0x11223344 * mode & 0xFFFFFFFF), area(-3, 2 * mode - 5, 15, 20))
            for mode in range(7)),
        "quads": source(4, 4, 2) + b"".join(
            draw(entry, state(mode, transforms=(matrix,)), quad)
            for entry, mode, quad in ((2, 0, SQUARE), (6, 1, TILTED), (6, 4, SQUARE),
                                      (2, 6, TILTED))),
        "clipped_quads": source(4, 4) + draw(7, state(0), TILTED, area(2, 1, 10, 8)) +
        draw(3, state(3, alpha=200), SQUARE, area(-5, -5, 40, 40)) +
        draw(7, state(5), TILTED, area(8, 8, 2, 2)) + b"".join(
            draw(3 + 4 * (mode % 2), state(mode, transforms=(tints, matrix)), TILTED,
                 area(mode - 3, 0, 12, 9 - mode))
            for mode in range(7)),
        # Opaque and keyed sources, lit and unlit transforms apart, so that each pixel kind runs.
        "opaque_source": source(4, 4, keyed_every=0, top=0) + b"".join(
            draw(entry, state(mode, transforms=(b"\0", tints) if mode % 2 else (grey_tint,)),
                 SQUARE if entry == 0 else TILTED, area(0, 0, 6, 6), area(0, 0, 4, 4))
            for entry in (0, 6) for mode in range(7)),
        "keyed_source": source(4, 4, keyed_every=2, top=0) + b"".join(
            draw(6, state(mode, alpha=255 if mode < 4 else 90), SQUARE) for mode in range(7)),
        # Corners far outside the target and values at the ends of the 16.16 range.
        "extremes": source(1, 8) + draw(6, state(0), corners(
            [((-30000, 0), (-30000, 0), 0, 0), ((30000, 255), (-5, 0), 1, 0),
             ((30000, 0), (30000, 0), 1, 8), ((0, 0), (20, 0), 0, 8)])) +
        draw(4, state(2), raw_fixed(0x7FFFFFFF) + raw_fixed(0x80000000) + raw_fixed(0) +
             raw_fixed(0xFFFFFFFF) + b"".join(fixed(v) for v in range(12)),
             area(-32768, -32768, 32767, 32767), area(0, 0, 1, 8)) +
        draw(1, state(0), SQUARE, struct.pack(">I", 0xFFFFFFFF), area(32767, 0, -32768, 9)),
    }


def text_seeds():
    def block(width, text):
        return struct.pack("<h", width) + text.encode("utf-8", "surrogateescape")

    story = ("The gate creaks open.\nA {ffcc00:golden} key lies in the dust, "
             "{00ff00:green moss} all around it, and a note: \"Take it.\"")
    return {
        "story": block(160, story),
        "narrow": block(8, "one char each"),
        "no_room": block(0, "ab\ncd"),
        "negative_width": block(-300, "{ff0000:red} line"),
        "long_word": block(40, "Supercalifragilistic and anotherverylongword " * 3),
        "blanks_and_feeds": block(100, "\n\nlead   spaces   \n  trailing   \n\n  end  "),
        "broken_markup": block(120, "{zz:bad} {12 :x} }} {ff0000:a{00ff00:b}c} {   f: x {"),
        "utf8": block(64, "Grüße, мир 日本 😀 \udcff\udcc3 lenient"),
        "wide": block(0x7FFF, "x" * 200 + "\n" + "y " * 150),
    }


def catalogue(entries, order="<", magic=0x950412DE, revision=0, count=None,
              translations_at=None, offset_shift=0, length_shift=0):
    """A message catalogue in the binary gettext layout."""
    n = len(entries)
    translations_at = 28 + 8 * n if translations_at is None else translations_at
    at = 28 + 16 * n
    strings = b""
    tables = [b"", b""]
    for column in (0, 1):
        for entry in entries:
            s = entry[column].encode("utf-8")
            tables[column] += struct.pack(order + "II", len(s) + length_shift, at + offset_shift)
            strings += s + b"\0"
            at += len(s) + 1
    header = struct.pack(order + "7I", magic, revision, n if count is None else count, 28,
                         translations_at, 0, 0)
    return header + tables[0] + tables[1] + strings


# Russian, as the harness reads catalogues: three plural forms. Its arguments are "1", "-1",
# "22" and "x", so a numeric placeholder on the fourth fails as the formatter must let it.
MESSAGES = [
    ("", "Project-Id-Version: seeds\nPlural-Forms: nplurals=3;\n"),
    ("%1% file(s)", "%&1[%1% файл%|%1% файла%|%1% файлов%]"),
    ("%s and %s", "%s и %s"),
    ("%3#% place", "%3#f% место, %2:en#% по-английски"),
    ("%&3:pl[one%|few%|many%]", "%&3:pl[один%|несколько%|много%]"),
    ("100%% sure", "100%% уверен%"),
    ("%4#% apples", "%4#% яблок"),
    ("%9% missing", "%9% нет"),
    ("%q unknown", "%q неизвестно"),
    ("%&1 no bracket", "%&1 без скобки"),
    ("%1 unclosed", "%1 без конца"),
    ("%0% and %4294967297%", "%0% и %4294967297%"),
    ("%&2[%&1[a%|b%]%|c%] nested", "%&2[%&1[а%|б%|в%]%|г%|д%] вложено"),
    # The plural rules of other languages, by override.
    ("rules", "".join("%%&3:%s[0%%|1%%|2%%|3%%|4%%|5%%] " % language
                      for language in ("en", "fr", "lv", "ga", "ro", "lt", "cs", "pl", "sl", "ar",
                                       "xx", "")) + "%&2:ar[0%|1%|2%|3%|4%|5%]"),
    ("ordinals", "%1:en#% %3:en#% %2:en#% %1:fr#f% %1:fr#% %3:es#f% %3:it#% %3:nl#% %3:ga#% "
     "%3:sv#% %3:ru#%"),
]


def catalogue_seeds():
    return {
        "messages": catalogue(MESSAGES),
        "messages_big_endian": catalogue(MESSAGES[:4], order=">"),
        "no_messages": catalogue([]),
        "bad_magic": catalogue(MESSAGES[:2], magic=0x12345678),
        "revision_1": catalogue(MESSAGES[:2], revision=1),
        "huge_count": catalogue(MESSAGES[:2], count=0x20000000),
        "offset_past_end": catalogue(MESSAGES[:3], offset_shift=4096),
        "length_past_end": catalogue(MESSAGES[:3], length_shift=300),
        "table_past_end": catalogue(MESSAGES[:2], translations_at=5000),
        "truncated": catalogue(MESSAGES[:3])[:40],
        "short_header": catalogue([])[:10],
    }


# The round-trip harness's steps (game/state/fuzz/round_trip.cpp), as the input bytes each place
# holder takes: {v} two, every other one.
ROUND_TRIP_STEPS = [
    "{o}{e}{v}", "{o}{k}{v}", "{o}{k}{v}", "{g}{n}", "{n}{n}{n}{n}", "{n}{t}{n}",
    "{t}{n}{t}{n}", "{i}{n}{i}{i}", "{n}{n}{n}{m}{v}", "{n}{n}{n}{n}{n}{i}{n}{n}{n}",
    "{n}{n}{n}{t}{n}{n}{n}{n}{n}", "{n}{s}{n}{n}{n}{n}{p}{n}{n}{n}{n}{n}{n}{i}{n}", "{o}{t}{n}",
    "{o}{t}{n}{n}{v}{v}{v}", "{b}", "", "{n}{m}{v}{v}{v}{k}{v}",
]
ROUND_TRIP_LEVELS = ["street", "den", "yard", "bench_hall", "shop", "overland", "cellar"]


def round_trip_seeds():
    """Each level of the demo, every step once in turn with values drawn from a fixed sequence,
    ticks between them, and lists nested thousands deep in some of them."""
    seeds = {}
    state = 65

    def draw():
        nonlocal state
        state = (state * 1103515245 + 12345) % 2**31
        return state >> 16 & 0xFF

    def step(index, nested_depth=None):
        data = bytearray([index])
        if index == 14:
            # The nesting's two loops: up to 40 and 60 rounds.
            outer, inner = nested_depth if nested_depth else (draw() % 40, draw() % 60)
            data += bytes([outer, inner])
        for holder in ROUND_TRIP_STEPS[index].split("}"):
            if holder:
                data += bytes([draw() for _ in range(2 if holder == "{v" else 1)])
        return bytes(data)

    ticks = len(ROUND_TRIP_STEPS)
    for level, name in enumerate(ROUND_TRIP_LEVELS):
        data = bytearray([level % 3, level])
        for index in range(len(ROUND_TRIP_STEPS)):
            data += step(index)
            data += bytes([ticks + index % 2, 4, 6])
        seeds["round_trip_" + name] = bytes(data)
    # Magic enough for every spell, then saved as each is cast: the frost, the lightning, the
    # fire.
    for held in (50, 62, 78):
        magic = bytes([4, 19, 19, 19, 19])  # mhp, mmp, hp and mp 999
        seeds["round_trip_spells_%d" % held] = bytes([1, 3]) + magic + bytes([ticks, 0, held])
    # 20 x 30 = 651 lists, one in another; then 39 x 59 = 2,301.
    seeds["round_trip_nesting"] = bytes([1, 3]) + step(14, (19, 29))
    seeds["round_trip_nesting_deep"] = bytes([1, 3]) + step(14, (39, 58))
    # A chain the game meets through objects: a toad holds lists nested 40 x 59 + 1 = 2,361 deep
    # (step 14, aux0), then a shadow companion, placed before the toad for its lower z, keeps the
    # game's objects in aux0 and more of them in aux1 (step 16: at the heroine, its init's value
    # 1, its frame 2), so that the saved game writes the toad and its lists inside the shadow's
    # list; ticks, the state kept as the snapshot (step 15), ticks.
    shadow = bytes([16, 0, 3, 0, 1, 3, 4, 3, 3, 5, 0, 2])
    seeds["round_trip_deep_chain"] = (bytes([1, 3, 14, 39, 58, 0]) + shadow + bytes([17, 10, 60])
                                      + bytes([15]) + bytes([17, 4, 0]))
    # The shapes past the ticks' two steps (19 on): objects holding one another. In the hall: a
    # list holding itself in a monster; a toad 63 pixels ahead in the bolt's path, ten ticks for
    # the bolt to strike it, then the game's objects in a monster and in a list it holds with
    # itself; chains of 50,000 lists in a toad, the innermost holding the outermost or not.
    shapes = len(ROUND_TRIP_STEPS) + 2
    seeds["round_trip_list_holding_itself"] = bytes([1, 3, shapes, 1, 5, 13, 0, 0, 17, 4, 6])
    seeds["round_trip_bolts_held"] = bytes([1, 3, shapes + 1, 13, 0, 0, 0, 5, 17, 10, 0,
                                            shapes + 2, 13, 0, 17, 2, 0])
    seeds["round_trip_chain_50000"] = bytes([1, 3, shapes + 3, 0, 0, 17, 2, 0])
    seeds["round_trip_chain_50000_cyclic"] = bytes([1, 3, shapes + 3, 1, 1, 17, 2, 0])
    return seeds


def stream_varint(value):
    """An object stream's varint: seven bits a byte, the last byte's bit 6 the sign."""
    out = bytearray()
    while value >= 64 or value < -64:
        out.append(value & 0x7F | 0x80)
        value >>= 7
    out.append(value & 0x7F)
    return bytes(out)


def stream_item(text):
    return stream_varint(len(text)) + text.encode()


def object_stream_seeds():
    """Streams of the object-stream harness (game/script/serialization/fuzz/object_stream.cpp),
    each after the header the harness puts first: every class of it that holds others, sets of
    objects (a bolt's shape) inside lists and records, cycles, and chains 50,000 deep."""
    def new(number, name):
        return stream_varint(number) + stream_item(name)

    def lst(number, count):
        return new(number, "list_object") + stream_varint(count)

    def struck(number, count):
        return new(number, "struck_set") + stream_varint(count)

    seeds = {}
    # [L, 5] where L is the list itself.
    seeds["list_holding_itself"] = b"\0" + lst(1, 2) + stream_varint(1) + b"\0" + stream_varint(5)
    # A list holding a set that holds a list and itself, then a record whose list holds the set:
    # the set is read whole before the rest.
    seeds["struck_set_in_list"] = (
        b"\0" + lst(1, 3) + struck(2, 3) + lst(3, 1) + b"\0\x07" + stream_varint(2) + b"\0"
        + stream_varint(9) + new(4, "record") + b"\x01\x78\xe9\x80\x7f\xff\xff\x03\x7f\xc0\x00"
        + stream_item("hi") + stream_varint(2) + lst(5, 1) + stream_varint(2) + b"\x02ab"
        + b"\0\x2a")
    # A set holding a list holding the set, a fragile holding the set, each a value of its own.
    seeds["struck_set_cycle"] = (
        b"\0" + struck(1, 1) + lst(2, 1) + stream_varint(1) + b"\x05"
        + new(3, "fragile") + stream_varint(1) + b"\x01")
    depth = 50000
    chain = b"".join(lst(i, 1) for i in range(1, depth + 1))
    # Lists each holding the next; the last holds nothing, or the first, or itself.
    seeds["chain_50000"] = b"\0" + chain[:-1] + stream_varint(0)
    seeds["chain_50000_cyclic"] = b"\0" + chain + stream_varint(1)
    seeds["chain_50000_bottom_holds_itself"] = b"\0" + chain + stream_varint(depth)
    # Sets each holding the next and a list holding the first.
    sets = b"".join(struck(2 * i - 1, 2) + lst(2 * i, 1) + stream_varint(1)
                    for i in range(1, depth // 2 + 1))
    seeds["struck_chain_50000_cyclic"] = b"\0" + sets + b"\0" + b"\x03" * (depth // 2)
    return seeds


SEEDS = {
    "tarvine/lexer/fuzz/seeds": lexer_seeds,
    "tarvine/util/fuzz/seeds": unicode_seeds,
    "tarvine/libs/fuzz/seeds": decompress_seeds,
    "tarvine/fs/fuzz/seeds": res_archive_seeds,
    "tarvine/i18n/fuzz/seeds": catalogue_seeds,
    "tarvine/glimmora/software/fuzz/seeds": sw_draw_seeds,
    "game/ui/fuzz/seeds": text_seeds,
    "game/state/fuzz/seeds": round_trip_seeds,
    "game/script/serialization/fuzz/seeds": object_stream_seeds,
}


def main():
    for folder, make in SEEDS.items():
        out = os.path.join(ROOT, folder)
        os.makedirs(out, exist_ok=True)
        for name, data in make().items():
            with open(os.path.join(out, name), "wb") as f:
                f.write(data)


if __name__ == "__main__":
    main()
