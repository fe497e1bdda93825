# Sourced after scripts/throwaway-postgresql.sh, not run: makes a streaming standby of
# that throw-away cluster (pg_basebackup -R) on another free local port, in the same
# temporary folder, stopped and removed with it. Afterwards $standby_port names its
# port, or is empty when no standby could be made (the reason is printed). Extra server
# settings may be given as arguments, as for the primary.

standby_port=
standby_data="$cluster/standby"

# Through a replication slot, so that the primary keeps its log until the standby has
# it: without one, checkpoints that follow each other quickly (each database the suite
# makes forces one) may remove a log segment before the standby has read it, and the
# standby then waits for it for ever.
if "${as_owner[@]}" "$bin/pg_basebackup" -h 127.0.0.1 -p "$port" -U postgres -D "$standby_data" -R -X stream \
    -C -S quorvendale_standby >"$cluster/basebackup.log" 2>&1; then
    candidate=$(free_port)
    if "${as_owner[@]}" "$bin/pg_ctl" -D "$standby_data" -l "$cluster/standby.log" -w \
        -o "-p $candidate -k $cluster -c listen_addresses=127.0.0.1 -c hot_standby=on $*" start >/dev/null; then
        standby_port=$candidate
    else
        echo "No standby: it did not start." >&2
        cat "$cluster/standby.log" >&2
    fi
else
    echo "No standby: pg_basebackup failed." >&2
    cat "$cluster/basebackup.log" >&2
fi

stop_standby_and_cluster() {
    [ -z "$standby_port" ] || "${as_owner[@]}" "$bin/pg_ctl" -D "$standby_data" -m immediate stop >/dev/null 2>&1 || true
    stop_cluster
}
trap stop_standby_and_cluster EXIT
