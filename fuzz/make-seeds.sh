#!/bin/sh
# Remakes the committed seeds of the BMP, TGA, PCX, EXIF/IPTC, JPEG transform and PSD harnesses (fuzz/seeds/<name>/): small
# valid files made by ImageMagick and exiftool. Other harnesses' seeds are made by their own tests or by hand.
set -e
seeds=$(cd "$(dirname "$0")" && pwd)/seeds
mkdir -p "$seeds/bmp" "$seeds/tga" "$seeds/pcx" "$seeds/exif" "$seeds/jpeg_transform" "$seeds/psd"
cd "$seeds"
convert -size 9x7 gradient:red-blue bmp/plain.bmp
convert -size 9x7 gradient:red-blue -alpha set bmp/alpha.bmp
convert -size 9x7 gradient:red-blue -colors 16 -type Palette bmp/palette.bmp
convert -size 9x7 gradient:red-blue -colors 200 -type Palette -compress RLE bmp/rle8.bmp
convert -size 9x7 gradient:red-blue -monochrome bmp/mono.bmp
convert -size 9x7 gradient:red-blue -define bmp:subtype=RGB565 bmp/rgb565.bmp
convert -size 9x7 gradient:red-blue tga/plain.tga
convert -size 9x7 gradient:red-blue -compress RLE tga/rle.tga
convert -size 9x7 gradient:red-blue -colors 20 -type Palette -compress RLE tga/mapped.tga
convert -size 9x7 gradient:red-blue -colorspace Gray -type Grayscale tga/grey.tga
convert -size 9x7 gradient:red-blue -alpha set tga/alpha.tga
convert -size 9x7 gradient:red-blue pcx/true.pcx
convert -size 9x7 gradient:red-blue -colors 20 -type Palette pcx/palette.pcx
convert -size 9x7 gradient:red-blue -colorspace Gray -type Grayscale pcx/grey.pcx
convert -size 8x8 xc:gray exif/full.jpg
exiftool -q -overwrite_original -Make=Canon '-Model=Canon EOS 40D' '-DateTimeOriginal=2008:07:04 12:30:45' \
    -FocalLength=17.5 -FocalPlaneXResolution=3443.4 -FocalPlaneResolutionUnit=inches '-XPTitle=Title' \
    -GPSLatitude=35.6 -GPSLatitudeRef=N -GPSLongitude=139.7 -GPSLongitudeRef=E -Orientation#=6 \
    -IPTC:Keywords=sun -IPTC:Keywords=beach -IPTC:City=Porto exif/full.jpg
convert -size 32x16 gradient:red-blue -sampling-factor 2x2 jpeg_transform/whole-mcus.jpg
exiftool -q -overwrite_original -n -Orientation=6 -ExifImageWidth=32 -ExifImageHeight=16 -XMP-dc:Title=Harbour \
    -Comment=Quay jpeg_transform/whole-mcus.jpg
convert jpeg_transform/whole-mcus.jpg -strip -resize 50% jpeg_transform/thumbnail.jpg
cp jpeg_transform/whole-mcus.jpg jpeg_transform/with-thumbnail.jpg
exiftool -q -overwrite_original '-ThumbnailImage<=jpeg_transform/thumbnail.jpg' jpeg_transform/with-thumbnail.jpg
rm jpeg_transform/thumbnail.jpg
convert -size 17x9 gradient:teal-yellow -sampling-factor 2x1 -interlace JPEG jpeg_transform/partial-progressive.jpg
exiftool -q -overwrite_original -n -Orientation=7 jpeg_transform/partial-progressive.jpg
convert -size 16x8 gradient:white-black -colorspace Gray jpeg_transform/grey.jpg
convert -size 9x5 gradient:red-blue -depth 8 -compress RLE psd/rgb8.psd
convert -size 9x5 gradient:red-blue -depth 16 -compress None psd/rgb16.psd
convert -size 9x5 gradient:red-blue -alpha set -channel A -fx 'i/w' +channel -depth 8 psd/rgba.psd
convert -size 9x5 gradient:orange-teal -colorspace CMYK -depth 8 psd/cmyk.psd
convert -size 9x5 gradient:white-black -colorspace Gray -depth 8 psd/grey.psd
convert -size 9x5 gradient:red-blue -colors 5 -type Palette -depth 8 psd/indexed.psd
convert -size 9x5 pattern:checkerboard -monochrome -depth 1 psd/bitmap.psd
convert -size 6x4 xc:red \( -size 2x3 xc:blue -repage +1+1 \) \( -size 3x1 xc:lime -repage +2+3 \) \
    -depth 8 -compress RLE psd/layers.psd
