# Sourced, not run: starts a throw-away PostgreSQL cluster on a free local port, owned
# by the postgres user in a temporary folder, and removes it again on every way out of
# the sourcing script. Afterwards $port names the port; the superuser is postgres,
# trusted on 127.0.0.1. Extra server settings may be given as arguments ("-c fsync=off").

bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
if [ -z "$bin" ]; then
    echo "PostgreSQL is not installed (scripts/install-deps.sh installs it)." >&2
    exit 1
fi

# The server refuses to run as root; the cluster then belongs to the postgres user.
as_owner=()
if [ "$(id -u)" -eq 0 ]; then
    as_owner=(runuser -u postgres --)
fi

# A port in the private range that nothing answers on.
free_port() {
    local port
    for _ in $(seq 1 50); do
        port=$((49152 + RANDOM % 16000))
        if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
            echo "$port"
            return
        fi
    done
    echo "No free local port found." >&2
    exit 1
}

cluster=$(mktemp -d /tmp/quorvendale-pg.XXXXXX)
chmod 755 "$cluster"
[ ${#as_owner[@]} -eq 0 ] || chown postgres "$cluster"
port=$(free_port)

stop_cluster() {
    "${as_owner[@]}" "$bin/pg_ctl" -D "$cluster/data" -m immediate stop >/dev/null 2>&1 || true
    rm -rf "$cluster"
}
trap stop_cluster EXIT

"${as_owner[@]}" "$bin/initdb" -D "$cluster/data" -U postgres -A trust -E UTF8 >"$cluster/initdb.log" 2>&1 ||
    { cat "$cluster/initdb.log" >&2; exit 1; }
"${as_owner[@]}" "$bin/pg_ctl" -D "$cluster/data" -l "$cluster/server.log" -w \
    -o "-p $port -k $cluster -c listen_addresses=127.0.0.1 $*" start >/dev/null ||
    { cat "$cluster/server.log" >&2; exit 1; }
