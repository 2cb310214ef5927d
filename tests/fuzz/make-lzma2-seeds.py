#!/usr/bin/env python3
"""Writes the seed corpus of the LZMA2 fuzz target (tests/fuzz/lzma2/corpus): raw LZMA2 streams
made by liblzma (through Python's lzma module), each behind the two bytes that choose the output
capacity (little-endian, times 2: the stream's size rounded up to an even number)."""
import lzma
import os
import random

HERE = os.path.dirname(os.path.abspath(__file__))


def raw_lzma2(data, **options):
    return lzma.compress(data, format=lzma.FORMAT_RAW, filters=[dict(id=lzma.FILTER_LZMA2, **options)])


def seed(data, stream, room=0):
    half = (len(data) + room + 1) // 2
    return bytes([half & 0xFF, half >> 8]) + stream


def main():
    out = os.path.join(HERE, "lzma2", "corpus")
    os.makedirs(out, exist_ok=True)
    rng = random.Random(7)
    words = [b"range ", b"coder ", b"literal ", b"match ", b"distance ", b"length ", b"state ", b"chunk\n"]
    text = b"".join(rng.choice(words) for _ in range(600))
    source = open(os.path.join(HERE, "..", "..", "lzma", "lzma_decoder.cpp"), "rb").read()
    noise = bytes(rng.getrandbits(8) for _ in range(3000))
    runs = b"".join(bytes([rng.getrandbits(8)]) * rng.randint(1, 300) for _ in range(40))
    seeds = {
        "empty": seed(b"", raw_lzma2(b"")),
        "one_byte": seed(b"x", raw_lzma2(b"x")),
        "text_preset0": seed(text, raw_lzma2(text, preset=0)),
        "text_preset9e": seed(text, raw_lzma2(text, preset=9 | lzma.PRESET_EXTREME)),
        "source_preset6": seed(source, raw_lzma2(source, preset=6)),
        "source_lc0_lp2_pb0": seed(source, raw_lzma2(source, preset=6, lc=0, lp=2, pb=0)),
        "source_lc4_lp0_pb4": seed(source, raw_lzma2(source, preset=6, lc=4, lp=0, pb=4)),
        "source_lc1_lp3_pb1": seed(source, raw_lzma2(source, preset=1, lc=1, lp=3, pb=1)),
        "noise_uncompressed": seed(noise, raw_lzma2(noise)),
        "runs": seed(runs, raw_lzma2(runs, preset=3)),
        "noise_then_text": seed(noise + text, raw_lzma2(noise + text)),
        "text_with_room": seed(text, raw_lzma2(text), room=100),
        "text_one_short": seed(text[:-2], raw_lzma2(text)),
        "two_streams": seed(text + text, raw_lzma2(text) + raw_lzma2(text)),
        "cut": seed(text, raw_lzma2(text)[:-3]),
    }
    for name, data in seeds.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
