#!/usr/bin/env bash
# Draws the bootstrap's icon and writes resources/quillmar.ico: one icon group with square
# 32-bit images (alpha channel) of 256, 128, 64, 48, 32 and 16 pixels. The images of 48 pixels
# and more are stored as PNG (a bitmap of 128 pixels alone takes 67 KB of the stub, one of 48
# pixels 9 KB); the two smallest, which the class icon uses, stay bitmaps.
# The picture: a stylised Q whose tail is a quill nib, in the splash's colours, on a rounded
# dark tile. Drawn once at 256 pixels and scaled down; every image starts from a PNG32 source
# so that none of them is stored with fewer bits per pixel.
# Needs ImageMagick (convert). The generated .ico is committed, so the build does not.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

tile='#0A1C2A'     # the progress track's dark blue
cyan='#00E5FF'     # frame and title colour
magenta='#FF2BD6'  # progress fill colour
ink='#040B14'      # background colour: the nib's slit and breather hole

convert -size 256x256 xc:none \
  -fill "$tile" -stroke "$cyan" -strokewidth 8 -draw 'roundrectangle 10,10 245,245 44,44' \
  -fill none -stroke "$cyan" -strokewidth 26 -draw 'circle 118,116 118,46' \
  -stroke none -fill "$magenta" -draw 'polygon 120,132 120,160 147,190 219,219 190,147 160,120 132,120' \
  -fill "$ink" -draw 'polygon 168,172 218,218 172,168' -draw 'circle 167,167 173,161' \
  "PNG32:$work/256.png"

sources=()
for size in 256 128 64 48 32 16; do
  if [ "$size" != 256 ]; then
    convert "$work/256.png" -filter Lanczos -resize "${size}x${size}" "PNG32:$work/$size.png"
  fi
  sources+=("PNG32:$work/$size.png")
done
convert "${sources[@]}" "$work/bitmaps.ico"
# ImageMagick writes only the 256-pixel image as PNG: put the PNG sources in place of the
# bitmaps of 128, 64 and 48 pixels.
python3 - "$work/bitmaps.ico" "$here/quillmar.ico" "128=$work/128.png" "64=$work/64.png" "48=$work/48.png" <<'PY'
import struct, sys
source, target, *replacements = sys.argv[1:]
pngs = {int(size): open(path, "rb").read() for size, path in (r.split("=", 1) for r in replacements)}
data = open(source, "rb").read()
reserved, kind, count = struct.unpack("<HHH", data[:6])
entries = []
for i in range(count):
    width, height, colours, zero, planes, bits, size, offset = struct.unpack("<BBBBHHII", data[6 + 16 * i:22 + 16 * i])
    image = pngs.get(width or 256, data[offset:offset + size])
    entries.append((width, height, colours, zero, planes, bits, image))
out = bytearray(struct.pack("<HHH", reserved, kind, count))
offset = 6 + 16 * count
for width, height, colours, zero, planes, bits, image in entries:
    out += struct.pack("<BBBBHHII", width, height, colours, zero, planes, bits, len(image), offset)
    offset += len(image)
for entry in entries:
    out += entry[-1]
open(target, "wb").write(out)
PY
echo "wrote $here/quillmar.ico"
