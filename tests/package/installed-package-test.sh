#!/usr/bin/env bash
# The Debian package on this machine: builds it, installs it, starts the installed program and
# stores cards as two members of the group dalvek (one after the other and at once, each with a
# umask that would make its files private), checks that a backup one of them took is rotated by
# the other, then removes, reinstalls, upgrades and purges it, checking that the cards stay where
# the package says. Leaves the machine as it found it.
#
#   installed-package-test.sh SOURCE_FOLDER CARD_DRIVER WORK_FOLDER
#
# Needs root or passwordless sudo, and a machine without the package, the group dalvek and
# /var/lib/sistema-dalvek; otherwise it says why and ends with 77 (skipped). Two runs on one
# machine take turns through a lock.
set -euo pipefail

# A skipped test's reason also goes to WORK_FOLDER/skipped, for the test command to show.
skip() {
    echo "SKIPPED: $*"
    echo "$*" >"$work/skipped"
    exit 77
}
fail() {
    echo "FAILED: $*" >&2
    exit 1
}

# As the invoking user: build the package; then the rest as root.
if [ "${1:-}" != --as-root ]; then
    [ $# -eq 3 ] || fail "usage: $0 SOURCE_FOLDER CARD_DRIVER WORK_FOLDER"
    src="$1" driver="$2" work="$3"
    mkdir -p "$work"
    rm -f "$work/skipped"
    if [ "$(id -u)" -ne 0 ] && ! sudo -n true 2>/dev/null; then
        skip "installing the package needs root or passwordless sudo"
    fi
    "$src/scripts/package.sh" "$work" >"$work/package.log" 2>&1 ||
        { cat "$work/package.log"; fail "package.sh failed"; }
    deb="$(tail -n 1 "$work/package.log")"
    [ -f "$deb" ] || { cat "$work/package.log"; fail "package.sh made no package"; }
    sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo -n)
    exec "${sudo[@]}" "$0" --as-root "$deb" "$driver" "$work"
fi
deb="$2" driver="$3" work="$4"

package=sistema-dalvek
program=/opt/sistema-dalvek
var=/var/lib/sistema-dalvek
data="$var/Dados"
db="$data/dalvek.db"
users=(dalvek-teste-1 dalvek-teste-2)

lockdir=/run/lock
[ -d "$lockdir" ] || lockdir=/tmp
lock="$lockdir/sistema-dalvek-package-test.lock"
exec 9>"$lock"
flock -w 1500 9 || fail "another package test held $lock too long"

if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed\|config-files'; then
    skip "the package $package is on this machine already; the test would replace it"
fi
getent group dalvek >/dev/null && skip "the group dalvek exists already on this machine"
[ -e "$var" ] && skip "$var exists already on this machine"
for u in "${users[@]}"; do
    getent passwd "$u" >/dev/null && skip "the user $u exists already on this machine"
done

# libpq is loaded by the program itself when a data folder names a server: no file of the
# package links it, so the package must name it.
dpkg-deb -f "$deb" Depends | tr ',' '\n' | grep -Eq '^ *libpq5( |$)' ||
    fail "the package does not depend on libpq5: $(dpkg-deb -f "$deb" Depends)"

tmp="$(mktemp -d /tmp/dalvek-package-test.XXXXXX)"
chmod 755 "$tmp"
pids=()
cleanup() {
    local rc=$?
    set +e
    for pid in "${pids[@]}"; do
        kill -TERM "$pid" 2>/dev/null
    done
    wait 2>/dev/null
    if dpkg-query -W "$package" >/dev/null 2>&1; then
        DALVEK_APAGAR_DADOS=sim apt-get -o DPkg::Lock::Timeout=600 purge -y -q "$package" \
            >/dev/null 2>&1
    fi
    for u in "${users[@]}"; do
        getent passwd "$u" >/dev/null && userdel "$u"
    done
    getent group dalvek >/dev/null && groupdel dalvek
    rm -rf "$var" "$tmp"
    exit "$rc"
}
trap cleanup EXIT

apt_get() {
    local log="$tmp/apt.log"
    if ! env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 -y -q \
        --no-install-recommends "$@" >"$log" 2>&1; then
        cat "$log"
        fail "apt-get $* failed"
    fi
}
expect_mode() {  # path, "mode owner:group"
    local got
    got="$(stat -c '%a %U:%G' "$1")"
    [ "$got" = "$2" ] || fail "$1 is $got, expected $2"
}
card_count() {
    as_user "${users[0]}" sqlite3 "$db" "SELECT COUNT(*) FROM FICHA"
}

# Runs a command as a user, with a clean environment of its own, offscreen, and a umask that
# leaves nothing the user creates readable, let alone writable, by the group. spawn_as_user
# starts it in the background (its pid is runuser's, which passes SIGTERM on).
user_command() {  # user: sets as_user_command to the command's prefix
    as_user_command=(runuser -u "$1" -- env -i HOME="$tmp/home-$1" XDG_RUNTIME_DIR="$tmp/run-$1"
        PATH=/usr/bin:/bin LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen
        sh -c 'umask 077 && exec "$@"' sh)
}
as_user() {  # user, command...
    user_command "$1"
    shift
    "${as_user_command[@]}" "$@"
}
spawn_as_user() {  # input, output, user, command...
    local in="$1" out="$2"
    user_command "$3"
    shift 3
    "${as_user_command[@]}" "$@" <"$in" >"$out" 2>&1 &
    pids+=($!)
}
wait_for() {  # seconds, command...
    local until=$((SECONDS + $1))
    shift
    until "$@"; do
        [ $SECONDS -lt $until ] || return 1
        sleep 0.2
    done
}

# -- What the package asks for beside its libraries: the fonts of the PDF pages, the large ones
# for Chinese, Japanese and Korean only recommended.
depends="$(dpkg-deb -f "$deb" Depends)"
recommends="$(dpkg-deb -f "$deb" Recommends)"
for p in fonts-dejavu-core fonts-symbola; do
    grep -Eq "(^|, )$p(,|$| )" <<<"$depends" || fail "Depends lacks $p: $depends"
done
grep -Eq "(^|, )fonts-noto-cjk(,|$| )" <<<"$recommends" ||
    fail "Recommends lacks fonts-noto-cjk: $recommends"
grep -q "fonts-noto-cjk" <<<"$depends" && fail "fonts-noto-cjk is in Depends: $depends"

# -- Installed: the layout, the group, the shared data folder and its empty tables.
echo "installing $deb"
apt_get install "$deb"
for f in SistemaDalvek dalvek-dispositivos.so dalvek-criar-tabelas Sinos.wav Tiro.wav Explosao.wav Palmas.wav \
    Leia-me.txt; do
    [ -f "$program/$f" ] || fail "$program/$f is missing"
done
[ "$(readlink "$program/Dados")" = "$data" ] || fail "$program/Dados does not lead to $data"
gid="$(getent group dalvek | cut -d: -f3)"
[ "$gid" -lt 1000 ] || fail "the group dalvek is not a system group (gid $gid)"
expect_mode "$var" "755 root:root"
expect_mode "$data" "2775 root:dalvek"
expect_mode "$db" "664 root:dalvek"
entry=/usr/share/applications/sistema-dalvek.desktop
desktop-file-validate "$entry" || fail "$entry is not a valid desktop entry"
grep -qx "Path=$program" "$entry" || fail "$entry does not start the program in $program"
grep -qx "Exec=\"$program/SistemaDalvek\"" "$entry" || fail "$entry does not start $program"
grep -qx "Icon=sistema-dalvek" "$entry" || fail "$entry does not name the theme's icon"
[ -f /usr/share/icons/hicolor/scalable/apps/sistema-dalvek.svg ] || fail "the icon is missing"

for u in "${users[@]}"; do
    useradd --no-create-home --home-dir "$tmp/home-$u" --shell /usr/sbin/nologin \
        --groups dalvek --comment "Sistema Dalvek package test" "$u"
    install -d -o "$u" -m 700 "$tmp/home-$u" "$tmp/run-$u"
done
install -m 755 "$driver" "$tmp/dalvek-card-driver"
[ "$(card_count)" = 0 ] || fail "the new tables are not empty"

# The journal files of the open database, which the first user to open it created: SQLite
# gives them the database file's mode whatever the creator's umask, and the folder its group.
check_journal_files() {
    for f in "$db-wal" "$db-shm"; do
        [ -f "$f" ] || fail "$f is missing while the tables are open"
        local got
        got="$(stat -c '%a %G' "$f")"
        [ "$got" = "664 dalvek" ] || fail "$f is $got, expected 664 dalvek"
    done
}

# -- The installed program, started by both users at once from the menu entry's folder: each
# points its own alias "Horas" at the shared data folder and opens the tables.
for u in "${users[@]}"; do
    spawn_as_user /dev/null "$tmp/program-$u.log" "$u" sh -c "cd $program && exec ./SistemaDalvek"
done
alias_set() {
    grep -q "$program/Dados/" "$tmp/home-$1/.config/dalvek/aliases.conf" 2>/dev/null
}
for u in "${users[@]}"; do
    wait_for 30 alias_set "$u" || fail "the program started by $u never pointed Horas at $program/Dados/"
done
wait_for 30 test -f "$db-shm" || fail "the installed program never opened the tables"
sleep 1
for pid in "${pids[@]}"; do
    kill -0 "$pid" 2>/dev/null || fail "the installed program ended by itself: $(cat "$tmp"/program-*.log)"
done
check_journal_files
kill -TERM "${pids[@]}"
wait "${pids[@]}" 2>/dev/null || true
pids=()
if grep -il "readonly\|read-only\|somente leitura" "$tmp"/program-*.log; then
    fail "the installed program met a read-only database"
fi

# -- Cards stored through the window by each user, one after the other: the card driver is the
# program's window with the operator's answers faked, started as the installed program starts,
# for the installed program folder, so its alias "Horas" leads to the shared data folder.
drive() {  # user, copy name, cards
    as_user "$1" "$tmp/dalvek-card-driver" "$program" "$2" "$3"
}
check_drive() {  # log
    grep -q "^box " "$1" && fail "a box was shown: $(grep '^box ' "$1")"
    grep -qx "done" "$1" || fail "not every card was stored: $(cat "$1")"
}
drive "${users[0]}" one 2 >"$tmp/one.log" 2>&1 || true
check_drive "$tmp/one.log"
drive "${users[1]}" two 2 >"$tmp/two.log" 2>&1 || true
check_drive "$tmp/two.log"

# -- And at the same time: both windows open, then both finalize their cards at once.
go=()
for i in 0 1; do
    mkfifo "$tmp/go-$i"
    spawn_as_user "$tmp/go-$i" "$tmp/both-$i.log" "${users[$i]}" \
        "$tmp/dalvek-card-driver" "$program" "both-$i" 3 --wait
    exec {fd}>"$tmp/go-$i"
    go+=("$fd")
done
for i in 0 1; do
    wait_for 60 grep -qx ready "$tmp/both-$i.log" || fail "driver $i never got ready: $(cat "$tmp/both-$i.log")"
done
check_journal_files
for fd in "${go[@]}"; do
    echo go >&"$fd"
    exec {fd}>&-
done
for pid in "${pids[@]}"; do
    wait "$pid" || true
done
pids=()
check_drive "$tmp/both-0.log"
check_drive "$tmp/both-1.log"

# Every card, by the names the drivers gave them.
names="$(as_user "${users[0]}" sqlite3 "$db" "SELECT NOME FROM FICHA ORDER BY CONTROLE")"
for copy in one-0 one-1 two-0 two-1 both-0-0 both-0-1 both-0-2 both-1-0 both-1-1 both-1-2; do
    grep -q "^$copy D'Ávila" <<<"$names" || fail "the card $copy is not stored: $names"
done
[ "$(card_count)" = 10 ] || fail "expected 10 cards, found $(card_count)"

# -- The backups in Dados/Copias, taken at the first start of each day by whichever user starts
# first: the folder and its files are the group's to write, so a backup that one user took is
# rotated away by the other.
copias="$data/Copias"
[ -d "$copias" ] || fail "the first start of the day made no $copias"
got="$(stat -c '%a %G' "$copias")"
[ "$got" = "2775 dalvek" ] || fail "$copias is $got, expected 2775 dalvek"
for b in "$copias"/dalvek-*.db; do
    got="$(stat -c '%a %G' "$b")"
    [ "$got" = "664 dalvek" ] || fail "$b is $got, expected 664 dalvek"
done
todays_backup() {  # the backup the program took today, not one of those the test made
    ls "$copias" | grep -v '^dalvek-200[01]-' | grep -q '^dalvek-.*\.db$'
}
run_until() {  # user, log, condition...: the installed program runs until the condition holds
    local u="$1" log="$2"
    shift 2
    spawn_as_user /dev/null "$log" "$u" sh -c "cd $program && exec ./SistemaDalvek"
    wait_for 30 "$@" || fail "$* never held while $u ran the program: $(cat "$log")"
    kill -TERM "${pids[@]}"
    wait "${pids[@]}" 2>/dev/null || true
    pids=()
}
rm -f "$copias"/dalvek-*.db
run_until "${users[0]}" "$tmp/backup-0.log" todays_backup
first="$(ls "$copias"/dalvek-*.db)"
[ "$(stat -c %U "$first")" = "${users[0]}" ] || fail "$first is not ${users[0]}'s"
# Made the oldest of 30, with 29 that the test gives the group, and no backup of today left.
oldest="$copias/dalvek-2000-01-01_00-00-00.db"
mv "$first" "$oldest"
for i in $(seq -w 1 29); do
    install -m 664 -g dalvek /dev/null "$copias/dalvek-2001-01-01_00-00-$i.db"
done
gone() { [ ! -e "$oldest" ]; }
run_until "${users[1]}" "$tmp/backup-1.log" gone
todays_backup || fail "${users[1]} took no backup of the day"
[ "$(ls "$copias" | grep -c '^dalvek-.*\.db$')" = 30 ] || fail "not 30 backups kept: $(ls "$copias")"
inode="$(stat -c %i "$db")"

# -- Removed: the program goes, the cards stay.
apt_get remove "$package"
[ ! -e "$program" ] || fail "$program is still there after removing the package"
[ ! -e "$entry" ] || fail "$entry is still there after removing the package"
[ "$(card_count)" = 10 ] || fail "removing the package lost cards"
getent group dalvek >/dev/null || fail "removing the package removed the group dalvek"

# -- Installed again, then upgraded to a later version: the same database, every card kept.
apt_get install "$deb"
[ "$(stat -c %i "$db")" = "$inode" ] || fail "installing again replaced the database"
later="$tmp/later"
dpkg-deb -R "$deb" "$later"
sed -i 's/^Version: .*/&+1/' "$later/DEBIAN/control"
dpkg-deb -b "$later" "$tmp/later.deb" >/dev/null
apt_get install "$tmp/later.deb"
dpkg-query -W -f='${Version}' "$package" | grep -q '+1$' || fail "the upgrade did not happen"
[ "$(stat -c %i "$db")" = "$inode" ] || fail "the upgrade replaced the database"
[ "$(card_count)" = 10 ] || fail "the upgrade lost cards"
expect_mode "$data" "2775 root:dalvek"

# -- Purged: the program's files go; the cards stay, and the purge says where they are.
apt_get purge "$package"
grep -q "mantidos em $data" "$tmp/apt.log" || fail "the purge did not say where the cards are: $(cat "$tmp/apt.log")"
[ ! -e "$program" ] || fail "$program is still there after the purge"
[ "$(card_count)" = 10 ] || fail "the purge lost cards"

# -- Purged with DALVEK_APAGAR_DADOS=sim: the cards and the group go too.
apt_get install "$deb"
[ "$(card_count)" = 10 ] || fail "installing over kept cards lost some"
export DALVEK_APAGAR_DADOS=sim
apt_get purge "$package"
unset DALVEK_APAGAR_DADOS
grep -q "foram apagados" "$tmp/apt.log" || fail "the purge did not say the cards were deleted"
[ ! -e "$var" ] || fail "$var is still there after a purge that asked for it to go"
! getent group dalvek >/dev/null || fail "the group dalvek is still there after the purge"

echo "the package installs, serves two users, upgrades and uninstalls"
