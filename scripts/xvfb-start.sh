# Sourced by with-xvfb and demo.sh: starts a private Xvfb and exports DISPLAY.
#
#   xvfb_start WORKDIR GEOMETRY      e.g. xvfb_start "$work" 1920x1080x24
#
# Sets xvfb_pid; returns 2 with the server's log on standard error when no display
# could be had. The display number is taken from 99 upwards, skipping numbers that have
# a lock or a socket file and trying the next one when the X server finds its number
# taken, so several runs at once never share a server (xvfb-run -a can race there). The
# low numbers stay free for real displays and the tests' own servers: an X server that
# picks its number with -displayfd alone replaces the socket file of every low number it
# tries, which would cut off clients that reach such a server through that file (those
# in a network namespace of their own cannot use the abstract socket). Inside
# scripts/netns-run the socket folder is the namespace's own.
xvfb_start() {
    _xvfb_work=$1
    _xvfb_geometry=$2
    _xvfb_number=99
    xvfb_pid=""
    while :; do
        if [ ! -e "/tmp/.X$_xvfb_number-lock" ] && [ ! -e "/tmp/.X11-unix/X$_xvfb_number" ]; then
            rm -f "$_xvfb_work/display"
            mkfifo "$_xvfb_work/display"
            # -noreset: by default the server resets whenever its last client leaves,
            # and a client that connects during that reset is turned away ("unable to
            # open display"), which many short-lived clients hit now and then.
            Xvfb ":$_xvfb_number" -displayfd 3 -screen 0 "$_xvfb_geometry" -nolisten tcp -noreset \
                3>"$_xvfb_work/display" 2>"$_xvfb_work/xvfb.log" &
            xvfb_pid=$!
            # The server writes its number once it accepts clients; a server that could
            # not take the number exits and the read comes back empty.
            _xvfb_ready=""
            read -r _xvfb_ready <"$_xvfb_work/display" || true
            [ -n "$_xvfb_ready" ] && break
            wait "$xvfb_pid" 2>/dev/null || true
            xvfb_pid=""
        fi
        _xvfb_number=$((_xvfb_number + 1))
        if [ "$_xvfb_number" -gt 199 ]; then
            echo "no free X display between :99 and :199" >&2
            cat "$_xvfb_work/xvfb.log" >&2 2>/dev/null || true
            return 2
        fi
    done
    export DISPLAY=":$_xvfb_number"
}
