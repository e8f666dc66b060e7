# shellcheck shell=bash
# Demo catalogue and program directory, shared by scripts/demo and
# scripts/screenshot. Source it inside pg_virtualenv, which exports PGHOST,
# PGPORT, PGUSER and PGPASSWORD of a throw-away cluster; repo_root, the
# checkout, comes from the script that sources it.
# shellcheck disable=SC2154

demo_password=tarvik

# Role quor and database quor_gen with table ver seeded from the demo file.
# quor only reads, as the updater does at a customer's.
seed_demo_catalogue() {
    psql -q -v ON_ERROR_STOP=1 -d postgres <<SQL
create role quor login password '$demo_password';
create database quor_gen;
SQL
    psql -q -v ON_ERROR_STOP=1 -d quor_gen -f "$repo_root/scripts/demo-catalogue.sql"
    psql -q -v ON_ERROR_STOP=1 -d quor_gen -c "grant select on ver to quor"
}

# sign_demo_catalogue PUBLISHER KEY_DIR: the vendor's side. A fresh signing
# key in KEY_DIR (kept out of the program directory, as a vendor keeps it off
# the customers' machines), every demo version signed with it, and the
# updater's role allowed to read the signatures. Sets demo_public_keys to the
# key's PublicKeys entry.
sign_demo_catalogue() {
    local publisher=$1 key_dir=$2
    rm -f "$key_dir/demo-vendor.key"
    demo_public_keys=$("$publisher" keygen demo-vendor "$key_dir")
    PGDATABASE=quor_gen "$publisher" sign --key "$key_dir/demo-vendor.key" --all >/dev/null
    psql -q -v ON_ERROR_STOP=1 -d quor_gen -c "grant select on ver_sig to quor"
}

# make_program_directory DIR EXECUTABLE: a suite's program directory with a
# few installed modules, a report folder holding the customer's own report
# file, and the updater with its settings file beside it (with the vendor's
# public key when sign_demo_catalogue ran).
make_program_directory() {
    local dir=$1 exe=$2
    rm -rf "$dir"
    mkdir -p "$dir/rpt_quor" "$dir/rpt_pay"
    cp "$exe" "$dir/UpdateQUORw"
    cat > "$dir/UpdateQUORw.ini" <<INI
[Catalogue]
Server=${PGHOST:-localhost}
Port=${PGPORT:-5432}
Database=quor_gen
Username=quor
Password=$demo_password
SslMode=prefer
INI
    if [ -n "${demo_public_keys:-}" ]; then
        printf '\n[Integrity]\nPublicKeys=%s\n' "$demo_public_keys" >> "$dir/UpdateQUORw.ini"
    fi
    chmod 600 "$dir/UpdateQUORw.ini"
    printf 'Ledger, old build\n' > "$dir/Ledger.exe"
    printf 'Payroll, old build\n' > "$dir/Payroll.exe"
    printf 'Customer billing layout, edited by the customer\n' > "$dir/rpt_quor/Rv_Customer_Billing.rav"
    printf 'old report\n' > "$dir/rpt_quor/Rv_Old_Ledger.rav"
    printf 'old payroll report\n' > "$dir/rpt_pay/Rv_Old_Payroll.rav"
}
