#!/usr/bin/python3
"""Measures Windows programs under Wine from the Linux side, one after the other, for
bench/win32-saver.sh, after one unmeasured run of each: the time from starting one to
its first frame on the X display (the figure's green for a saver, the whole screen black
for a yardstick whose NAME starts with "empty"; the median of several starts), its CPU time over the steady part
of the run (after the first 5 s) and its resident memory (the working set) at the end,
from /proc of the Wine process that runs the program.

    win32_saver_measure.py SECONDS NAME=EXE[:ARGS] ...
"""
import ctypes
import ctypes.util
import os
import subprocess
import sys
import time

# How many starts the first frame is the median of.
STARTS = 5


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XDisplayWidth.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XDisplayHeight.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XGetImage.restype = ctypes.POINTER(XImage)
x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                          ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
x11.XFree.argtypes = [ctypes.c_void_p]
ZPIXMAP = 2
ALL_PLANES = (1 << 64) - 1

display = x11.XOpenDisplay(None)
if not display:
    sys.exit("win32_saver_measure.py: no X display")
root = x11.XDefaultRootWindow(display)
width, height = x11.XDisplayWidth(display, 0), x11.XDisplayHeight(display, 0)


def screen():
    image = x11.XGetImage(display, root, 0, 0, width, height, ALL_PLANES, ZPIXMAP)
    if not image:
        return b""
    data = ctypes.string_at(image.contents.data, image.contents.bytes_per_line * height)
    x11.XFree(image.contents.data)
    x11.XFree(image)
    return data


def shows_green(data):
    # The figure's own colour, 0x00FF00, as 32-bit pixels B, G, R, pad.
    at = data.find(b"\x00\xff\x00")
    while at >= 0:
        if at % 4 == 0:
            return True
        at = data.find(b"\x00\xff\x00", at + 1)
    return False


def all_black(data):
    # Xvfb's own root is a black and white weave, so a black screen is the window's.
    return not data.strip(b"\x00")


def cpu_seconds(pid):
    # The scheduler's own count, in nanoseconds, of every thread: the clock ticks of
    # /proc/PID/stat are 10 ms, too coarse for a program that should be near idle.
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as stat:
                total += int(stat.read().split()[0])
        except OSError:
            pass
    return total / 1e9


def resident_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def warm_up(exe, args, first_frame):
    """One run up to the first frame, unmeasured: a fresh Wine prefix builds its font
    cache at the first text any program draws, which no installed system repeats."""
    start = time.monotonic()
    process = subprocess.Popen(["wine", exe] + args)
    while time.monotonic() - start < 30 and not first_frame(screen()):
        time.sleep(0.05)
    end(process)


def wait_for_frame(start, first_frame):
    """Milliseconds from start to the first frame, or None when none came within 20 s."""
    while time.monotonic() - start < 20:
        if first_frame(screen()):
            return (time.monotonic() - start) * 1000
        time.sleep(0.002)
    return None


def end(process):
    """Ends a program as its user would, with a click, so that Wine is left as after any
    run; a program killed in its window leaves the next start waiting on Wine."""
    subprocess.run(["xdotool", "click", "1"], check=False)
    try:
        process.wait(timeout=5)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
    time.sleep(1)


def first_frame_ms(exe, args, first_frame):
    """One start up to its first frame, or None when none came within 20 s."""
    start = time.monotonic()
    process = subprocess.Popen(["wine", exe] + args)
    frame_ms = wait_for_frame(start, first_frame)
    end(process)
    return frame_ms


def measure(seconds, exe, args, first_frame):
    start = time.monotonic()
    # `wine PROGRAM` becomes the program's own process once Wine's server runs.
    process = subprocess.Popen(["wine", exe] + args)
    frame_ms = wait_for_frame(start, first_frame)
    steady_from = start + 5
    time.sleep(max(0.0, steady_from - time.monotonic()))
    cpu_from = cpu_seconds(process.pid)
    time.sleep(max(0.0, start + seconds - time.monotonic()))
    cpu_to = cpu_seconds(process.pid)
    steady = time.monotonic() - steady_from
    rss = resident_kib(process.pid)
    end(process)
    return {"first_frame_ms": frame_ms, "cpu_steady_%": 100 * (cpu_to - cpu_from) / steady,
            "working_set_MiB": rss / 1024}


def main():
    seconds = max(10, int(sys.argv[1]))
    runs = []
    for named in sys.argv[2:]:
        name, _, program = named.partition("=")
        exe, _, args = program.partition(":")
        runs.append((name, exe, args.split() if args else [], all_black if name.startswith("empty") else shows_green))
    for name, exe, args, check in runs:
        warm_up(exe, args, check)
    results = {}
    for name, exe, args, check in runs:
        results[name] = measure(seconds, exe, args, check)
        # Each starts on the bare root again.
        time.sleep(1)
    # A start under Wine swings by hundreds of milliseconds from one to the next, so the
    # first frame is the median of several, taken in turns so that a busy moment of the
    # machine falls on all programs alike.
    starts = {name: [results[name]["first_frame_ms"]] for name, _, _, _ in runs}
    for _ in range(STARTS - 1):
        for name, exe, args, check in runs:
            starts[name].append(first_frame_ms(exe, args, check))
    for name, frames in starts.items():
        seen = sorted(f for f in frames if f is not None)
        results[name]["first_frame_ms"] = seen[len(seen) // 2] if len(seen) * 2 > len(frames) else None
        results[name]["frames"] = frames
    empty = results.get("empty")
    print(f"{'program':<16} {'first frame ms':>15} {'steady CPU %':>13} {'working set MiB':>16}")
    for name, r in results.items():
        frame = "-" if r["first_frame_ms"] is None else f"{r['first_frame_ms']:.0f}"
        line = f"{name:<16} {frame:>15} {r['cpu_steady_%']:>13.3f} {r['working_set_MiB']:>16.1f}"
        if empty and name != "empty":
            line += (f"   over the empty window: CPU {r['cpu_steady_%'] - empty['cpu_steady_%']:+.3f} % of a core,"
                     f" working set {r['working_set_MiB'] - empty['working_set_MiB']:+.1f} MiB")
            if r["first_frame_ms"] is not None and empty["first_frame_ms"] is not None:
                line += f", first frame {r['first_frame_ms'] - empty['first_frame_ms']:+.0f} ms"
        print(line)
    for name, r in results.items():
        frames = ", ".join("-" if f is None else f"{f:.0f}" for f in r["frames"])
        print(f"{name:<16} first frames of {len(r['frames'])} starts, ms: {frames}")


main()
