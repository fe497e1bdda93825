#!/usr/bin/env bash
# Who-sees-what on a team server: the results screen's searches at CLIENTS clients
# (default 1,000,000) on a throw-away PostgreSQL cluster, as a rep and as an
# administrator, with the team setting "everyone" (row security off) and "own" (on),
# each the median server time (planning and execution) of 5 runs, and the plans of each search with it
# on. The tables come from quorvendale-initdb, so the policies are the program's own.
# Each search is worded as the program words it for that person: with "own", a rep's
# text match reads its clients from quorvendale_visible_matches(). Each runs under the
# person's own login, as their desk does. Not part of the test suite. Prints a Markdown
# table.
#
# With ROW_SECURITY_PORT=N it works on a cluster of one's own already running on that
# port (superuser postgres, trusted on 127.0.0.1) and keeps it: a database filled by an
# earlier run is upgraded by quorvendale-initdb and measured again without filling it anew.
set -euo pipefail
cd "$(dirname "$0")/.."
clients=${1:-1000000}
if [ -n "${ROW_SECURITY_PORT:-}" ]; then
    port=$ROW_SECURITY_PORT
else
    source scripts/throwaway-postgresql.sh -c fsync=off -c shared_buffers=256MB
fi

export PGHOST=127.0.0.1 PGPORT=$port PGUSER=postgres PGDATABASE=quorvendale_rls
sql() { psql -X -q -v ON_ERROR_STOP=1 -At "$@"; }
filled=$(sql -d postgres -c "select 1 from pg_database where datname = 'quorvendale_rls'")
[ -z "$filled" ] || filled=$(sql -c "select count(*) = $clients from ClientDetails")
if [ "$filled" != t ]; then
    dropdb --if-exists quorvendale_rls
    createdb quorvendale_rls
fi
ninja -C build quorvendale-initdb >/dev/null
build/bin/quorvendale-initdb "host=$PGHOST port=$PGPORT user=postgres dbname=$PGDATABASE" >/dev/null
# As installed: a cluster kept from an earlier version of this script may have had a
# superuser mark the regular-expression match leak-proof.
sql -c "ALTER FUNCTION pg_catalog.textregexeq(text, text) NOT LEAKPROOF"

if [ "$filled" = t ]; then
    echo "Reusing the $clients clients filled before." >&2
else
echo "Filling $clients clients..." >&2
started=$(date +%s)
# The accounts come after their logins, so that the administrator's login joins the
# administrators' role as the program's own account functions would make it.
sql <<SQL
drop role if exists rls_admin; drop role if exists rls_rep1; drop role if exists rls_rep2;
create role rls_admin login in role quorvendale_desk;
create role rls_rep1 login in role quorvendale_desk;
create role rls_rep2 login in role quorvendale_desk;
insert into logindata (Username, Password, Usertype) values
    ('rls_admin', '-', 'Administrator'), ('rls_rep1', '-', 'Normal User'), ('rls_rep2', '-', 'Normal User');
-- The text indexes are built once after the rows, as a restore would.
create temp table text_indexes as
    select indexname, indexdef from pg_indexes where tablename = 'clientdetails' and indexdef like '%gin%';
do \$\$ declare i record; begin
    for i in select indexname from text_indexes loop execute format('drop index %I', i.indexname); end loop;
end \$\$;
insert into ClientDetails (ClientName, Company, Designation, Email, Phone, Comments, StatusID, City, FollowUpOn,
                           LastModifiedOn, OwnerID)
select 'Client ' || md5(i::text),
       (array['Acme', 'Globex', 'Initech', 'Umbrella', 'Hooli', 'Vandelay', 'Stark', 'Wayne', 'Tyrell', 'Cyberdyne',
              'Soylent', 'Wonka', 'Oscorp', 'Aperture', 'Gringotts', 'Dunder', 'Pied Piper', 'Massive', 'Monarch',
              'Nakatomi', 'Prestige', 'Rekall', 'Sirius', 'Tessier'])[1 + i % 24] || ' ' || substr(md5((i * 7)::text), 1, 8),
       (array['Manager', 'Director', 'Engineer', 'Buyer', 'Owner'])[1 + i % 5],
       'person' || i || '@' || substr(md5((i * 3)::text), 1, 6) || '.example.com',
       '+91 ' || (9000000000 + i)::text,
       case when i % 4 = 0 then 'asked for references; ' else 'called; ' end || md5((i * 11)::text),
       1 + i % 8, 1 + i % 40, date '2026-01-01' + (i % 730), date '2025-01-01' + (i % 700),
       -- a quarter each: nobody's, the first rep's, the second's, the administrator's
       (select case i % 4 when 0 then null when 1 then (select UserId from logindata where Username = 'rls_rep1')
               when 2 then (select UserId from logindata where Username = 'rls_rep2')
               else (select UserId from logindata where Username = 'rls_admin') end)
from generate_series(1, $clients) i;
do \$\$ declare i record; begin
    for i in select indexdef from text_indexes loop execute i.indexdef; end loop;
end \$\$;
vacuum analyze;
SQL
echo "Filled in $(( $(date +%s) - started )) s." >&2
fi
echo "The administrator's login is in the administrators' role: $(sql -c "select pg_has_role('rls_admin', \
    'quorvendale_desk_admin', 'member')")" >&2

select_list=$(sql -c "select 'ClientDetails.ClientID, ClientDetails.ClientName, ClientDetails.Company, Status.Status, "\
"ClientDetails.FollowUpOn, ClientDetails.DemoScheduledon, ClientDetails.DemoGivenOn, ClientDetails.LastModifiedOn, "\
"ClientDetails.Designation, ClientDetails.Email, ClientDetails.Phone, City.CityName, Country.CountryName, "\
"ClientDetails.ProposalSentOn, ClientDetails.CompanyType, ClientDetails.CompanySize, ClientDetails.FollowUpTime, "\
"ClientDetails.RowVersion, logindata.Username'")
from="FROM ((ClientDetails INNER JOIN Status ON ClientDetails.StatusID = Status.StatusID) INNER JOIN (City INNER JOIN Country ON City.CountryID = Country.CountryID) ON ClientDetails.City = City.CityID) LEFT JOIN logindata ON ClientDetails.OwnerID = logindata.UserId"
rep1=$(sql -c "select UserId from logindata where Username = 'rls_rep1'")
# The searches of the results screen, as the program words them on this engine.
names=("all clients" "company starts with \"Acme\"" "comments contain \"references\"" "e-mail contains \"person12345@\""
       "follow-up in one week" "status" "client ID" "owner: the first rep")
wheres=(""
        "WHERE ClientDetails.Company ~ '^[aA][cC][mM][eE]'"
        "WHERE ClientDetails.Comments ~ '[rR][eE][fF][eE][rR][eE][nN][cC][eE][sS]'"
        "WHERE ClientDetails.Email ~ '[pP][eE][rR][sS][oO][nN]12345@'"
        "WHERE ClientDetails.FollowUpOn between '2026-03-01' and '2026-03-07'"
        "WHERE Status.StatusID in (2, 3)"
        "WHERE ClientDetails.ClientID = 424242"
        "WHERE ClientDetails.OwnerID = $rep1")
# The same for a rep under the owner rule: a text match's clients are read from the
# function, in the table's place.
rep_own_froms=("$from" "$from" "$from" "$from" "$from" "$from" "$from" "$from")
rep_own_wheres=("${wheres[@]}")
through() {
    local source="((quorvendale_visible_matches('$1', '$2') AS ClientDetails "
    echo "${from/((ClientDetails /$source}"
}
rep_own_froms[1]=$(through Company '^[aA][cC][mM][eE]')
rep_own_froms[2]=$(through Comments '[rR][eE][fF][eE][rR][eE][nN][cC][eE][sS]')
rep_own_froms[3]=$(through Email '[pP][eE][rR][sS][oO][nN]12345@')
rep_own_wheres[1]="" rep_own_wheres[2]="" rep_own_wheres[3]=""

visibility() {
    sql -c "set role rls_admin; delete from TeamSettings where Name = 'Visibility';
            insert into TeamSettings (Name, Value) values ('Visibility', '$1')"
}

# Server time (ms) of one run of the statement under the login: its planning and its
# execution, since a text match through the function plans its own look-up while it runs.
once() {
    sql -U "$1" -c "EXPLAIN (ANALYZE, TIMING OFF) $2" |
        awk '/^(Planning|Execution) Time: / { total += $3 } END { printf "%.3f\n", total }'
}

median() { printf '%s\n' "$@" | sort -n | sed -n "$(( ($# + 1) / 2 ))p"; }

# Each figure is the median of 5 runs; the three kinds take turns run by run, so that
# the machine's other load weighs on them alike.
run_all() {
    echo
    echo "| Search | Rep, everyone | Rep, own | Ratio | Administrator, own | Ratio | Rows (rep, own) |"
    echo "|---|---:|---:|---:|---:|---:|---:|"
    plans=""
    for i in "${!names[@]}"; do
        statement="SELECT $select_list $from ${wheres[$i]} ORDER BY ClientDetails.ClientID"
        rep_own="SELECT $select_list ${rep_own_froms[$i]} ${rep_own_wheres[$i]} ORDER BY ClientDetails.ClientID"
        offs=() ons=() admins=()
        for _ in 1 2 3 4 5; do
            visibility everyone
            offs+=("$(once rls_rep1 "$statement")")
            visibility own
            ons+=("$(once rls_rep1 "$rep_own")")
            admins+=("$(once rls_admin "$statement")")
        done
        off=$(median "${offs[@]}") on=$(median "${ons[@]}") admin=$(median "${admins[@]}")
        visibility own
        rows=$(sql -U rls_rep1 -c "select count(*) from (${rep_own}) s")
        printf '| %s | %.1f ms | %.1f ms | %.2f× | %.1f ms | %.2f× | %s |\n' "${names[$i]}" "$off" "$on" \
            "$(echo "$on / $off" | bc -l)" "$admin" "$(echo "$admin / $off" | bc -l)" "$rows"
        plans+=$'\n'"-- ${names[$i]}, rep1, own:"$'\n'
        plans+="$(sql -U rls_rep1 -c "EXPLAIN (COSTS OFF) $rep_own")"
        plans+=$'\n'"-- ${names[$i]}, admin, own:"$'\n'
        plans+="$(sql -U rls_admin -c "EXPLAIN (COSTS OFF) $statement")"
    done
    echo
    echo '```'
    echo "${plans#$'\n'}"
    echo '```'
    visibility everyone
}

echo "## $clients clients"
run_all
