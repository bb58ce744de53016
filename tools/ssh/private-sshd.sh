#!/usr/bin/env bash
# Serves the reader over ssh from Debian's sshd, for trying it and for the
# tests, without touching the machine's own sshd or accounts: a private
# sshd on 127.0.0.1 with a host key, a reader's key and a configuration of
# its own, all in FOLDER, under the drop-in that the package ships
# (tools/ssh/quillmor.conf) and after it Debian's stock settings.
#
# Usage: tools/ssh/private-sshd.sh [--locked] [--other-account NAME] [--settings USER]
#                                  FOLDER PORT PROGRAM
#   FOLDER   an empty folder of the caller's, which the caller removes
#   PORT     1 to 65535, or 0 for a free one
#   PROGRAM  the terminal program to serve (copied into FOLDER)
#   --settings USER  prints what sshd would take for a login as USER
#            from 127.0.0.1 (`sshd -T`) instead of serving
#
# As a normal user, sshd runs as that user and serves that account (only
# with the reader's key: it cannot read passwords). As root it serves the
# reader's own account, quillmor, with an empty password (--locked: a
# locked one, keys only) and, with --other-account, a second account with
# an empty password and a shell, which the drop-in must refuse; both
# accounts exist only in a mount namespace of the server's own (with a
# private /run for sshd's privilege separation folder), so the machine's
# files are never changed.
#
# Once sshd listens, prints "listening on port PORT for ACCOUNT" and the
# ssh command to type, a line each, then runs until sshd ends or it is stopped (SIGINT,
# SIGTERM), ending every session with it.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

locked=0
other=
settings_for=
in_namespace=0  # set by the script itself when it starts again as root
while (($#)); do
  case $1 in
    --locked) locked=1; shift ;;
    --other-account) other=$2; shift 2 ;;
    --settings) settings_for=$2; shift 2 ;;
    --in-namespace) in_namespace=1; shift ;;
    *) break ;;
  esac
done
if (($# != 3)); then
  echo "usage: private-sshd.sh [--locked] [--other-account NAME] [--settings USER] FOLDER PORT PROGRAM" >&2
  exit 2
fi
folder=$(cd "$1" && pwd)
port=$2
program=$3
sshd=/usr/sbin/sshd
readonly kListenLimitS=10   # for sshd to say it listens
readonly kPortTries=20      # random ports tried for a free one

if [[ ! -x $sshd ]]; then
  echo "private-sshd.sh: no $sshd (Debian package openssh-server)" >&2
  exit 1
fi

# As root the accounts are made in a mount namespace: this script again,
# inside it.
if (($(id -u) == 0 && !in_namespace)); then
  flags=()
  ((locked)) && flags+=(--locked)
  [[ -n $other ]] && flags+=(--other-account "$other")
  [[ -n $settings_for ]] && flags+=(--settings "$settings_for")
  if ! unshare --mount --propagation private true 2>/dev/null; then
    echo "private-sshd.sh: as root this needs a mount namespace of its own, and unshare cannot make one here" >&2
    exit 1
  fi
  exec unshare --mount --propagation private "$0" "${flags[@]}" --in-namespace "$folder" "$port" "$program"
fi

# Appends an account with an empty or locked password and /bin/sh to the
# namespace's copies of the account files; its uid is one no account has.
add_account() {
  local name=$1 password=$2 uid=60000
  while getent passwd "$uid" >/dev/null || grep -q "^[^:]*:[^:]*:$uid:" "$folder/passwd"; do uid=$((uid + 1)); done
  echo "$name:x:$uid:$uid::$folder/home:/bin/sh" >>"$folder/passwd"
  echo "$name:x:$uid:" >>"$folder/group"
  echo "$name:$password:19000:0:99999:7:::" >>"$folder/shadow"
}

account=$(id -un)
allowed=$account
if ((in_namespace)); then
  account=quillmor
  allowed=$account
  getent passwd >"$folder/passwd"
  getent group >"$folder/group"
  cp /etc/shadow "$folder/shadow"
  password=
  ((locked)) && password='!'
  add_account quillmor "$password"
  if [[ -n $other ]]; then
    add_account "$other" ""
    allowed+=" $other"
  fi
  chmod 644 "$folder/passwd" "$folder/group"
  chmod 640 "$folder/shadow"
  mount --bind "$folder/passwd" /etc/passwd
  mount --bind "$folder/group" /etc/group
  mount --bind "$folder/shadow" /etc/shadow
  # sshd's privilege separation folder, in a /run of this namespace alone.
  mount -t tmpfs -o mode=0755 quillmor-run /run
  mkdir -m 0755 /run/sshd
  # The accounts pass through the folder to their home and the program.
  chmod 711 "$folder"
fi
mkdir -m 0755 "$folder/home" "$folder/sshd_config.d"
install -m 0755 "$program" "$folder/quillmor"
ssh-keygen -q -t ed25519 -N '' -C quillmor-host -f "$folder/host_key"
ssh-keygen -q -t ed25519 -N '' -C quillmor-reader -f "$folder/reader_key"
install -m 0644 "$folder/reader_key.pub" "$folder/authorized_keys"

# The drop-in as shipped, but for this account and this program; each line
# changed must be there as shipped.
dropin=$here/quillmor.conf
for line in '^Match User quillmor$' '^  ForceCommand exec /usr/bin/quillmor$'; do
  if [[ $(grep -c "$line" "$dropin") != 1 ]]; then
    echo "private-sshd.sh: $dropin has no single line $line" >&2
    exit 1
  fi
done
sed -e "s|^Match User quillmor\$|Match User $account|" \
  -e "s|^  ForceCommand exec /usr/bin/quillmor\$|  ForceCommand exec $folder/quillmor|" \
  "$dropin" >"$folder/sshd_config.d/quillmor.conf"
# The reader's key, for the reader's account alone.
cat >"$folder/sshd_config.d/zz-keys.conf" <<KEYS
Match User $account
  AuthorizedKeysFile $folder/authorized_keys
KEYS

use_pam=no
((in_namespace)) && use_pam=yes
write_config() {
  cat >"$folder/sshd_config" <<CONFIG
# This server's own: its address, its key, no pid file, no keys but the
# reader's, and these accounts alone. The folder lies under TMPDIR, which
# everyone may write to, so sshd's check of the key file's folders is off.
ListenAddress 127.0.0.1:$1
HostKey $folder/host_key
PidFile none
AuthorizedKeysFile none
StrictModes no
AllowUsers $allowed
PermitRootLogin no
UsePAM $use_pam
LogLevel VERBOSE
Include $folder/sshd_config.d/*.conf
# Debian's stock sshd_config after its Include.
KbdInteractiveAuthentication no
X11Forwarding yes
PrintMotd no
AcceptEnv LANG LC_*
Subsystem sftp /usr/lib/openssh/sftp-server
CONFIG
}

# The processes whose parent is $1.
children_of() {
  local stat line fields
  for stat in /proc/[0-9]*/stat; do
    { read -r line <"$stat"; } 2>/dev/null || continue
    fields=(${line##*) })
    [[ ${fields[1]} == "$1" ]] && echo "${stat//[^0-9]/}"
  done
  return 0
}

if [[ -n $settings_for ]]; then
  write_config "$((port == 0 ? 22 : port))"
  exec "$sshd" -T -f "$folder/sshd_config" -C "user=$settings_for,host=localhost,addr=127.0.0.1"
fi

server=
stop() {
  trap - INT TERM EXIT
  if [[ -n $server ]]; then
    # The sessions first: each connection's sshd is a session of its own,
    # which no signal to this group reaches.
    local sessions
    sessions=$(children_of "$server")
    kill "$server" 2>/dev/null || true
    [[ -n $sessions ]] && kill $sessions 2>/dev/null
    wait "$server" 2>/dev/null || true
  fi
  exit 0
}
trap stop INT TERM EXIT

# Starts sshd on port $1; 0 once it listens, 1 when the port is taken,
# 2 when it fails otherwise.
serve() {
  write_config "$1"
  : >"$folder/sshd.log"
  "$sshd" -D -e -f "$folder/sshd_config" 2>>"$folder/sshd.log" &
  server=$!
  local waited=0
  while ((waited < kListenLimitS * 10)); do
    grep -q 'Server listening on' "$folder/sshd.log" && return 0
    if ! kill -0 "$server" 2>/dev/null; then
      wait "$server" 2>/dev/null || true
      server=
      grep -q 'Address already in use' "$folder/sshd.log" && return 1
      return 2
    fi
    sleep 0.1
    waited=$((waited + 1))
  done
  return 2
}

result=1
if ((port != 0)); then
  serve "$port" && result=0 || result=$?
else
  for ((try = 0; try < kPortTries; try++)); do
    port=$((20000 + RANDOM % 40000))
    serve "$port" && result=0 || result=$?
    ((result == 1)) || break
  done
fi
if ((result != 0)); then
  echo "private-sshd.sh: sshd did not start on port $port:" >&2
  sed 's/^/  /' "$folder/sshd.log" >&2
  exit 1
fi

echo "[127.0.0.1]:$port $(cut -d' ' -f1,2 "$folder/host_key.pub")" >"$folder/known_hosts"
echo "listening on port $port for $account"
key=
((in_namespace && !locked)) || key=" -i $folder/reader_key"
echo "read the issue with: ssh -p $port$key -o UserKnownHostsFile=$folder/known_hosts $account@127.0.0.1"
wait "$server" || true
server=
