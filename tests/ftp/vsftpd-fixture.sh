#!/usr/bin/env bash
# Runs vsftpd in the foreground as an active-mode FTP server with one local
# user "admin" whose login directory holds a writable /mnt/tmp.
#   QUENDA_VSFTPD=BINARY vsftpd-fixture.sh ROOT ADDRESS PORT PASSWORD
# BINARY is the copy that scripts/install-deps test unpacks from Debian's
# package; a vsftpd installed on the machine is never used.
# Must run in a mount namespace of its own (tests/tools/netns-run gives one, and
# so does its peer), whose mounts it makes private: the user and the server's
# PAM service exist only through private copies of /etc/passwd, /etc/group,
# /etc/shadow and /etc/pam.d bind-mounted over the real ones.
# Files the server stores land in ROOT/home/mnt/tmp; its start-up errors in
# ROOT/vsftpd-PORT.err. Further servers in the same namespace share the first
# one's user and ROOT.
set -euo pipefail
root=$1 address=$2 port=$3 password=$4

if [ "$(readlink /proc/self/ns/mnt)" = "$(readlink /proc/1/ns/mnt)" ]; then
  echo "vsftpd-fixture: refusing to touch /etc in the machine's own mount namespace" >&2
  exit 1
fi
# A namespace whose mounts propagate (unshare --propagation shared) would carry
# the binds below to the host's /etc; private mounts keep them here.
mount --make-rprivate /

vsftpd=${QUENDA_VSFTPD:-}
if [ ! -x "$vsftpd" ]; then
  echo "vsftpd-fixture: no vsftpd at '$vsftpd' (QUENDA_VSFTPD): scripts/install-deps test unpacks one" >&2
  exit 1
fi

uid=4321
mkdir -p "$root/etc" "$root/empty" "$root/home/mnt/tmp"
chmod 755 "$root" "$root/empty" "$root/home" "$root/home/mnt"
chown "$uid:$uid" "$root/home/mnt/tmp"
chmod 755 "$root/home/mnt/tmp"

if ! grep -q '^admin:' /etc/passwd; then
  cp /etc/passwd "$root/etc/passwd"
  cp /etc/group "$root/etc/group"
  cp /etc/shadow "$root/etc/shadow"
  echo "admin:x:$uid:$uid:Quenda admin:$root/home:/bin/sh" >>"$root/etc/passwd"
  echo "admin:x:$uid:" >>"$root/etc/group"
  echo "admin:$(openssl passwd -6 "$password"):19000:0:99999:7:::" >>"$root/etc/shadow"
  chmod 640 "$root/etc/shadow"
  mount --bind "$root/etc/passwd" /etc/passwd
  mount --bind "$root/etc/group" /etc/group
  mount --bind "$root/etc/shadow" /etc/shadow
fi

# The package was never installed: its PAM service is this one, under a name
# that no service of the machine has.
if [ ! -e /etc/pam.d/quenda-vsftpd ]; then
  cp -a /etc/pam.d "$root/etc/pam.d"
  cat >"$root/etc/pam.d/quenda-vsftpd" <<'PAM'
auth required pam_shells.so
@include common-auth
@include common-account
@include common-session
PAM
  mount --bind "$root/etc/pam.d" /etc/pam.d
fi

cat >"$root/vsftpd-$port.conf" <<CONF
listen=YES
listen_ipv6=NO
background=NO
listen_address=$address
listen_port=$port
anonymous_enable=NO
local_enable=YES
write_enable=YES
local_umask=022
chroot_local_user=YES
seccomp_sandbox=NO
secure_chroot_dir=$root/empty
pam_service_name=quenda-vsftpd
port_enable=YES
pasv_enable=NO
connect_from_port_20=YES
xferlog_enable=NO
dirmessage_enable=NO
CONF
# The server dies with the test that started it, also when the test crashes.
exec setpriv --pdeathsig KILL "$vsftpd" "$root/vsftpd-$port.conf" 0<>"$root/vsftpd-$port.err"
