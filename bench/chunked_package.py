"""The bootstrap's package of a tar archive as the packer lays it out: the 16-byte header
("QMBK", compressedLength, rawLength, 0), one zlib stream whose DEFLATE data are independent
chunks of 1 MiB of archive (each starts with an empty window and all but the last end with a
sync flush), and behind it the chunk index ("QMCI", chunk size, boundary count, where each chunk
after the first begins in the DEFLATE data)."""
import struct, zlib

CHUNK = 1 << 20


def chunked_package(raw, level=6):
    pieces, starts, offset = [], [], 0
    for begin in range(0, max(len(raw), 1), CHUNK):
        if begin:
            starts.append(offset)
        compressor = zlib.compressobj(level, zlib.DEFLATED, -15)
        last = begin + CHUNK >= len(raw)
        piece = compressor.compress(raw[begin:begin + CHUNK]) + compressor.flush(zlib.Z_FINISH if last else zlib.Z_SYNC_FLUSH)
        pieces.append(piece)
        offset += len(piece)
    # The zlib header of level 6 (0x78 0x9C), the chunks, the Adler-32 of the whole archive.
    stream = b"\x78\x9c" + b"".join(pieces) + struct.pack(">I", zlib.adler32(raw))
    index = b"QMCI" + struct.pack("<II", CHUNK, len(starts)) + b"".join(struct.pack("<I", s) for s in starts) if starts else b""
    return b"QMBK" + struct.pack("<III", len(stream), len(raw), 0) + stream + index


def has_chunk_index(path):
    """True when the package file at `path` carries a chunk index behind its stream."""
    with open(path, "rb") as f:
        header = f.read(16)
        if len(header) < 16:
            return False
        f.seek(16 + struct.unpack("<I", header[4:8])[0])
        return f.read(4) == b"QMCI"
