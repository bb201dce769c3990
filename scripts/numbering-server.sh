#!/usr/bin/env bash
# Numbering with several users on a database server: starts a private Firebird server
# on a loopback port, then N separate processes (4 by default) each store M documents
# (100 by default) in one series of one company database, and a last process checks
# that the series holds N x M distinct numbers from 1 with no gap.
#
#   bash scripts/numbering-server.sh [processes] [documents] [documentos|recibos]
#
# "recibos": each process closes M receipts of the same six customers' oldest open
# items, as the settlement editor does (a receipt whose item another process settled
# meanwhile is refused with nothing numbered); the last process checks that every
# numbered receipt is in the current account, numbered without a gap, and that no item
# is settled beyond its amount.
#
# Needs the build (scripts/build.sh) and the Firebird server program, from the Debian
# package firebird3.0-server (not installed by install-deps.sh: its package starts a
# system service). Without the program the script says so and exits 0; name another
# copy with KV_FIREBIRD_SERVER. The server runs with its own configuration, users and
# lock folder in a temporary folder, listens on 127.0.0.1 only, and is stopped at the end.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${KV_BUILD_DIR:-$ROOT/build}
SERVER=${KV_FIREBIRD_SERVER:-/usr/sbin/firebird}
PROCS=${1:-4}
DOCS=${2:-100}
KIND=${3:-documentos}
case "$KIND" in
  documentos) TEST_BIN=$BUILD/tests/documents/test_engine; FILTER='DocNumeracaoServidor.*' ;;
  recibos) TEST_BIN=$BUILD/tests/invoicing/test_invoicing; FILTER='LiquidacoesServidor.*' ;;
  *) echo "numbering-server: unknown kind $KIND (documentos or recibos)" >&2; exit 2 ;;
esac
FB_LIB=/usr/lib/x86_64-linux-gnu/firebird/3.0

if [ ! -x "$SERVER" ]; then
  echo "numbering-server: skipped: no Firebird server program at $SERVER" \
       "(Debian package firebird3.0-server, or set KV_FIREBIRD_SERVER)"
  exit 0
fi
if [ ! -x "$TEST_BIN" ]; then
  echo "numbering-server: $TEST_BIN not found: build first (bash scripts/build.sh)" >&2
  exit 1
fi

WORK=$(mktemp -d)
SERVER_PID=""
cleanup() {
  if [ -n "$SERVER_PID" ]; then
    # The server may ignore TERM while attachments linger: KILL after a grace period.
    kill "$SERVER_PID" 2>/dev/null || true
    for _ in $(seq 1 30); do kill -0 "$SERVER_PID" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$SERVER_PID" 2>/dev/null || true
    wait "$SERVER_PID" 2>/dev/null || true
  fi
  rm -rf "$WORK"
}
trap cleanup EXIT

PORT=${KV_FIREBIRD_PORT:-$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')}
PASSWORD=$(head -c 18 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 16)

# The server's own root: configuration, security database and lock folder; the
# engine's plugins and messages come from the installed client and engine packages.
FBROOT=$WORK/fb
mkdir -p "$FBROOT/intl" "$WORK/lock" "$WORK/data"
for f in plugins firebird.msg; do ln -s "$FB_LIB/$f" "$FBROOT/$f"; done
# The character sets' module is taken only from inside the root, not through a link.
cp "$FB_LIB/intl/libfbintl.so" "$FBROOT/intl/"
cp -L "$FB_LIB/intl/fbintl.conf" "$FBROOT/intl/"
cp /etc/firebird/3.0/plugins.conf "$FBROOT/plugins.conf" 2>/dev/null || cp "$FB_LIB/plugins.conf" "$FBROOT/plugins.conf"
cat > "$FBROOT/firebird.conf" <<EOF
RemoteServicePort = $PORT
RemoteBindAddress = 127.0.0.1
IpcName = kv_numbering_$PORT
SecurityDatabase = $FBROOT/security3.fdb
AuthServer = Srp
AuthClient = Srp
UserManager = Srp
WireCrypt = Enabled
ServerMode = Super
EOF
: > "$FBROOT/databases.conf"

# Users: the security database is made on the embedded engine before the server starts.
printf "CREATE DATABASE '%s';\nCOMMIT;\nCREATE USER SYSDBA PASSWORD '%s' USING PLUGIN Srp;\nCOMMIT;\nQUIT;\n" \
  "$FBROOT/security3.fdb" "$PASSWORD" > "$WORK/security.sql"
FIREBIRD=$FBROOT FIREBIRD_LOCK=$WORK/lock isql-fb -q -user SYSDBA -i "$WORK/security.sql" > "$WORK/isql.log" 2>&1 \
  || { cat "$WORK/isql.log" >&2; echo "numbering-server: could not make the server's users" >&2; exit 1; }

# The company database, made from db/ by the test program (embedded, before the server).
DBFILE=$WORK/data/numeracao.fdb
FIREBIRD_LOCK=$WORK/lock KV_NUMERACAO_PREPARAR=$DBFILE "$TEST_BIN" --gtest_filter="$FILTER" \
  > "$WORK/prepare.log" 2>&1 || { cat "$WORK/prepare.log" >&2; exit 1; }

FIREBIRD=$FBROOT FIREBIRD_LOCK=$WORK/lock "$SERVER" -p "$PORT" > "$WORK/server.log" 2>&1 &
SERVER_PID=$!
for _ in $(seq 1 100); do
  if python3 -c "import socket,sys; s=socket.socket(); sys.exit(s.connect_ex(('127.0.0.1', $PORT)))"; then break; fi
  sleep 0.1
done

export KV_NUMERACAO_BD="127.0.0.1/$PORT:$DBFILE" KV_NUMERACAO_USER=SYSDBA KV_NUMERACAO_PASSWORD=$PASSWORD
export KV_NUMERACAO_DOCS=$DOCS
start=$(date +%s.%N)
pids=()
for i in $(seq 1 "$PROCS"); do
  "$TEST_BIN" --gtest_filter="$FILTER" > "$WORK/worker$i.log" 2>&1 &
  pids+=($!)
done
failed=0
for i in "${!pids[@]}"; do
  if ! wait "${pids[$i]}"; then
    failed=1
    echo "numbering-server: process $((i + 1)) failed:" >&2
    tail -20 "$WORK/worker$((i + 1)).log" >&2
  fi
done
end=$(date +%s.%N)
grep -h "conflicts retried\|receipts closed" "$WORK"/worker*.log || true
[ "$failed" = 0 ] || exit 1

TOTAL=$((PROCS * DOCS))
if ! KV_NUMERACAO_VERIFICAR=$TOTAL "$TEST_BIN" --gtest_filter="$FILTER" > "$WORK/check.log" 2>&1; then
  cat "$WORK/check.log" >&2
  exit 1
fi
if [ "$KIND" = recibos ]; then
  grep -h "receipts closed and posted" "$WORK/check.log" || true
  python3 -c "print('numbering-server: %d processes x %d receipts: every number posted, no gap, no item over-settled, %.2f s' % ($PROCS, $DOCS, $end - $start))"
else
  python3 -c "print('numbering-server: %d processes x %d documents: %d distinct numbers, no gap, %.2f s' % ($PROCS, $DOCS, $TOTAL, $end - $start))"
fi
