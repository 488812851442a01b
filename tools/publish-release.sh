#!/usr/bin/env bash
# Signs a release and puts it in place on the update server, so that a client checking
# meanwhile sees the old release or the new one and never a page announcing a program
# that is missing or half written.
#
#   tools/publish-release.sh KEY.pem PROGRAM --id ID --version VERSION --name NAME \
#       [--notes NOTES.txt] --to RELEASE
#
# RELEASE is the folder server/start.sh serves. Run it as the publisher (the account that
# owns RELEASE), never as the daemons' user. Everything is written beside its place
# first (RELEASE/.publishing-*, on the same file system), then moved in by rename, one
# step each: the program, then the notes, then the release page last. A client that
# read the old page just before may still fetch the new program, which the old page's
# signature does not cover: its update fails and the next check finds the new release.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
die() {
  echo "publish-release: $*" >&2
  exit 1
}
[ $# -ge 2 ] || die "usage: tools/publish-release.sh KEY.pem PROGRAM --id ID --version VERSION --name NAME [--notes NOTES.txt] --to RELEASE"
key=$1 program=$2
shift 2
args=() to=
while [ $# -gt 0 ]; do
  case $1 in
    --to)
      [ $# -ge 2 ] || die "--to needs a folder"
      to=$2
      shift 2
      ;;
    *)
      args+=("$1")
      shift
      ;;
  esac
done
[ -n "$to" ] || die "--to RELEASE is required"
ftp=$to/ftp/zanvo
page_dir=$to/web/download/update/release
mkdir -p "$ftp" "$page_dir"
# A rename across file systems is a copy, which a client could see half done.
[ "$(stat -c %d "$to")" = "$(stat -c %d "$ftp")" ] && [ "$(stat -c %d "$to")" = "$(stat -c %d "$page_dir")" ] ||
  die "$to, its ftp and its web folders must be on one file system"

staging=$(mktemp -d "$to/.publishing-XXXXXX")
trap 'rm -rf "$staging"' EXIT
python3 "$root/tools/sign-release.py" release "$key" "$program" "${args[@]}" --out "$staging" >/dev/null
chmod 0644 "$staging/zanvo/"* "$staging/zanvo_desktop_notes.html"
sync -f "$staging/zanvo/zanvo.exe" 2>/dev/null || true

mv -f "$staging/zanvo/zanvo.exe" "$ftp/zanvo.exe"
[ ! -f "$staging/zanvo/updatelog.txt" ] || mv -f "$staging/zanvo/updatelog.txt" "$ftp/updatelog.txt"
mv -f "$staging/zanvo_desktop_notes.html" "$page_dir/zanvo_desktop_notes.html"
echo "$ftp/zanvo.exe"
echo "$page_dir/zanvo_desktop_notes.html"
