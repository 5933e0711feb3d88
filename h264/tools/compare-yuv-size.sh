#!/bin/sh
# compare-yuv-size.sh PROGRAM IN.264 OUT.yuv: the YUV that PROGRAM (h264_decode_yuv) writes has as many
# bytes as ffmpeg's decoding of the same stream: as many pictures of the same cropped sizes.
set -eu
"$1" "$2" "$3" > /dev/null
ours=$(stat -c %s "$3")
theirs=$(ffmpeg -v error -nostdin -threads 1 -i "$2" -f rawvideo -pix_fmt yuv420p - | wc -c)
if [ "$ours" -ne "$theirs" ]; then
    echo "h264_decode_yuv wrote $ours bytes, ffmpeg $theirs" >&2
    exit 1
fi
