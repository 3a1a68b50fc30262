#!/usr/bin/env bash
# Draws the Kellenglanz logos and icons with ImageMagick: a ladle in black
# with an orange shine on a transparent ground. The outputs are committed;
# run this again only after changing the drawing.
#
#   logo-compact.png         1181 x 1181, the emblem (page icon, header)
#   logo-full.png            5000 x 2664, emblem with the lettering
#   logo-compact-<h>.png,    the same, <h> pixels high, in the sizes in which
#   logo-full-<h>.png        the interface draws them (1x and 2x of the header's
#                            2rem and of the 6rem of the cards and the info
#                            screen), so that the web view decodes a few
#                            kilobytes instead of megabytes
#   icons/32x32.png, icons/128x128.png, icons/128x128@2x.png,
#   icons/icon.icns, icons/icon.ico   application bundle icons
#   icons/window-icon.rgba   32 x 32 raw RGBA (4096 bytes), the window icon
#                            built into the shell
#   icons/hicolor/NxN.png    the emblem in the sizes of the desktop icon theme
#                            (16 to 512), installed with the desktop entry
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
command -v convert >/dev/null || { echo "make-logos: ImageMagick (convert) is needed" >&2; exit 1; }

ORANGE='#FF8C00'
BLACK='#111111'
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

# The emblem on a 1181 x 1181 canvas.
emblem() {
  convert -size 1181x1181 xc:none \
    -fill none -stroke "$BLACK" -strokewidth 78 -draw "stroke-linecap round line 842,520 1010,170" \
    -draw "stroke-linecap round path 'M 1010,170 Q 1030,120 1085,128'" \
    -stroke none -fill "$BLACK" -draw "path 'M 150,520 L 900,520 A 375,375 0 0 1 150,520 Z'" \
    -fill none -stroke "$ORANGE" -strokewidth 46 \
    -draw "stroke-linecap round path 'M 262,640 A 270,270 0 0 0 430,800'" \
    -stroke none -fill "$ORANGE" \
    -draw "path 'M 330,150 Q 345,300 470,315 Q 345,330 330,480 Q 315,330 190,315 Q 315,300 330,150 Z'" \
    -draw "path 'M 560,230 Q 566,290 620,296 Q 566,302 560,362 Q 554,302 500,296 Q 554,290 560,230 Z'" \
    "$1"
}

emblem "$tmp/emblem.png"
convert "$tmp/emblem.png" -depth 8 -define png:color-type=6 -strip logo-compact.png

# Wide logo: emblem on the left, lettering on the right.
font="DejaVu-Sans-Bold"
convert -size 5000x2664 xc:none \
  \( "$tmp/emblem.png" -resize 2200x2200 \) -geometry +250+232 -composite \
  -font "$font" -pointsize 560 -fill "$BLACK" -annotate +2450+1480 "Kellen" \
  -fill "$ORANGE" -annotate +2450+2080 "glanz" \
  -depth 8 -define png:color-type=6 -strip logo-full.png

for h in 32 64 96 192; do
  convert "$tmp/emblem.png" -resize "x$h" -depth 8 -define png:color-type=6 -strip "logo-compact-$h.png"
done
for h in 96 192; do
  convert logo-full.png -resize "x$h" -depth 8 -define png:color-type=6 -strip "logo-full-$h.png"
done

for s in 16 24 32 48 64 128 256 512 1024; do
  convert "$tmp/emblem.png" -resize "${s}x${s}" -depth 8 -define png:color-type=6 -strip "$tmp/icon-$s.png"
done
cp "$tmp/icon-32.png" icons/32x32.png
cp "$tmp/icon-128.png" icons/128x128.png
cp "$tmp/icon-256.png" icons/128x128@2x.png
convert "$tmp/icon-256.png" -define icon:auto-resize=256,128,64,48,32,16 icons/icon.ico
convert "$tmp/icon-32.png" -depth 8 RGBA:icons/window-icon.rgba
mkdir -p icons/hicolor
for s in 16 24 32 48 64 128 256 512; do
  cp "$tmp/icon-$s.png" "icons/hicolor/${s}x${s}.png"
done

# icon.icns: the header "icns" + total length, then one entry per size,
# each a four-letter type, its length (header included) and a PNG.
be32() { printf '%08x' "$1" | sed 's/../\\x&/g' | xargs -0 printf '%b'; }
entries="$tmp/icns-entries"
: > "$entries"
for pair in ic07:128 ic08:256 ic09:512 ic10:1024; do
  type="${pair%%:*}"; size="${pair##*:}"
  png="$tmp/icon-$size.png"
  len=$(( $(stat -c %s "$png") + 8 ))
  { printf '%s' "$type"; be32 "$len"; cat "$png"; } >> "$entries"
done
{ printf 'icns'; be32 $(( $(stat -c %s "$entries") + 8 )); cat "$entries"; } > icons/icon.icns
echo "make-logos: done"
