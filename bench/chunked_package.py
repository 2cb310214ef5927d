"""The bootstrap's package of a tar archive as the packer lays it out: the 16-byte header, one
zlib stream of independent chunks of 1 MiB of archive, and the chunk index behind it. The
layout is built by the end-to-end tests' package builder (tests/e2e/package_builder.py)."""
import os, struct, sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from package_builder import chunk_index, chunked_stream, raw_package  # noqa: E402


def chunked_package(raw, level=6):
    stream, starts = chunked_stream(raw, level)
    return raw_package(stream, raw_length=len(raw)) + (chunk_index(starts) if starts else b"")


def has_chunk_index(path):
    """True when the package file at `path` carries a chunk index behind its stream."""
    with open(path, "rb") as f:
        header = f.read(16)
        if len(header) < 16:
            return False
        f.seek(16 + struct.unpack("<I", header[4:8])[0])
        return f.read(4) == b"QMCI"
