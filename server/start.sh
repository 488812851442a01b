#!/usr/bin/env bash
# Starts the update server for one release folder: Debian's proftpd for the FTP side and
# nginx for the release page, both as an unprivileged user, in the foreground until
# SIGTERM or SIGINT (or until either daemon ends, which ends both).
#
#   server/start.sh RELEASE [options]
#
# RELEASE holds what tools/publish-release.sh writes and the server's own state:
#   RELEASE/ftp/            the installation accounts' login folder
#   RELEASE/ftp/zanvo/      zanvo.exe, updatelog.txt, useruplog/ (the reports)
#   RELEASE/web/            the web root: download/update/release/zanvo_desktop_notes.html
#   RELEASE/state/          configuration, accounts, quota tables, logs, pid files
#
# Options (defaults as root / otherwise):
#   --address ADDR           listen address (0.0.0.0 / 127.0.0.1)
#   --ftp-port N             FTP control port (21 / 2121)
#   --http-port N            web port (80 / 8080)
#   --passive-ports A-B      passive data ports (50000-50099)
#   --public-address ADDR    the address to announce for passive transfers behind NAT
#   --user NAME              who the daemons run as (zanvo-server / whoever runs this)
#   --account NAME:PASSWORD  an installation account, repeatable (update: and the
#                            password of update/config.ini.in)
#   --reports-total BYTES    all reports together at most (64 MiB)
#   --sessions-per-address N (8)
#   --port-file FILE         written once both daemons listen: "FTP-PORT HTTP-PORT"
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

die() {
  echo "start: $*" >&2
  exit 1
}

[ $# -ge 1 ] || die "usage: server/start.sh RELEASE [options] (see the head of this script)"
release=$(realpath -m "$1")
shift
if [ "$(id -u)" = 0 ]; then
  address=0.0.0.0 ftp_port=21 http_port=80 user=zanvo-server
else
  address=127.0.0.1 ftp_port=2121 http_port=8080 user=$(id -un)
fi
passive=50000-50099 public= reports_total=$((64 << 20)) sessions=8 port_file=
accounts=()
while [ $# -gt 0 ]; do
  [ $# -ge 2 ] || die "$1 needs a value"
  case $1 in
    --address) address=$2 ;;
    --ftp-port) ftp_port=$2 ;;
    --http-port) http_port=$2 ;;
    --passive-ports) passive=$2 ;;
    --public-address) public=$2 ;;
    --user) user=$2 ;;
    --account) accounts+=("$2") ;;
    --reports-total) reports_total=$2 ;;
    --sessions-per-address) sessions=$2 ;;
    --port-file) port_file=$2 ;;
    *) die "unknown option $1" ;;
  esac
  shift 2
done
if [ ${#accounts[@]} = 0 ]; then
  password=$(sed -n 's/^password=//p' "$here/../update/config.ini.in" | tr -d '\r')
  accounts=("update:$password")
fi
case $passive in [0-9]*-[0-9]*) ;; *) die "--passive-ports takes FIRST-LAST" ;; esac
for tool in proftpd ftpquota nginx openssl setpriv; do
  command -v "$tool" >/dev/null || die "missing $tool (tools/setup.sh installs proftpd-core and nginx-light)"
done
id "$user" >/dev/null 2>&1 || die "no user $user: make one that owns nothing (useradd --system --no-create-home $user)"
uid=$(id -u "$user")
gid=$(id -g "$user")
[ "$uid" != 0 ] || die "the daemons never run as root: name an unprivileged --user"
[ "$(id -u)" = 0 ] || [ "$uid" = "$(id -u)" ] || die "only root can start the daemons as $user"

ftp=$release/ftp web=$release/web state=$release/state
mkdir -p "$ftp/zanvo/useruplog" "$web" "$state"
# The daemons may write their state and the reports, and nothing of the release.
as_user() { if [ "$(id -u)" = 0 ]; then setpriv --reuid "$uid" --regid "$gid" --clear-groups "$@"; else "$@"; fi; }
if [ "$(id -u)" = 0 ]; then
  chown "$uid" "$state"
  chmod 0700 "$state"
  # Owner (the daemons): create files, not list them; group (the publisher's): collect them.
  chown "$uid:$(stat -c %g "$release")" "$ftp/zanvo/useruplog"
  chmod 0370 "$ftp/zanvo/useruplog"
  for f in "$ftp" "$ftp/zanvo" "$web"; do
    as_user test ! -w "$f" || die "$user may write $f: the release must belong to the publisher"
  done
fi

# Virtual accounts, all with the same rights: the names and passwords installations carry.
: >"$state/ftpd.passwd.new"
names=
for a in "${accounts[@]}"; do
  name=${a%%:*} pass=${a#*:}
  [[ $name =~ ^[A-Za-z0-9_-]+$ ]] && [ "$name" != "$a" ] || die "--account takes NAME:PASSWORD"
  hash=$(printf '%s' "$pass" | openssl passwd -6 -stdin)
  printf '%s:%s:%s:%s::%s:/bin/false\n' "$name" "$hash" "$uid" "$gid" "$ftp" >>"$state/ftpd.passwd.new"
  names=${names:+$names,}$name
done
printf 'installations:x:%s:%s\n' "$gid" "$names" >"$state/ftpd.group.new"
chmod 0440 "$state/ftpd.passwd.new" "$state/ftpd.group.new"
chown "$uid:$gid" "$state/ftpd.passwd.new" "$state/ftpd.group.new" 2>/dev/null || true
mv -f "$state/ftpd.passwd.new" "$state/ftpd.passwd"
mv -f "$state/ftpd.group.new" "$state/ftpd.group"

# The reports' total, shared by every installation account: the limit is set anew at
# each start, the tally (what has been uploaded) is kept.
rm -f "$state/ftpquota.limittab"
as_user ftpquota --create-table --type=limit --table-path="$state/ftpquota.limittab" >/dev/null
as_user ftpquota --add-record --type=limit --name=installations --quota-type=group --limit-type=hard \
  --bytes-upload="$reports_total" --units=B --table-path="$state/ftpquota.limittab" >/dev/null
if [ ! -f "$state/ftpquota.tallytab" ]; then
  as_user ftpquota --create-table --type=tally --table-path="$state/ftpquota.tallytab" >/dev/null
  as_user ftpquota --add-record --type=tally --name=installations --quota-type=group \
    --table-path="$state/ftpquota.tallytab" >/dev/null
fi

sed -e "s|@STATE@|$state|g" -e "s|@WEB@|$web|g" -e "s|@ADDRESS@|$address|g" -e "s|@PORT@|$http_port|g" \
  "$here/nginx.conf.in" >"$state/nginx.conf"
mkdir -p "$state/nginx-temp"
chown -R "$uid" "$state" 2>/dev/null || true

export ZANVO_STATE=$state ZANVO_FTP_ROOT=$ftp ZANVO_FTP_ADDRESS=$address ZANVO_FTP_PORT=$ftp_port
export ZANVO_FTP_PASSIVE_FIRST=${passive%-*} ZANVO_FTP_PASSIVE_LAST=${passive#*-}
export ZANVO_FTP_SESSIONS_PER_ADDRESS=$sessions ZANVO_USER=$user ZANVO_GROUP=$(id -gn "$user")
# The daemons read their configuration as their own user: a copy in the state folder,
# whatever folder this script lies in. Behind NAT the passive reply must name the
# outside address.
conf=$state/proftpd.conf
{
  cat "$here/proftpd.conf"
  if [ -n "$public" ]; then echo "MasqueradeAddress $public"; fi
} >"$conf"

# The real ports need one capability, kept across the change of user; nothing else.
caps=()
if [ "$(id -u)" = 0 ]; then
  caps=(--inh-caps=+net_bind_service,+sys_chroot --ambient-caps=+net_bind_service,+sys_chroot)
fi
# Each daemon replaces the background shell that starts it, so that its pid is the one kept.
run() { if [ "$(id -u)" = 0 ]; then exec setpriv --reuid "$uid" --regid "$gid" --clear-groups "${caps[@]}" "$@"; else exec "$@"; fi; }

pids=()
stop() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap 'stop; exit 0' TERM INT
trap stop EXIT
run proftpd --nodaemon --config "$conf" 2>>"$state/proftpd.stderr" &
pids+=($!)
run nginx -p "$state" -c "$state/nginx.conf" -e "$state/nginx-error.log" -g 'daemon off;' &
pids+=($!)

# Both listening, within a bound; else the logs say why.
listening() { (exec 3<>"/dev/tcp/${address/0.0.0.0/127.0.0.1}/$1") 2>/dev/null; }
for _ in $(seq 100); do
  listening "$ftp_port" && listening "$http_port" && break
  for p in "${pids[@]}"; do kill -0 "$p" 2>/dev/null || die "a daemon ended; see $state/proftpd.log and $state/nginx-error.log"; done
  sleep 0.1
done
listening "$ftp_port" && listening "$http_port" || die "not listening after 10 s; see $state/*.log"
[ -z "$port_file" ] || { echo "$ftp_port $http_port" >"$port_file.new" && mv -f "$port_file.new" "$port_file"; }
echo "start: FTP on $address:$ftp_port (passive $passive), web on $address:$http_port, as $user; state in $state"
wait -n "${pids[@]}" || true
die "a daemon ended; see $state/proftpd.log and $state/nginx-error.log"
