#!/usr/bin/env bash
# Makes the NTFS images the master file table tests read, in the folder given (the test program's):
#   fresh.ntfs       a new volume with 512-byte sectors and 4096-byte clusters: the metafiles alone;
#   sector4096.ntfs  the same with 4096-byte sectors, whose records no fixup stride of 4096 repairs;
#   populated.ntfs   the first, filled through an ntfs-3g mount with folders, hard links, long and
#                    CJK names and a file of so many links that its names move to extension records.
# A machine without FUSE gets no populated.ntfs; the tests that need it say so and skip.
set -euo pipefail
out="${1:?usage: make_ntfs_images.sh <folder>}"
# mkntfs lives in sbin, which an ordinary user's PATH may lack.
export PATH="$PATH:/usr/sbin:/sbin"
mkdir -p "$out"
command -v mkntfs >/dev/null || { echo "[quorl] mkntfs is missing (Debian package ntfs-3g)" >&2; exit 1; }

make_image() {  # <file> <sector size>
  rm -f "$1"
  truncate -s 128M "$1"
  mkntfs -F -f -T -q -s "$2" -c 4096 "$1" >/dev/null 2>&1
}

make_image "$out/fresh.ntfs" 512
make_image "$out/sector4096.ntfs" 4096

populated="$out/populated.ntfs"
rm -f "$populated" "$populated.partial"
make_image "$populated.partial" 512
mount_point="$(mktemp -d)"
mounted=""
cleanup() {
  if [[ -n $mounted ]]; then umount "$mount_point" 2>/dev/null || fusermount -u "$mount_point" 2>/dev/null || true; fi
  rmdir "$mount_point" 2>/dev/null || true
  rm -f "$populated.partial"
}
trap cleanup EXIT
if ! command -v ntfs-3g >/dev/null || ! ntfs-3g "$populated.partial" "$mount_point" 2>/dev/null; then
  echo "[quorl] no ntfs-3g mount here: the populated image is not made" >&2
  exit 0
fi
mounted=1
(
  cd "$mount_point"
  mkdir -p docs/sub "文件夹"
  printf 'hello' >docs/a.txt
  ln docs/a.txt docs/sub/b.txt
  printf '%0300d' 0 >"报告单.txt"
  long="$(printf 'L%.0s' $(seq 1 251)).txt"
  printf 'x' >"docs/$long"
  printf 'many' >docs/many.txt
  for i in $(seq 1 24); do ln docs/many.txt "docs/sub/many-link-with-a-longer-name-$i.txt"; done
  # A file of a higher record number, which the reader delivers before the deferred one.
  printf 'after' >docs/after.txt
)
umount "$mount_point"
mounted=""
mv "$populated.partial" "$populated"
