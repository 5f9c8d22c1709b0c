#!/usr/bin/env bash
# The scripts' locks and their waits for another apt, with lib.sh's own functions:
#   - with_lock inside with_lock: each call gives up its own lock, and the outer one is held
#     until the outer step ends;
#   - a step waits while another holds its lock, and runs once it is given up;
#   - a step whose lock cannot be taken (a lock file that cannot be made, a wait that
#     fails) does not run, and the status is not 0;
#   - apt_get update waits while another apt holds the lock of apt's lists, saying so once,
#     and fails with one sentence when the time is up; need_packages shows those lines, for
#     that lock and then dpkg's, once each.
# apt runs on lists, a dpkg database and sources of its own here (APT_CONFIG), empty, whose
# locks this test holds as apt does (fcntl): the machine's own apt is not touched. Those
# checks need root (or sudo). Run after the build has its packages (python3 holds apt's
# locks).
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/internal/lib.sh
checks_start

# held LOCK: another process would wait for the flock on LOCK.
held() { ! flock -n "$1" true; }

# Nested steps: each with_lock holds and gives up its own lock.
outer_step() {
    with_lock "$work/inner.lock" inner_step
    held "$work/outer.lock" || echo "the outer lock was given up when the inner step ended"
    held "$work/inner.lock" && echo "the inner lock is still held after the inner step"
    return 0
}
inner_step() {
    held "$work/outer.lock" || echo "the outer lock is not held in the inner step"
    held "$work/inner.lock" || echo "the inner lock is not held in the inner step"
    return 0
}
# (Each case runs in a shell of its own, whose end would give up what it holds, and which a
# broken with_lock may end.)
problems=$work/nested
(
    with_lock "$work/outer.lock" outer_step || echo "with_lock failed"
    held "$work/outer.lock" && echo "the outer lock is still held after the outer step"
    held "$work/inner.lock" && echo "the inner lock is still held after the outer step"
    exit 0
) >"$problems" 2>&1 || echo "its shell ended with status $?" >>"$problems"
verdict "with_lock inside with_lock: each lock held for its own step, then given up" "$problems"

# start_waiting NAME LOCK: runs with_lock LOCK, whose step makes $work/NAME.ran, in the
# background (waiter), its standard error in $work/NAME.err; returns once it says it waits.
start_waiting() {
    (with_lock "$2" touch "$work/$1.ran") 2>"$work/$1.err" &
    waiter=$!
    wait_written "$work/$1.err" "$waiter" 10
}

# A step waits while another holds its lock (here this shell, on a descriptor of its own).
problems=$work/waits
lock=$work/wait.lock
: >"$lock"
exec {holding}<"$lock"
flock "$holding"
start_waiting waits "$lock" || echo "the step did not say that it waits" >>"$problems"
grep -qxF "Waiting while another run holds $lock" "$work/waits.err" ||
    echo "it said: $(cat "$work/waits.err")" >>"$problems"
sleep 1
[ ! -e "$work/waits.ran" ] || echo "the step ran while another held its lock" >>"$problems"
flock -u "$holding"
exec {holding}<&-
wait "$waiter" || echo "with_lock failed with status $? once the lock was given up" >>"$problems"
[ -e "$work/waits.ran" ] || echo "the step did not run once the lock was given up" >>"$problems"
verdict "a step waits while another holds its lock, then runs" "$problems"

# A lock that cannot be taken: its file cannot be made, or the wait for it fails (here its
# flock is ended while it waits). The step does not run; the status is 1.
problems=$work/fails
: >"$work/a-file"
status=0
(with_lock "$work/a-file/step.lock" touch "$work/unmade.ran") 2>/dev/null || status=$?
[ $status = 1 ] || echo "with_lock on a lock that cannot be made: status $status" >>"$problems"
[ ! -e "$work/unmade.ran" ] || echo "the step ran without its lock file" >>"$problems"
status=0
(take_lock "$work/a-file/step.lock" && touch "$work/unmade-take.ran") 2>/dev/null || status=$?
[ $status = 1 ] || echo "take_lock on a lock that cannot be made: status $status" >>"$problems"
[ ! -e "$work/unmade-take.ran" ] || echo "what follows take_lock ran without its lock" >>"$problems"
lock=$work/killed.lock
: >"$lock"
exec {holding}<"$lock"
flock "$holding"
if start_waiting killed "$lock"; then
    flock_pid=
    for _ in $(seq 50); do
        # (The waiting shell's children, by the kernel's list of them.)
        read -ra children <"/proc/$waiter/task/$waiter/children" || true
        for pid in "${children[@]}"; do
            [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = flock ] && flock_pid=$pid
        done
        [ -n "$flock_pid" ] && break
        sleep 0.1
    done
    if [ -n "$flock_pid" ]; then
        kill "$flock_pid"
        status=0
        wait "$waiter" || status=$?
        [ $status = 1 ] || echo "with_lock whose wait failed: status $status" >>"$problems"
    else
        echo "no flock waits for the lock" >>"$problems"
        kill "$waiter" 2>/dev/null || true
    fi
else
    echo "the step did not say that it waits" >>"$problems"
fi
flock -u "$holding"
exec {holding}<&-
[ ! -e "$work/killed.ran" ] || echo "the step ran though its wait failed" >>"$problems"
verdict "a step whose lock cannot be taken does not run, and fails" "$problems"

if [ "$(id -u)" -ne 0 ] && ! command -v sudo >/dev/null 2>&1; then
    echo "(neither root nor sudo: the checks of apt's locks are left out)"
    checks_end test-locks
    exit
fi

# apt's own folders for this test, empty, and its configuration.
apt_dir=$work/apt
mkdir -p "$apt_dir"/lists/partial "$apt_dir"/cache/archives/partial "$apt_dir"/sources.list.d \
    "$apt_dir"/dpkg/updates
: >"$apt_dir/sources.list"
: >"$apt_dir/dpkg/status"
cat >"$apt_dir/apt.conf" <<CONF
Dir::State::Lists "$apt_dir/lists/";
Dir::State::status "$apt_dir/dpkg/status";
Dir::Etc::SourceList "$apt_dir/sources.list";
Dir::Etc::SourceParts "$apt_dir/sources.list.d/";
Dir::Cache "$apt_dir/cache/";
CONF
export APT_CONFIG=$apt_dir/apt.conf
lists_lock=$apt_dir/lists/lock
frontend_lock=$apt_dir/dpkg/lock-frontend
# (Nothing below runs unless apt takes its locks here.)
lists='' dpkg_status=''
eval "$(apt-config shell lists Dir::State::Lists/d dpkg_status Dir::State::status/f)"
if [ "${lists}lock" != "$lists_lock" ] || [ "$dpkg_status" != "$apt_dir/dpkg/status" ]; then
    echo "apt does not take this test's folders ($lists, $dpkg_status); not holding its locks"
    exit 1
fi

# hold_apt_lock FILE: holds an exclusive lock on FILE as apt takes it (fcntl), in a process
# of its own (its id in the variable holder; it ends by itself after two minutes).
hold_apt_lock() {
    local ready=$work/held.$RANDOM
    # shellcheck disable=SC2016 # (Python's code)
    debian_python -c 'import fcntl, os, sys, time
fd = os.open(sys.argv[1], os.O_RDWR | os.O_CREAT, 0o640)
fcntl.lockf(fd, fcntl.LOCK_EX)
print(os.getpid(), flush=True)
time.sleep(120)' "$1" >"$ready" 2>"$ready.err" &
    disown
    wait_written "$ready" $! 10 || {
        echo "could not hold the lock on $1:" && cat "$ready.err"
        return 1
    }
    holder=$(cat "$ready")
}
release() { kill "$1" 2>/dev/null || true; }

# count TEXT FILE: how many lines of FILE hold TEXT.
count() { grep -cF -- "$1" "$2" || true; }

waiting_line="Waiting while another apt holds $lists_lock"

# apt_get update while another apt holds the lists' lock all along (its time up after 2
# seconds: status 1, the sentence last) and for 2 seconds (with a minute: it updates). It
# says once that it waits.
for case in "all along:2:1" "for 2 seconds:60:0"; do
    IFS=: read -r how limit want <<<"$case"
    out=$work/apt-$limit.out
    problems=$work/apt-$limit
    hold_apt_lock "$lists_lock"
    releaser=
    if [ "$want" = 0 ]; then
        (sleep 2 && release "$holder") &
        releaser=$!
    fi
    status=0
    timeout 60 bash -c "source scripts/internal/lib.sh && APT_LOCK_TIMEOUT=$limit && apt_get update -q" \
        >"$out" 2>&1 || status=$?
    if [ -n "$releaser" ]; then wait "$releaser"; else release "$holder"; fi
    [ "$status" = "$want" ] || echo "status $status" >>"$problems"
    [ "$(count "$waiting_line" "$out")" = 1 ] || echo "not once: $waiting_line" >>"$problems"
    sentence="apt-get update failed: another apt held $lists_lock for $limit seconds."
    if [ "$want" = 1 ] && [ "$(tail -n 1 "$out")" != "$sentence" ]; then
        echo "the last line is not: $sentence" >>"$problems"
    fi
    [ ! -s "$problems" ] || sed 's/^/  it said: /' "$out" >>"$problems"
    verdict "apt_get update while another apt holds the lists' lock $how: waits, says so once" \
        "$problems"
done

# need_packages (on a lock of the project's own for this test) while the lists' lock is held
# for a while and dpkg's lock-frontend all along: it says once that it waits for each, and
# fails with the sentence of the time that is up for the install.
out=$work/need.out
problems=$work/need
absent=kelvarine-no-such-package
hold_apt_lock "$frontend_lock"
frontend_holder=$holder
hold_apt_lock "$lists_lock"
(sleep 2 && release "$holder") &
releaser=$!
status=0
timeout 60 bash -c "cd '$work' && source '$PWD/scripts/internal/lib.sh' && APT_LOCK='$work/apt.lock' &&
    APT_LOCK_TIMEOUT=3 && need_packages $absent" >"$out" 2>&1 || status=$?
wait "$releaser"
release "$frontend_holder"
[ $status = 1 ] || echo "status $status" >>"$problems"
# (What it shows before the end of its log.)
sed '/^apt-get could not install/,$d' "$out" >"$work/need.shown"
for lock in "$lists_lock" "$frontend_lock"; do
    [ "$(count "Waiting while another apt holds $lock" "$work/need.shown")" = 1 ] ||
        echo "not once: Waiting while another apt holds $lock" >>"$problems"
done
[ "$(tail -n 1 "$out")" = "apt-get install failed: another apt held $frontend_lock for 3 seconds." ] ||
    echo "the last line is not the sentence of the time that is up" >>"$problems"
[ ! -s "$problems" ] || sed 's/^/  it said: /' "$out" >>"$problems"
verdict "need_packages while another apt holds the lists' lock, then dpkg's: says so once for each, fails" \
    "$problems"

checks_end test-locks
