#!/usr/bin/env bash
# Runs the README's run command on a pristine Debian root, so that a package the set-up
# forgets to install fails here and not on the next new machine.
#   tools/pristine-check.sh [REPOSITORY [REF]]    (default: this checkout's committed HEAD)
# The debootstrapped root is kept as a tarball in ZANVO_PRISTINE_CACHE (/var/cache/zanvo),
# made the first time and again when missing or damaged; each check unpacks a fresh copy,
# clones the commit into it, runs `tools/run.sh` there as a new machine's root would, checks
# the screenshot of the main window, and removes the copy. On failure the last line says why.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=${1:-$here/..}
ref=${2:-HEAD}
cache=${ZANVO_PRISTINE_CACHE:-/var/cache/zanvo}
# Only stops a hung run; a healthy one installs and builds everything well within it.
limit=${ZANVO_PRISTINE_LIMIT:-1800}
suite=bookworm
tarball=$cache/pristine-$suite-minbase.tar

say() { echo "pristine check: $*"; }
fail() { echo "pristine check: FAILED: $*" >&2; exit 1; }

[ "$(id -u)" = 0 ] || fail "needs root (debootstrap, chroot, mounts)"
for tool in debootstrap git identify sha256sum flock timeout; do
  command -v "$tool" >/dev/null || fail "$tool is missing on this machine (tools/setup.sh installs it)"
done
commit=$(git -C "$repo" rev-parse --verify -q "$ref^{commit}") || fail "no commit $ref in $repo"

# The machine's own Debian entry and mirror; the repository names no host.
debian_entry() {
  local f uris
  for f in /etc/apt/sources.list.d/debian.sources /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    uris=$(awk '/^URIs:/ {print $2; exit}' "$f")
    case "$uris" in *security* | "") continue ;; esac
    grep -Eq '^Types:(.* )?deb( |$)' "$f" || continue
    echo "$f $uris"
    return 0
  done
  return 1
}
read -r sources mirror < <(debian_entry) || fail "no Debian entry with a URIs: line in /etc/apt/sources.list.d"

# Mount points at or below DIR, deepest first.
mounts_below() { awk -v d="$1" '$5 == d || index($5, d "/") == 1 {print $5}' /proc/self/mountinfo | sort -r; }
# Processes whose root directory is DIR or inside it.
rooted_in() {
  # find complains about processes that end while it looks; that is no failure here.
  { find /proc/[0-9]*/root -maxdepth 0 \( -lname "$1" -o -lname "$1/*" \) 2>/dev/null || true; } | cut -d/ -f3
}
# Ends what runs inside DIR, unmounts, removes it. Never removes a tree with a mount left in
# it (a bound /dev would go with it).
end_processes() {
  local pids
  for _ in $(seq 50); do
    pids=$(rooted_in "$1")
    [ -z "$pids" ] && return 0
    kill -KILL $pids 2>/dev/null || true
    sleep 0.2
  done
}
dispose_root() {
  local dir=$1 m
  end_processes "$dir"
  if [ -n "$(rooted_in "$dir")" ]; then
    echo "pristine check: processes still run inside $dir; left in place" >&2
    return 1
  fi
  for m in $(mounts_below "$dir"); do
    umount "$m" 2>/dev/null || { sleep 1 && umount "$m"; } || true
  done
  if [ -n "$(mounts_below "$dir")" ]; then
    echo "pristine check: $dir still has mounts; left in place" >&2
    return 1
  fi
  rm -rf --one-file-system "$dir"
}

# Long steps run in the background and are waited for, so that a signal is acted on at once;
# whatever was made so far goes on the way out.
tree= dir= log= child=
cleanup() {
  trap '' INT TERM
  [ -n "$child" ] && kill "$child" 2>/dev/null
  [ -n "$tree" ] && dispose_root "$tree"
  [ -n "$dir" ] && dispose_root "$dir" && rm -f "$dir.owner" "$log"
  return 0
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
# Runs a command in the background and waits for it; its exit code.
waited() {
  "$@" &
  child=$!
  local rc=0
  wait "$child" || rc=$?
  child=
  return $rc
}

mkdir -p "$cache/roots" "$cache/archives/partial"
exec {cache_lock}>"$cache/pristine.lock"
flock "$cache_lock"
# Who runs a check: its process id and start time (a lock would be inherited by everything
# the check starts, and outlive a check that was killed).
me="$$ $(cut -d' ' -f22 /proc/$$/stat)"
running() { # owner file
  local pid start
  read -r pid start <"$1" 2>/dev/null || return 1
  [ "$(cut -d' ' -f22 "/proc/$pid/stat" 2>/dev/null)" = "$start" ]
}
# Copies left by a check that was killed, and half-made roots.
for copy in "$cache"/roots/run.*; do
  [ -d "$copy" ] || continue
  running "$copy.owner" && continue
  say "removing $copy, left by an earlier check"
  dispose_root "$copy" && rm -f "$copy.owner" "$copy.log"
done
for stale in "$cache"/debootstrap.*; do
  [ -d "$stale" ] && dispose_root "$stale"
done

make_tarball() {
  local started=$SECONDS
  tree=$(mktemp -d "$cache/debootstrap.XXXXXX")
  chmod 755 "$tree"
  say "making the pristine root ($suite, minbase) from $mirror"
  if ! waited debootstrap --variant=minbase "$suite" "$tree" "$mirror" >"$cache/debootstrap.log" 2>&1; then
    fail "debootstrap failed: $(tail -n1 "$cache/debootstrap.log") (log: $cache/debootstrap.log)"
  fi
  [ -z "$(mounts_below "$tree")" ] || fail "debootstrap left mounts in $tree"
  waited tar -C "$tree" --numeric-owner -cf "$tarball.new" .
  (cd "$cache" && sha256sum "$(basename "$tarball").new" | sed 's/\.new$//') >"$tarball.sha256.new"
  mv "$tarball.new" "$tarball"
  mv "$tarball.sha256.new" "$tarball.sha256"
  dispose_root "$tree"
  tree=
  say "pristine root kept as $tarball ($((SECONDS - started)) s)"
}
if [ ! -f "$tarball" ] || ! (cd "$cache" && sha256sum --status -c "$tarball.sha256" 2>/dev/null); then
  [ -f "$tarball" ] && say "$tarball is damaged; making it again"
  make_tarball
fi

dir=$(mktemp -d "$cache/roots/run.XXXXXX")
echo "$me" >"$dir.owner"
flock -u "$cache_lock"
log=$dir.log

started=$SECONDS
# The copy lives in memory: dpkg's many small synced writes cost nothing there, and removing
# the copy is one unmount. ZANVO_PRISTINE_TMPFS=0 keeps it on disk.
if [ "${ZANVO_PRISTINE_TMPFS:-1}" != 0 ]; then
  mount -t tmpfs -o mode=755 zanvo-pristine "$dir" || fail "cannot mount a tmpfs for the copy"
fi
waited tar -C "$dir" --numeric-owner -xpf "$tarball" || fail "cannot unpack $tarball into $dir"
# A root directory that everyone may enter (apt downloads as its own user).
chmod 755 "$dir"
# As on a new machine of this kind: its apt entries, name service and hosts.
rm -f "$dir/etc/apt/sources.list"
cp "$sources" "$dir/etc/apt/sources.list.d/debian.sources"
cp /etc/resolv.conf /etc/hosts "$dir/etc/"
# Packages are downloaded once: the check's own archive, seeded from the machine's. It is
# not the machine's archive itself, so that apt here and apt in the root never wait on
# each other's lock.
find /var/cache/apt/archives -maxdepth 1 -name '*.deb' -exec cp -ln -t "$cache/archives" {} + 2>/dev/null || true
for m in proc sys dev dev/pts; do
  mount --bind "/$m" "$dir/$m" || fail "cannot bind /$m into the copy"
done
mount --bind "$cache/archives" "$dir/var/cache/apt/archives" || fail "cannot bind $cache/archives into the copy"

git clone -q --no-checkout --no-hardlinks "$repo" "$dir/project" || fail "cannot clone $repo"
git -C "$dir/project" cat-file -e "$commit^{commit}" 2>/dev/null || git -C "$dir/project" fetch -q "$repo" "$ref" ||
  fail "cannot fetch $ref from $repo"
git -C "$dir/project" checkout -q --detach "$commit" || fail "cannot check out $commit"
say "running tools/run.sh on a pristine root for $(git -C "$dir/project" log -1 --format='%h %s' | cut -c1-80)"

status=0
# A root shell on a new machine: a clean environment and no display.
# Each line of the log carries the seconds since the start, which shows where the time goes.
stamp() {
  local t0=$SECONDS line
  while IFS= read -r line; do printf '%5d| %s\n' $((SECONDS - t0)) "$line"; done
}
exec {out}> >(stamp >"$log")
stamper=$!
waited timeout -k 10 "$limit" env -i HOME=/root TERM=dumb PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
  chroot "$dir" /bin/bash -c 'cd /project && tools/run.sh' >&$out 2>&1 || status=$?
exec {out}>&-
# The run command ends what it started; anything still running inside is ended here, which
# also closes the log.
left=
for _ in $(seq 20); do
  [ -z "$(rooted_in "$dir")" ] && break
  sleep 0.5
done
pids=$(rooted_in "$dir")
[ -n "$pids" ] && left=$(ps -o comm= -p "$(echo $pids | tr ' ' ,)" | sort -u | tr '\n' ' ' || true)
end_processes "$dir"
wait "$stamper" || true
cp "$log" "$cache/last-run.log"
if [ $status != 0 ]; then
  tail -n 30 "$log" | sed 's/^/  /'
  [ $status = 124 ] && fail "tools/run.sh did not finish within $limit s (log: $cache/last-run.log)"
  fail "tools/run.sh exited with $status: $(grep -v '^ *[0-9]*| *$' "$log" | tail -n1 | sed 's/^ *[0-9]*| //' | cut -c1-200)"
fi
grep -v '^ *[0-9]*| run: ' "$log" | tail -n 1 | sed 's/^/  /'
# Where the run command's time went, as it printed it.
say "$(sed -n 's/^ *[0-9]*| run: \(set-up .*\)$/\1/p' "$log" | tail -n1)"
[ -z "$left" ] || fail "tools/run.sh succeeded but left running: $left"
say "$(df -h --output=used "$dir" | tail -n1 | tr -d ' ') used in the copy"

shot=$(sed -n 's/.*screenshot: \(\/.*\.png\)$/\1/p' "$log" | tail -n1)
[ -n "$shot" ] || fail "tools/run.sh printed no screenshot path (log: $cache/last-run.log)"
[ -f "$dir$shot" ] || fail "tools/run.sh printed $shot, but there is no such file"
read -r width height colours < <(identify -format '%w %h %k\n' "$dir$shot" 2>/dev/null) ||
  fail "the screenshot $shot is no picture"
cp "$dir$shot" "$cache/last-screenshot.png"
[ "$width" = 270 ] || fail "the screenshot is ${width}x$height, not the main window (270 wide)"
# A window that is not drawn is one flat colour (black, or the desktop's).
[ "$colours" -ge 16 ] || fail "the screenshot of the main window has $colours colour(s): it is not drawn"
say "OK in $((SECONDS - started)) s: the main window showed (${width}x$height, $colours colours; $cache/last-screenshot.png)"
