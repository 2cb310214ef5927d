#!/usr/bin/env python3
"""Archives written by GNU tar and bsdtar in their formats are unpacked by ExtractTar to exactly
the tree that GNU tar extracts from them (regular files and directories), and so is every
damaged variant that GNU tar still lists, unless ExtractTar refuses it.

  foreign_archives_test.py EXTRACT_TOOL    exit 0 when every check holds, 77 without GNU tar
"""

import os
import random
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from foreign_archives import WRITERS, available, make_tree, tree_of, write_archive  # noqa: E402

ENV = dict(os.environ, LC_ALL="C.UTF-8")
MUTATIONS_PER_ARCHIVE = 60


def gnu_extract(archive_path, target):
    os.makedirs(target)
    listed = subprocess.run(["tar", "-tf", archive_path], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=ENV)
    if listed.returncode != 0:
        return None
    names = listed.stdout
    # Names that the two systems cannot agree on by design: a backslash is a separator on
    # Windows, and bytes that are not UTF-8 have no UTF-16 form.
    try:
        names.decode("utf-8")
    except UnicodeDecodeError:
        return None
    if b"\\" in names:
        return None
    done = subprocess.run(["tar", "-xf", archive_path, "-C", target], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL, env=ENV)
    return tree_of(target) if done.returncode == 0 else None


def own_extract(tool, archive_path, target):
    os.makedirs(target)
    code = subprocess.run([tool, archive_path, target]).returncode
    if code not in (0, 1):
        raise AssertionError("the extraction tool ended with %d" % code)
    return tree_of(target) if code == 0 else None


def compare(tool, work, label, archive, must_unpack):
    path = os.path.join(work, "archive.tar")
    with open(path, "wb") as f:
        f.write(archive)
    for sub in ("gnu", "own"):
        shutil.rmtree(os.path.join(work, sub), ignore_errors=True)
    expected = gnu_extract(path, os.path.join(work, "gnu"))
    if expected is None:
        return "not listed"
    actual = own_extract(tool, path, os.path.join(work, "own"))
    if actual is None:
        if must_unpack:
            raise AssertionError("%s: refused an archive that GNU tar extracts" % label)
        return "refused"
    if actual != expected:
        only_gnu = sorted(set(expected) - set(actual))[:5]
        only_own = sorted(set(actual) - set(expected))[:5]
        differing = sorted(k for k in set(actual) & set(expected) if actual[k] != expected[k])[:5]
        raise AssertionError("%s: trees differ; only GNU tar: %r; only ours: %r; content: %r"
                             % (label, only_gnu, only_own, differing))
    return "same"


def main():
    tool = sys.argv[1]
    if shutil.which("tar") is None:
        print("SKIP: GNU tar is not installed")
        return 77
    failures = []
    tally = {}
    with tempfile.TemporaryDirectory() as work:
        for writer in WRITERS:
            if not available(writer):
                print("skipped %s: %s not installed" % (writer[0], writer[1][0]))
                continue
            label = writer[0]
            source = os.path.join(work, "source-" + label)
            make_tree(source, short_names_only=label.endswith("_short"))
            archive = write_archive(writer, source)
            try:
                compare(tool, work, label, archive, must_unpack=True)
                # The oldest form drops what it cannot name; the others hold the whole tree.
                if "v7" not in label and tree_of(os.path.join(work, "own")) != tree_of(source):
                    raise AssertionError("%s: the tree differs from its source" % label)
            except AssertionError as failure:
                failures.append(str(failure))
                continue
            rng = random.Random(label)
            for i in range(MUTATIONS_PER_ARCHIVE):
                damaged = bytearray(archive)
                # Mostly the first blocks, where the headers and extended headers sit.
                limit = len(damaged) if i % 4 == 0 else min(len(damaged), 8192)
                for _ in range(1 + i % 3):
                    damaged[rng.randrange(limit)] ^= 1 << rng.randrange(8)
                try:
                    outcome = compare(tool, work, "%s mutation %d" % (label, i), bytes(damaged), must_unpack=False)
                    tally[outcome] = tally.get(outcome, 0) + 1
                except AssertionError as failure:
                    failures.append(str(failure))
        # Sparse files: GNU tar restores them; ExtractTar refuses them rather than write the map.
        sparse_root = os.path.join(work, "sparse")
        os.makedirs(sparse_root)
        with open(os.path.join(sparse_root, "holes.bin"), "wb") as f:
            f.seek(1 << 20)
            f.write(b"end")
        for fmt in ("gnu", "pax"):
            archive = subprocess.run(["tar", "--format=" + fmt, "--sparse", "-cf", "-", "-C", sparse_root, "holes.bin"],
                                     check=True, stdout=subprocess.PIPE, env=ENV).stdout
            try:
                compare(tool, work, "sparse " + fmt, archive, must_unpack=False)
            except AssertionError as failure:
                failures.append(str(failure))
    print("damaged archives: %s" % ", ".join("%s %d" % item for item in sorted(tally.items())))
    for failure in failures:
        print("FAIL " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
