#!/bin/sh
# Fills <folder>/{bmp,tga,pcx,exif} (default: build-fuzz-readers/corpus) with small valid files made by
# ImageMagick and exiftool, the starting corpus of the three fuzzers.
set -e
here=$(cd "$(dirname "$0")" && pwd)
out=${1:-$here/../../build-fuzz-readers/corpus}
mkdir -p "$out/bmp" "$out/tga" "$out/pcx" "$out/exif"
cd "$out"
convert=/usr/bin/convert
$convert -size 9x7 gradient:red-blue bmp/plain.bmp
$convert -size 9x7 gradient:red-blue -alpha set bmp/alpha.bmp
$convert -size 9x7 gradient:red-blue -colors 16 -type Palette bmp/palette.bmp
$convert -size 9x7 gradient:red-blue -colors 200 -type Palette -compress RLE bmp/rle8.bmp
$convert -size 9x7 gradient:red-blue -monochrome bmp/mono.bmp
$convert -size 9x7 gradient:red-blue -define bmp:subtype=RGB565 bmp/rgb565.bmp
$convert -size 9x7 gradient:red-blue tga/plain.tga
$convert -size 9x7 gradient:red-blue -compress RLE tga/rle.tga
$convert -size 9x7 gradient:red-blue -colors 20 -type Palette -compress RLE tga/mapped.tga
$convert -size 9x7 gradient:red-blue -colorspace Gray -type Grayscale tga/grey.tga
$convert -size 9x7 gradient:red-blue -alpha set tga/alpha.tga
$convert -size 9x7 gradient:red-blue pcx/true.pcx
$convert -size 9x7 gradient:red-blue -colors 20 -type Palette pcx/palette.pcx
$convert -size 9x7 gradient:red-blue -colorspace Gray -type Grayscale pcx/grey.pcx
$convert -size 8x8 xc:gray exif/full.jpg
exiftool -q -overwrite_original -Make=Canon '-Model=Canon EOS 40D' '-DateTimeOriginal=2008:07:04 12:30:45' \
    -FocalLength=17.5 -FocalPlaneXResolution=3443.4 -FocalPlaneResolutionUnit=inches '-XPTitle=Title' \
    -GPSLatitude=35.6 -GPSLatitudeRef=N -GPSLongitude=139.7 -GPSLongitudeRef=E -Orientation#=6 \
    -IPTC:Keywords=sun -IPTC:Keywords=beach -IPTC:City=Porto exif/full.jpg
