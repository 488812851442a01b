#!/usr/bin/env bash
# Starts Xvfb on a free display; prints ":N PID".
set -euo pipefail
exec 3< <(Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp 2>/dev/null & echo "pid $!")
read -r _ pid <&3
read -r num <&3 || true
for _ in $(seq 50); do [ -n "${num:-}" ] && break; sleep 0.1; read -r num <&3 || true; done
echo ":$num $pid"
