#!/bin/sh
# Makes the undelete test images and links two of them as raw drives of the test prefix:
# U: is the FAT16 image, V: the NTFS image (when ntfs-3g could make it).
set -eu
ROOT="$1" IMAGES="$2" PREFIX="$3"
python3 "$ROOT/fixtures/volumes/make_undelete_images.py" "$IMAGES"
python3 "$ROOT/fixtures/volumes/make_layout_images.py" "$IMAGES"
if [ -d "$PREFIX/dosdevices" ]; then
  mkdir -p "$IMAGES/drive-u" "$IMAGES/drive-v"
  ln -sfn "$IMAGES/drive-u" "$PREFIX/dosdevices/u:"
  ln -sfn "$IMAGES/fat16.img" "$PREFIX/dosdevices/u::"
  if [ -f "$IMAGES/ntfs.img" ]; then
    ln -sfn "$IMAGES/drive-v" "$PREFIX/dosdevices/v:"
    ln -sfn "$IMAGES/ntfs.img" "$PREFIX/dosdevices/v::"
  fi
fi
exit 0
