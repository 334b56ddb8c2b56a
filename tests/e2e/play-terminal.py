#!/usr/bin/env python3
"""fctool play in a terminal: a pseudo-terminal of 60 columns, SDL's dummy
sound driver (real-time pacing, no device).

A first line lists the keys, within the width; the status follows on stderr.

The status line never reaches the last column and never wraps (no newline
until the end), shows the song's length and the loop count; the right arrow
moves to the next sequence entry (twice quickly: two entries on), the left
arrow back; space pauses (the line says so and the time stands still) and
goes on; a narrower terminal (the kernel's SIGWINCH) narrows the line; q ends
it with exit code 0 and the terminal echoing and editing lines again.

A second run plays SHORT, a module of a short song (under a second a
pass), and watches the loop count go up one by one.

usage: play-terminal.py FCTOOL MODULE SHORT
"""
import fcntl
import os
import pty
import re
import select
import struct
import sys
import termios
import time

fctool, module, short = sys.argv[1], sys.argv[2], sys.argv[3]


def fail(message):
    print("play-terminal: FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def set_columns(fd, columns):
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 24, columns, 0, 0))


def start(path):
    pid, master = pty.fork()
    if pid == 0:
        set_columns(0, 60)
        env = dict(os.environ, SDL_AUDIODRIVER="dummy")
        os.execve(fctool, [fctool, "play", path], env)
    return pid, master


output = b""


def read_for(seconds):
    """Collects the terminal's output for `seconds`."""
    global output
    end = time.monotonic() + seconds
    while True:
        left = end - time.monotonic()
        if left <= 0:
            return
        ready, _, _ = select.select([master], [], [], left)
        if ready:
            try:
                data = os.read(master, 4096)
            except OSError:
                return
            if not data:
                return
            output += data


KEYS = "keys: space pause, left/right entry, 1-4 mute, s 1-4 solo, l loop entry, q stop"[:59]


def status_start():
    """Where the status lines begin: after the line of keys."""
    end = output.find(b"\n")
    if end < 0:
        return len(output)
    return end + 1


def lines_since(mark):
    """The status lines drawn since output[mark:], without the erase codes."""
    text = output[max(mark, status_start()):].decode("ascii", "replace")
    return [re.sub(r"\x1b\[K", "", part) for part in text.split("\r") if part]


def last_line(mark):
    lines = [line for line in lines_since(mark) if line.strip()]
    if not lines:
        fail("no status line drawn")
    return lines[-1]


def check_widths(mark, limit, what):
    for line in lines_since(mark):
        if "\n" in line:
            fail(f"{what}: a new line in the status: {line!r}")
        if len(line) > limit:
            fail(f"{what}: a line of {len(line)} columns, more than {limit}: {line!r}")


def position(line):
    found = re.search(r"pos +(\d+)/(\d+)", line)
    if not found:
        fail(f"no position in {line!r}")
    return int(found.group(1))


def wait_for(predicate, seconds, what):
    mark = len(output)
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        read_for(0.1)
        lines = [line for line in lines_since(mark) if line.strip()]
        if lines and predicate(lines[-1]):
            return lines[-1]
    fail(f"{what} within {seconds} s; last line {last_line(mark)!r}")


def quit_and_wait():
    os.write(master, b"q")
    end = time.monotonic() + 3
    while time.monotonic() < end:
        read_for(0.1)
        done, status = os.waitpid(pid, os.WNOHANG)
        if done:
            return status
    os.kill(pid, 9)
    fail("q did not end it")


# The short song: the loop count goes 0, 1, 2, ... without skipping.
pid, master = start(short)
read_for(4.0)
quit_and_wait()
counts = [int(m) for m in re.findall(r"loop (\d+)", output.decode("ascii", "replace"))]
steps = sorted(set(counts))
if not counts or counts[0] != 0 or steps != list(range(len(steps))) or steps[-1] < 2:
    fail(f"loop counts of the short song: {steps}")
if counts != sorted(counts):
    fail("the loop count went down")
os.close(master)

pid, master = start(module)
output = b""
read_for(1.0)
keys = output[:status_start()].decode("ascii", "replace")
if keys != KEYS + "\r\n":  # cut to 60 columns; the terminal turns the new line into CR LF
    fail(f"the first line is {keys!r}, not the keys")
first = last_line(0)
check_widths(0, 59, "60 columns")
for part in ("song 01:16", "loop 0", "pos  0/20", "row"):
    if part not in first:
        fail(f"{part!r} missing from {first!r}")

# Two steps right in quick succession, then one back.
os.write(master, b"\x1b[C")
time.sleep(0.1)
os.write(master, b"\x1b[C")
wait_for(lambda line: position(line) == 2, 2.0, "no jump to entry 2")
os.write(master, b"\x1b[D")
wait_for(lambda line: position(line) == 1, 2.0, "no jump back to entry 1")

# Pause: the line says so and the time stands still; then on again.
os.write(master, b" ")
paused = wait_for(lambda line: line.startswith("paused "), 1.0, "no pause shown")
read_for(1.2)
if last_line(len(output) - 400)[:12] != paused[:12]:
    fail(f"the time moved while paused: {paused!r} then {last_line(len(output) - 400)!r}")
os.write(master, b" ")
wait_for(lambda line: not line.startswith("paused"), 1.0, "no end of the pause")

# A narrower terminal: the kernel tells the program with SIGWINCH.
set_columns(master, 40)
read_for(0.3)
mark = len(output)
read_for(0.5)
check_widths(mark, 39, "40 columns")
narrow = last_line(mark)
if "pos" not in narrow or "loop" not in narrow:
    fail(f"the position or the loop count left out at 40 columns: {narrow!r}")
check_widths(0, 59, "the whole run")

# q ends it; the terminal is as it was.
status = quit_and_wait()
if not os.WIFEXITED(status) or os.WEXITSTATUS(status) != 0:
    fail(f"exit status {status} after q")
if output.count(b"\n") != 2 or not output.rstrip(b"\r").endswith(b"\n"):
    fail(f"expected a new line after the keys and one at the end: {output[-200:]!r}")
# A new terminal echoes and edits lines; play turns both off while it runs.
after = termios.tcgetattr(master)
if after[3] & (termios.ECHO | termios.ICANON) != termios.ECHO | termios.ICANON:
    fail("the terminal was left without echo or line editing")
print(f"play-terminal: passed ({len(lines_since(0))} status lines, the short song looped {steps[-1]} times)")
