#!/bin/sh
# A file system of a few hundred KiB for the tests that fill a disk: mounted (setup) and
# taken away (cleanup) at the given folder, which Wine reaches through its Z: drive. The
# mark inside tells a test that the folder really is the small volume; where nothing can
# be mounted the folder stays empty and those tests skip.
set -u
what=$1 folder=$2
mark=zanvo-small-volume
case $what in
setup)
  mkdir -p "$folder"
  if mountpoint -q "$folder"; then timeout 30 umount "$folder" || exit 1; fi
  rm -f "$folder/$mark"
  if timeout 30 mount -t tmpfs -o size=256k,mode=0777 zanvo-small-volume "$folder" 2>/dev/null; then
    echo "the small volume is mounted" >"$folder/$mark"
  else
    echo "small_volume: no file system could be mounted here (needs root and tmpfs); the full-disk tests skip"
  fi
  ;;
cleanup)
  if mountpoint -q "$folder"; then timeout 30 umount "$folder" || timeout 30 umount -l "$folder"; fi
  rmdir "$folder" 2>/dev/null
  exit 0
  ;;
*) echo "usage: $0 setup|cleanup <folder>" >&2; exit 2 ;;
esac
