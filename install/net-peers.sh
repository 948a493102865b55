#!/usr/bin/env bash
# Starts (or stops) the file-transfer servers the network client tests talk to, on loopback
# only and without systemd: vsftpd for FTP and explicit FTPS (port 2121, passive ports
# 30000-30009) and OpenSSH's sshd for SFTP (port 2222), each with a test user of this run's
# own whose home lies in the state folder. "start DIR" writes DIR/env with the variables the
# tests read; "stop DIR" stops what start left there and removes the users.
set -euo pipefail

cmd=${1:-}
state=${2:-}
[ -n "$cmd" ] && [ -n "$state" ] || { echo "usage: $0 start|stop STATE_DIR" >&2; exit 2; }

FTP_PORT=2121
SFTP_PORT=2222
ftp=$state/ftp
sftp=$state/sftp

# User names of this run's own, so that a stop never removes another run's user.
suffix() { realpath -m "$state" | md5sum | cut -c1-8; }
ftp_user() { echo "zulftp$(suffix)"; }
sftp_user() { echo "zulsftp$(suffix)"; }

port_open() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

wait_port() { # port: up to ten seconds
    for _ in $(seq 100); do
        port_open "$1" && return 0
        sleep 0.1
    done
    return 1
}

# A server already on the port would answer in place of ours, for users it does not know.
port_free() { ! port_open "$1" || { echo "port $1 is already in use" >&2; exit 1; }; }

add_user() { # name, home, password
    userdel "$1" >/dev/null 2>&1 || true
    useradd -M -d "$2" -s /bin/bash "$1"
    echo "$1:$3" | chpasswd
}

start_ftp() {
    local user
    user=$(ftp_user)
    mkdir -p "$ftp/empty" "$ftp/home"
    chmod 755 "$ftp" "$ftp/home"
    add_user "$user" "$ftp/home" ftppass
    chown "$user:" "$ftp/home"
    openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 \
        -keyout "$ftp/key.pem" -out "$ftp/cert.pem" 2>/dev/null
    # A login jailed in its home; TLS offered but not required, so that plain FTP and
    # explicit FTPS reach the same user and files.
    printf '%s\n' listen=YES listen_ipv6=NO listen_address=127.0.0.1 listen_port=$FTP_PORT background=NO \
        anonymous_enable=NO local_enable=YES write_enable=YES local_umask=022 chroot_local_user=YES \
        allow_writeable_chroot=YES "secure_chroot_dir=$ftp/empty" pam_service_name=vsftpd pasv_enable=YES \
        pasv_address=127.0.0.1 pasv_min_port=30000 pasv_max_port=30009 port_enable=YES connect_from_port_20=NO \
        xferlog_enable=YES "vsftpd_log_file=$ftp/vsftpd.log" ssl_enable=YES force_local_logins_ssl=NO \
        force_local_data_ssl=NO require_ssl_reuse=NO "rsa_cert_file=$ftp/cert.pem" \
        "rsa_private_key_file=$ftp/key.pem" > "$ftp/vsftpd.conf"
    (vsftpd "$ftp/vsftpd.conf" >/dev/null 2>&1 & echo $! > "$ftp/pid")
    wait_port $FTP_PORT || { echo "vsftpd did not start" >&2; exit 1; }
}

start_sftp() {
    local user
    user=$(sftp_user)
    mkdir -p "$sftp" /run/sshd
    chmod 755 "$sftp"
    rm -f "$sftp/host_key" "$sftp/host_key.pub" "$sftp/user_key" "$sftp/user_key.pub"
    ssh-keygen -q -t ed25519 -N '' -f "$sftp/host_key"
    # An Ed25519 client key: the server refuses the SHA-1 signatures an RSA key gets from
    # older SSH libraries.
    ssh-keygen -q -t ed25519 -N '' -f "$sftp/user_key"
    add_user "$user" "$sftp/home" sftppass
    install -d -o "$user" -g "$user" -m 755 "$sftp/home"
    install -d -o "$user" -g "$user" -m 700 "$sftp/home/.ssh"
    install -o "$user" -g "$user" -m 600 "$sftp/user_key.pub" "$sftp/home/.ssh/authorized_keys"
    printf '%s\n' 'ListenAddress 127.0.0.1' "Port $SFTP_PORT" "HostKey $sftp/host_key" "PidFile $sftp/sshd.pid" \
        'PasswordAuthentication yes' 'KbdInteractiveAuthentication no' 'UsePAM yes' \
        "AllowUsers $user" 'Subsystem sftp internal-sftp' > "$sftp/sshd_config"
    # sshd insists on being started by its absolute path.
    (/usr/sbin/sshd -D -f "$sftp/sshd_config" -E "$sftp/sshd.log" >/dev/null 2>&1 & echo $! > "$sftp/pid")
    wait_port $SFTP_PORT || { echo "sshd did not start" >&2; exit 1; }
}

stop_pid() { # pid file
    [ -f "$1" ] || return 0
    local pid
    pid=$(cat "$1")
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
    rm -f "$1"
}

start() {
    port_free $FTP_PORT
    port_free $SFTP_PORT
    mkdir -p "$state" && chmod 755 "$state"
    rm -rf "$ftp" "$sftp"
    start_ftp
    start_sftp
    cat > "$state/env" <<ENV
export ZUL_TEST_FTP_HOST=127.0.0.1 ZUL_TEST_FTP_PORT=$FTP_PORT ZUL_TEST_FTP_USER=$(ftp_user) ZUL_TEST_FTP_PASSWORD=ftppass
export ZUL_TEST_FTP_ROOT=$ftp/home ZUL_TEST_FTP_CA=$ftp/cert.pem
export ZUL_TEST_SFTP_HOST=127.0.0.1 ZUL_TEST_SFTP_PORT=$SFTP_PORT ZUL_TEST_SFTP_USER=$(sftp_user) ZUL_TEST_SFTP_PASSWORD=sftppass
export ZUL_TEST_SFTP_HOME=$sftp/home ZUL_TEST_SFTP_KEY=$sftp/user_key ZUL_TEST_SFTP_HOST_KEY=$sftp/host_key.pub
ENV
}

stop() {
    stop_pid "$ftp/pid"
    stop_pid "$sftp/pid"
    # A session outlives its listener until its client leaves: the user goes all the same.
    userdel -f "$(ftp_user)" >/dev/null 2>&1 || true
    userdel -f "$(sftp_user)" >/dev/null 2>&1 || true
}

case "$cmd" in
start) start ;;
stop) stop ;;
*) echo "usage: $0 start|stop STATE_DIR" >&2; exit 2 ;;
esac
