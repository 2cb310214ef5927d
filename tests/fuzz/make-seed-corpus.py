#!/usr/bin/env python3
"""Writes the seed corpora of the tar-walk and worker fuzz targets (small, committed)."""
import os
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
from package_builder import (DIRECTORY, FILE, HARDLINK, SYMLINK, TarEntry, build_package, build_tar,  # noqa
                             long_link_entry, long_name_entry, pax_entry, raw_package, tar_header)

TARS = {
    "empty": b"",
    "end_marker_only": b"\0" * 1024,
    "plain_tree": build_tar([TarEntry("a/", DIRECTORY), TarEntry("a/b.txt", FILE, b"hello\n"),
                             TarEntry("c/d/e.bin", FILE, bytes(range(256)) * 3), TarEntry("empty.txt", FILE, b"")]),
    "prefix_name": build_tar([TarEntry("p" * 60 + "/" + "q" * 60 + "/" + "r" * 90, FILE, b"long\n")]),
    "chinese": build_tar([TarEntry("资源/说明.txt", FILE, "中文\n".encode())]),
    "links_and_others": build_tar([TarEntry("l", SYMLINK, link="a"), TarEntry("x", b"x", b""),
                                   TarEntry("after.txt", FILE, b"after\n")]),
    "hostile": build_tar([TarEntry("ok.txt", FILE, b"ok"), TarEntry("../escape", FILE, b"x")]),
    "no_end_marker": build_tar([TarEntry("f.txt", FILE, b"abc")], end_marker=False),
    "size_past_end": tar_header("big", FILE, 1 << 20) + b"\0" * 512,
    "gnu_long_name": build_tar([long_name_entry("l" * 120 + "/" + "名" * 40), TarEntry("short", FILE, b"long\n"),
                                long_name_entry("d" * 130 + "/"), TarEntry("dir/", DIRECTORY)]),
    "pax_path_size": build_tar([pax_entry(path="p" * 200 + "/f.txt", size="4", mtime="1.5"),
                                TarEntry("short", FILE, b"tail"),
                                pax_entry(linkpath="t" * 150), TarEntry("link", SYMLINK, link="t")]),
    "dot_entries": build_tar([TarEntry("./", DIRECTORY), TarEntry(".", FILE, b"skip"), TarEntry("./x", FILE, b"x")]),
    "hard_links": build_tar([TarEntry("lib/core.dll", FILE, bytes(range(256)) * 5),
                             TarEntry("bin/core.dll", HARDLINK, link="lib/core.dll"),
                             pax_entry(path="p" * 150 + "/f.bin"), TarEntry("short", FILE, b"long named\n"),
                             pax_entry(linkpath="p" * 150 + "/f.bin"), TarEntry("pax-link", HARDLINK, link="x"),
                             long_link_entry("p" * 150 + "/f.bin"), TarEntry("gnu-link", HARDLINK, link="x"),
                             TarEntry("lib/core.dll", HARDLINK, link="lib/core.dll")]),
    "hard_link_broken": build_tar([TarEntry("d/", DIRECTORY), TarEntry("a", FILE, b"a"),
                                   TarEntry("to-dir", HARDLINK, link="d"), TarEntry("to-later", HARDLINK, link="b"),
                                   TarEntry("b", FILE, b"b")]),
}


def main():
    tar_dir = os.path.join(HERE, "tar_walk", "corpus")
    worker_dir = os.path.join(HERE, "worker", "corpus")
    os.makedirs(tar_dir, exist_ok=True)
    os.makedirs(worker_dir, exist_ok=True)
    for name, data in TARS.items():
        with open(os.path.join(tar_dir, name + ".tar"), "wb") as f:
            f.write(data)
    tree = TARS["plain_tree"]
    packages = {
        "level0": build_package(tree, 0),
        "level6": build_package(tree, 6),
        "level9": build_package(tree, 9),
        "chinese": build_package(TARS["chinese"], 9),
        "hostile": build_package(TARS["hostile"], 9),
        "short_header": b"QMBK\0\0",
        "bad_magic": b"KBMQ" + b"\0" * 12,
        "length_below_six": raw_package(zlib.compress(tree), compressed_length=5, raw_length=len(tree)),
        "raw_length_wrong": raw_package(zlib.compress(tree), raw_length=len(tree) + 1),
        "truncated": raw_package(zlib.compress(tree)[:40], raw_length=len(tree)),
        "empty_archive": raw_package(zlib.compress(b""), raw_length=0),
        "long_names": build_package(TARS["gnu_long_name"] + TARS["pax_path_size"], 9),
        "trailer_wrong": raw_package(zlib.compress(tree)[:-1] + b"\0", raw_length=len(tree)),
        "header_dictionary": raw_package(b"\x78\xbb" + zlib.compress(tree)[2:], raw_length=len(tree)),
        "hard_links": build_package(TARS["hard_links"], 9),
        "hard_link_broken": build_package(TARS["hard_link_broken"], 9),
    }
    for name, data in packages.items():
        with open(os.path.join(worker_dir, name + ".pkg"), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
