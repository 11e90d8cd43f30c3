# Sourced: a PostgreSQL of a script's own, in a folder it gives, reached only
# through a Unix socket there. As root it runs as the user postgres, since
# PostgreSQL refuses root.
#   private_postgres_start FOLDER   starts it; sets postgres_folder
#   private_postgres_database NAME  creates a database; prints its URI
#   private_postgres_stop           stops it

postgres_programs() {
    local bin
    bin=$(pg_config --bindir 2>/dev/null || true)
    [[ -x "$bin/initdb" ]] || bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
    echo "$bin"
}

postgres_run() { # program arguments...
    local program="$(postgres_programs)/$1"
    shift
    if ((EUID == 0)); then
        runuser -u postgres -- "$program" "$@"
    else
        "$program" "$@"
    fi
}

private_postgres_start() { # folder
    postgres_folder=$1
    mkdir -p "$postgres_folder"
    if ((EUID == 0)); then
        chown postgres: "$postgres_folder"
        # The user postgres must pass through the folder it lies in.
        chmod o+x "$(dirname "$postgres_folder")"
    fi
    postgres_run initdb --pgdata="$postgres_folder/data" --username=catalogue --auth=trust \
        --encoding=UTF8 --locale=C --no-sync >/dev/null
    postgres_run pg_ctl start --wait --pgdata="$postgres_folder/data" \
        --log="$postgres_folder/log" \
        --options="-k $postgres_folder -c listen_addresses= -c fsync=off" >/dev/null
}

private_postgres_database() { # name
    postgres_run createdb --host="$postgres_folder" --username=catalogue "$1"
    echo "postgresql:///$1?host=$postgres_folder&user=catalogue"
}

private_postgres_stop() {
    [[ -n "${postgres_folder:-}" && -f "$postgres_folder/data/postmaster.pid" ]] || return 0
    postgres_run pg_ctl stop --mode=fast --pgdata="$postgres_folder/data" >/dev/null || true
}
