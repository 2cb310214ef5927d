"""Builds tar archives and packages for the tests, including damaged and hostile ones.

The tar writer is our own so that a test can write any member name (".." forms, device names,
backslashes, names that need the prefix field) and any type flag; Python's tarfile would
normalise some of them.
"""

import lzma
import struct
import zlib

FILE = b"0"
DIRECTORY = b"5"
SYMLINK = b"2"
HARDLINK = b"1"
LONG_NAME = b"L"
PAX = b"x"
BLOCK = 512
DATA_KINDS = (FILE, LONG_NAME, b"K", PAX, b"g")  # entry types whose data the archive holds


class TarEntry:
    def __init__(self, name, kind=FILE, data=b"", link=""):
        self.name = name      # member name, str (written as UTF-8) or bytes
        self.kind = kind      # type flag byte
        self.data = data      # file content
        self.link = link      # link target of a symbolic or hard link entry (the linkname field)


def _octal(value, width):
    return ("%0*o" % (width - 1, value)).encode("ascii") + b"\0"


def _split_name(name):
    """Name and prefix fields for a member name of up to 256 bytes."""
    if len(name) <= 100:
        return name, b""
    for cut in range(min(len(name) - 1, 155), 0, -1):
        if name[cut:cut + 1] == b"/" and len(name) - cut - 1 <= 100:
            return name[cut + 1:], name[:cut]
    raise ValueError("member name cannot be split into prefix and name: %r" % name)


def tar_header(name, kind, size, link=b"", prefix=None):
    if isinstance(name, str):
        name = name.encode("utf-8")
    if prefix is None:
        name, prefix = _split_name(name)
    header = bytearray(BLOCK)
    header[0:len(name)] = name
    header[100:108] = _octal(0o644 if kind != DIRECTORY else 0o755, 8)
    header[108:116] = _octal(0, 8)
    header[116:124] = _octal(0, 8)
    header[124:136] = _octal(size, 12)
    header[136:148] = _octal(0, 12)
    header[156:157] = kind
    header[157:157 + len(link)] = link
    header[257:263] = b"ustar\0"
    header[263:265] = b"00"
    header[345:345 + len(prefix)] = prefix
    header[148:156] = b" " * 8
    header[148:156] = ("%06o\0 " % (sum(header) & 0o777777)).encode("ascii")
    return bytes(header)


def build_tar(entries, end_marker=True):
    out = bytearray()
    for entry in entries:
        data = entry.data if entry.kind in DATA_KINDS else b""
        link = entry.link.encode("utf-8") if isinstance(entry.link, str) else entry.link
        out += tar_header(entry.name, entry.kind, len(data), link)
        out += data
        out += b"\0" * (-len(data) % BLOCK)
    if end_marker:
        out += b"\0" * (2 * BLOCK)
    return bytes(out)


def pax_record(keyword, value):
    """One pax record "<length> <keyword>=<value>\n", the length counting the whole record."""
    if isinstance(value, str):
        value = value.encode("utf-8")
    body = b" " + keyword.encode("ascii") + b"=" + value + b"\n"
    length = len(body) + 1
    while len(str(length)) + len(body) != length:
        length += 1
    return str(length).encode("ascii") + body


def long_name_entry(name):
    """A GNU long-name entry that names the entry after it."""
    return TarEntry("././@LongLink", LONG_NAME, (name.encode("utf-8") if isinstance(name, str) else name) + b"\0")


def long_link_entry(name):
    """A GNU long-link entry ('K') that gives the link target of the entry after it."""
    return TarEntry("././@LongLink", b"K", (name.encode("utf-8") if isinstance(name, str) else name) + b"\0")


def pax_entry(**records):
    """A pax extended header with the given records for the entry after it."""
    return TarEntry("PaxHeader/entry", PAX, b"".join(pax_record(k, v) for k, v in records.items()))


def raw_package(stream, compressed_length=None, raw_length=0, magic=b"QMBK", reserved=0):
    """Header plus `stream` as given; the length fields may lie."""
    if compressed_length is None:
        compressed_length = len(stream)
    return magic + struct.pack("<III", compressed_length, raw_length, reserved) + stream


def build_package(tar, level=9):
    return raw_package(zlib.compress(tar, level), raw_length=len(tar))


def chunked_stream(tar, level=9, chunk=1 << 20):
    """A zlib stream of independent chunks of `chunk` archive bytes (each starts with an empty
    window, all but the last end with a sync flush), as the packer lays it out, and where each
    chunk after the first begins in its DEFLATE data."""
    pieces, starts, offset = [], [], 0
    for begin in range(0, max(len(tar), 1), chunk):
        if begin:
            starts.append(offset)
        compressor = zlib.compressobj(level, zlib.DEFLATED, -15)
        last = begin + chunk >= len(tar)
        piece = compressor.compress(tar[begin:begin + chunk]) + compressor.flush(zlib.Z_FINISH if last else zlib.Z_SYNC_FLUSH)
        pieces.append(piece)
        offset += len(piece)
    header = zlib.compress(b"", level)[:2]  # zlib's own header for the level
    return header + b"".join(pieces) + struct.pack(">I", zlib.adler32(tar)), starts


def chunk_index(starts, chunk=1 << 20):
    """The chunk index behind the stream: "QMCI", the chunk size, the boundary count, the starts."""
    return b"QMCI" + struct.pack("<II", chunk, len(starts)) + b"".join(struct.pack("<I", s) for s in starts)


def fnv1a64(data):
    value = 14695981039346656037
    for byte in data:
        value ^= byte
        value = (value * 1099511628211) & 0xFFFFFFFFFFFFFFFF
    return value


def lzma2_pieces(tar, piece=1 << 16, keep_end_markers=False):
    """Raw LZMA2 data of independent pieces of `piece` archive bytes, each through the x86 branch
    filter, beginning with a dictionary reset and, but for the last, ending without the end marker, as the packer lays
    them out; and where each piece after the first begins in the data."""
    data, starts = bytearray(), []
    for begin in range(0, max(len(tar), 1), piece):
        if begin:
            starts.append(len(data))
        encoded = lzma.compress(tar[begin:begin + piece], format=lzma.FORMAT_RAW,
                                filters=[{"id": lzma.FILTER_X86}, {"id": lzma.FILTER_LZMA2, "preset": 6}])
        last = begin + piece >= len(tar)
        data += encoded if last or keep_end_markers else encoded[:-1]
    return bytes(data), starts


def lzma2_package(tar, data, starts, piece=1 << 16, version=1, codec=1, raw_length=None, adler=None, branch_filter=1):
    """The second form: "QMPK", version, codec, rawLength, dataLength, Adler-32, the filter (1: x86
    branches), reserved, the piece size, then the LZMA2 data and the piece index ("QMCL",
    reserved, piece size, boundary count, the starts)."""
    raw_length = len(tar) if raw_length is None else raw_length
    adler = zlib.adler32(tar) if adler is None else adler
    header = b"QMPK" + struct.pack("<HHQQIHHQ", version, codec, raw_length, len(data), adler, branch_filter, 0, piece)
    index = b"QMCL" + struct.pack("<IQQ", 0, piece, len(starts)) + b"".join(struct.pack("<Q", s) for s in starts)
    return header + data + (index if starts else b"")
