#!/bin/sh
# Writes a small seed corpus of documents made by ImageMagick into the folder given (default ./corpus).
set -e
out=${1:-corpus}
mkdir -p "$out"
convert -size 9x5 gradient:red-blue -depth 8 -compress RLE "$out/rgb8.psd"
convert -size 9x5 gradient:red-blue -depth 16 -compress None "$out/rgb16.psd"
convert -size 9x5 gradient:red-blue -alpha set -channel A -fx 'i/w' +channel -depth 8 "$out/rgba.psd"
convert -size 9x5 gradient:orange-teal -colorspace CMYK -depth 8 "$out/cmyk.psd"
convert -size 9x5 gradient:white-black -colorspace Gray -depth 8 "$out/grey.psd"
convert -size 9x5 gradient:red-blue -colors 5 -type Palette -depth 8 "$out/indexed.psd"
convert -size 9x5 pattern:checkerboard -monochrome -depth 1 "$out/bitmap.psd"
convert -size 6x4 xc:red \( -size 2x3 xc:blue -repage +1+1 \) \( -size 3x1 xc:lime -repage +2+3 \) \
    -depth 8 -compress RLE "$out/layers.psd"
