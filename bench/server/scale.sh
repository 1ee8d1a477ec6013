#!/usr/bin/env bash
# The server's scaling table: enter + two saves + the tournament list at 8, 32 and 128
# connections, the load generator in a process of its own, against
#   sqlite  one quorvix-server on a SQLite file (synchronous=FULL),
#   pg1     one quorvix-server on PostgreSQL,
#   pg3     three quorvix-server processes on one port (--reuse-port) on the same database.
# PostgreSQL is a cluster of its own in a temporary folder with its default durability
# (fsync on, synchronous_commit on). CPU columns: cores busy in the servers and in PostgreSQL.
#
#   bench/server/scale.sh [BUILD_DIR] [SECONDS_EACH]
# Environment: SETUPS ("sqlite pg1 pg3"), CONNECTIONS ("8 32 128"), DB_CONNECTIONS (per process, 16),
# WAITS=1: sample what the PostgreSQL sessions wait for during each run (pg_stat_activity every
# 50 ms) and print the counts after the row.
set -euo pipefail
BUILD=${1:-build/default}
SECS=${2:-5}
SERVER=$BUILD/app/quorvix-server/quorvix-server
LOAD=$BUILD/bench/server/vanto_server_scale
PGBIN=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1)
WORK=$(mktemp -d /tmp/vanto-scale-XXXXXX)
AS=()
if [ "$(id -u)" -eq 0 ]; then chown postgres "$WORK"; AS=(runuser -u postgres --); fi
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
PGPORT=$(free_port)
"${AS[@]}" "$PGBIN/initdb" -D "$WORK/data" -U postgres --auth=trust -E UTF8 --locale=C >"$WORK/initdb.log"
"${AS[@]}" "$PGBIN/pg_ctl" -D "$WORK/data" -l "$WORK/pg.log" -w \
  -o "-p $PGPORT -k $WORK -c listen_addresses=127.0.0.1 -c max_connections=200" start >/dev/null
PIDS=()
cleanup() {
  for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
  "${AS[@]}" "$PGBIN/pg_ctl" -D "$WORK/data" -m fast -w stop >/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

NOW=$(date +%s)
cat >"$WORK/config.json" <<JSON
{"games": ["vanto"], "guestStartingBalance": 100000,
 "throttle": {"guestsPerAddress": 100000, "guestsPerDevice": 100000},
 "tournaments": [{"key": "load", "name": "Load", "entryFee": 1, "start": $((NOW - 10)), "durationSeconds": 86400}]}
JSON

# CPU seconds (user + system) of the given processes.
cpu() { local t=0; for p in "$@"; do [ -r /proc/$p/stat ] && t=$((t + $(awk '{print $14+$15}' /proc/$p/stat))); done; echo "$t"; }
pg_pids() { pgrep -P "$(head -1 "$WORK/data/postmaster.pid")" | tr '\n' ' '; }
TICKS=$(getconf CLK_TCK)

echo "| setup | connections | requests/s | rounds/s | p50 ms | p99 ms | list p50 | enter p50 | save p50 | failed | server cores | PostgreSQL cores | check |"
echo "|---|---|---|---|---|---|---|---|---|---|---|---|---|"
n=0
for setup in ${SETUPS:-sqlite pg1 pg3}; do
  for conns in ${CONNECTIONS:-8 32 128}; do
    n=$((n + 1))
    if [ "$setup" = sqlite ]; then DB="$WORK/s$n.db"; procs=1
    else "${AS[@]}" "$PGBIN/createdb" -h 127.0.0.1 -p "$PGPORT" -U postgres "d$n"; DB="postgresql://postgres@127.0.0.1:$PGPORT/d$n"
         procs=$([ "$setup" = pg3 ] && echo 3 || echo 1); fi
    PORT=$(free_port)
    PIDS=()
    for i in $(seq "$procs"); do
      "$SERVER" --port "$PORT" --db "$DB" --config "$WORK/config.json" --quiet --reuse-port \
        --threads $((conns + 16)) --db-connections "${DB_CONNECTIONS:-16}" >"$WORK/out$i" 2>"$WORK/err$i" &
      PIDS+=($!)
      for _ in $(seq 200); do grep -q listening "$WORK/out$i" 2>/dev/null && break; sleep 0.05; done
    done
    PGP=$(pg_pids)
    s0=$(cpu "${PIDS[@]}"); p0=$(cpu $PGP); t0=$(date +%s.%N)
    if [ "${WAITS:-0}" = 1 ] && [ "$setup" != sqlite ]; then
      (while :; do "$PGBIN/psql" -h 127.0.0.1 -p "$PGPORT" -U postgres -d "d$n" -Atc \
        "SELECT coalesce(wait_event_type,'CPU') || ':' || coalesce(wait_event,'running') FROM pg_stat_activity
         WHERE backend_type='client backend' AND state='active' AND pid<>pg_backend_pid()" 2>/dev/null; sleep 0.05; done) \
        >"$WORK/waits" &
      SAMPLER=$!
    fi
    row=$("$LOAD" --port "$PORT" --db "$DB" --connections "$conns" --seconds "$SECS" --fee 1 --start 100000 || true)
    t1=$(date +%s.%N); s1=$(cpu "${PIDS[@]}"); PGP=$(pg_pids); p1=$(cpu $PGP)
    [ -n "${SAMPLER:-}" ] && { kill "$SAMPLER"; wait "$SAMPLER" 2>/dev/null || true; SAMPLER=""; }
    for p in "${PIDS[@]}"; do kill "$p"; wait "$p" 2>/dev/null || true; done
    PIDS=()
    cores=$(python3 -c "print(f'{($s1-$s0)/$TICKS/($t1-$t0):.1f}|{($p1-$p0)/$TICKS/($t1-$t0):.1f}')")
    IFS='|' read -r rps rounds p50 p99 l50 e50 s50 failed check <<<"$row"
    echo "| $setup | $conns | $rps | $rounds | $p50 | $p99 | $l50 | $e50 | $s50 | $failed | ${cores%|*} | $([ "$setup" = sqlite ] && echo - || echo "${cores#*|}") | $check |"
    # (if, not a && list: as the loop's last command a false test would be the script's status)
    if [ "${WAITS:-0}" = 1 ] && [ -s "$WORK/waits" ]; then
      echo "  waits ($setup, $conns): $(sort "$WORK/waits" | uniq -c | sort -rn | head -6 | awk '{printf "%s %s; ", $1, $2}')"
    fi
  done
done
