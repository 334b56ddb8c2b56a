#!/usr/bin/env python3
"""fctool play and render of the text form, --watch, the pattern view and the
keys, on SDL's disk sound driver.

1. `play song.fcs` writes what `play` of the assembled module writes, and
   both are the render's sound; `render song.fcs` is byte for byte the render
   of the module; text with errors gives the assembler's own lines and exit
   code 2 for play, render and info; the text on standard input with --text.
2. `render --start A --end B --loops N` is N times the frames of A..B, and
   --start takes a pattern's name; --instrument with --note renders what a
   one-note song written by hand renders.
3. --watch: while play runs on the disk driver, the source is saved three
   times (a new speed, then an error, then another speed), each by writing a
   new file and renaming it over the old one: the sound of the first new
   module (after a fade of 10 ms from the old one's) follows the first save
   and goes on through the error save, the error is printed as asm prints it,
   the third module follows the good save; --solo 0,2 holds for every module.
4. In a pseudo-terminal of 100 x 30: the pattern view shows the patterns'
   names, notes with the instruments' names and the row heard marked; key 2
   mutes voice 1 and s 3 soloes voice 2 from a buffer's start on (the disk
   driver's output turns from the render with all voices into the render
   with those voices); l keeps the entry heard playing; with the module on
   standard input (a pipe) the keys still come from the terminal.

usage: play-compose.py FCTOOL SOURCE_DIR OUTPUT_DIR
"""
import os
import pty
import re
import select
import shutil
import signal
import struct
import fcntl
import subprocess
import sys
import termios
import time

fctool, source_dir, out = sys.argv[1], sys.argv[2], sys.argv[3]
shutil.rmtree(out, ignore_errors=True)
os.makedirs(out)
BUFFER = 22050  # bytes of one wave buffer: 11 025 samples
ENTRY_FRAMES = 16 * 6 * 882  # an entry of the example: 16 rows at speed 6


def fail(message):
    print("play-compose: FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def run(args, **kw):
    return subprocess.run([fctool] + args, capture_output=True, **kw)


def path(name):
    return os.path.join(out, name)


def read(name):
    with open(path(name), "rb") as f:
        return f.read()


def write(name, text):
    """Saves as editors do: a new file renamed over the old one."""
    with open(path(name) + ".new", "w") as f:
        f.write(text)
    os.rename(path(name) + ".new", path(name))


def disk_env(raw):
    return dict(os.environ, SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=path(raw))


def unsilenced(played):
    """The disk driver may write one device buffer (1024 samples) of silence
    before the device is unpaused."""
    if played[:2048] == bytes(2048) and played[2048:4096] != bytes(2048):
        return played[2048:]
    return played


# The module of the documentation's example (section 10 of docs/fcasm.md).
doc = open(os.path.join(source_dir, "docs", "fcasm.md")).read()
song = doc[doc.index("## 10. A small 1.3 module"):]
song = song[song.index("```fcs\n") + 7:]
song = song[:song.index("```")]
write("song.fcs", song)
r = run(["asm", path("song.fcs"), "-o", path("song.fc")])
if r.returncode != 0:
    fail("asm of the example: " + r.stderr.decode())

# 1. The text form as the module it makes.
for name in ("song.fcs", "song.fc"):
    r = run(["render", path(name), "-o", path(name + ".wav")])
    if r.returncode != 0:
        fail(f"render {name}: {r.stderr.decode()}")
if read("song.fcs.wav") != read("song.fc.wav"):
    fail("render of the text differs from render of its module")
run(["render", path("song.fc"), "--seconds", "4", "-o", path("render.raw")])
render = read("render.raw")
for name in ("song.fcs", "song.fc"):
    r = run(["play", "--seconds", "1.5", path(name)], env=disk_env(name + ".raw"),
            stdin=subprocess.DEVNULL, timeout=20)
    if r.returncode != 0:
        fail(f"play {name}: exit code {r.returncode}")
    played = unsilenced(read(name + ".raw"))
    if len(played) < 2 * 66150 or played != render[:len(played)]:
        fail(f"play {name} is not the render's sound ({len(played)} bytes)")
# The text on standard input, with --text.
with open(path("song.fcs"), "rb") as f:
    r = run(["render", "-", "--text", "-o", path("stdin.wav")], stdin=f)
if r.returncode != 0 or read("stdin.wav") != read("song.fc.wav"):
    fail("render - --text differs: " + r.stderr.decode())

bad = song.replace("  C-1 thump\n", "  C-1 thum\n", 1)
write("bad.fcs", bad)
asm = run(["asm", path("bad.fcs"), "-o", path("bad.fc")])
if asm.returncode != 2 or b"unknown" not in asm.stderr:
    fail("asm of the bad text: " + asm.stderr.decode())
for args in (["play", path("bad.fcs")], ["render", path("bad.fcs"), "-o", path("bad.wav")],
             ["info", path("bad.fcs")]):
    r = run(args, env=disk_env("bad.raw"), stdin=subprocess.DEVNULL, timeout=20)
    if r.returncode != 2 or r.stderr != asm.stderr or r.stdout:
        fail(f"{args[0]} of the bad text: exit code {r.returncode}, {r.stderr.decode()!r}, "
             f"asm says {asm.stderr.decode()!r}")
if os.path.exists(path("bad.wav")):
    fail("render of the bad text left a file")
r = run(["dis", path("song.fcs")])
if r.returncode != 2 or b"did you mean asm?" not in r.stderr:
    fail("dis of the text: " + r.stderr.decode())

# 2. A part of the song: entry 1 twice is 2 x 16 rows x 6 ticks; "bass" is
# played from entry 0 on.
for args, frames in ((["--start", "1", "--end", "1", "--loops", "2"], 2 * ENTRY_FRAMES),
                     (["--start", "0", "--end", "1", "--loops", "3"], 6 * ENTRY_FRAMES),
                     (["--start", "bass", "--end", "bass"], ENTRY_FRAMES)):
    r = run(["render", path("song.fcs"), "-o", path("part.raw")] + args)
    if r.returncode != 0 or len(read("part.raw")) != 2 * frames:
        fail(f"render {' '.join(args)}: {len(read('part.raw'))} bytes, not {2 * frames}")

# --instrument lead --note A-2: the render of a song written by hand that
# plays that note once on voice 0 at speed 255, from the same sequences and
# samples; 3 seconds without --seconds.
preview = song.replace(
    "sequence\n  melody 0 0 | bass 0 0 | drums | pad 0 0     speed 6\n"
    "  melody 5 0 | bass 5 0 | drums | pad 5 0\n",
    "sequence\n  preview 0 0 | empty | empty | empty     speed 255\n")
preview += "\npattern preview\n  A-2 lead\n  --- *31\n"
if preview.count("preview") != 2:
    fail("the example's sequence has changed; this test needs its two lines")
write("preview.fcs", preview)
r = run(["render", path("preview.fcs"), "--seconds", "3", "-o", path("preview.raw")])
if r.returncode != 0:
    fail("render of the one-note song: " + r.stderr.decode())
r = run(["render", path("song.fcs"), "--instrument", "lead", "--note", "A-2", "-o",
         path("instrument.raw")])
if r.returncode != 0 or read("instrument.raw") != read("preview.raw"):
    fail("render --instrument lead --note A-2 is not the one-note song: " + r.stderr.decode())
if read("instrument.raw") == bytes(len(read("instrument.raw"))):
    fail("render --instrument lead --note A-2 is silent")
r = run(["render", path("song.fcs"), "--instrument", "1", "--note", "C-2", "--seconds", "0.5",
         "-o", path("thump.raw")])
if r.returncode != 0 or len(read("thump.raw")) != 2 * 22050:
    fail("render --instrument 1 --note C-2 --seconds 0.5: " + r.stderr.decode())
r = run(["render", path("song.fcs"), "--instrument", "kick", "--note", "C-2", "-o", path("x.raw")])
if r.returncode != 2 or b"kick is a sample; an instrument (volseq) belongs here" not in r.stderr:
    fail("--instrument kick: " + r.stderr.decode())

# 3. --watch. One entry, so that every new module plays from its start.
one = song.replace("  melody 5 0 | bass 5 0 | drums | pad 5 0\n", "")
write("watch.fcs", one)
faster = one.replace("pad 0 0     speed 6", "pad 0 0     speed 3")
slower = one.replace("pad 0 0     speed 6", "pad 0 0     speed 9")
broken = faster.replace("  C-1 thump\n", "  C-1 thmp\n", 1)
for name, text in (("faster.fcs", faster), ("slower.fcs", slower)):
    write(name, text)
    run(["render", path(name), "--seconds", "8", "--solo", "0,2", "-o", path(name + ".raw")])
write("broken.fcs", broken)
asm = run(["asm", path("broken.fcs"), "-o", path("broken.fc")])
error_line = asm.stderr.decode().splitlines()[0].replace("broken.fcs", "watch.fcs")
# With --solo 0,2: every new module keeps the voices heard.
watch = subprocess.Popen([fctool, "play", "--watch", "--solo", "0,2", path("watch.fcs")],
                         env=disk_env("watch.raw"),
                         stdin=subprocess.DEVNULL, stderr=subprocess.PIPE)
time.sleep(1.5)
write("watch.fcs", faster)
time.sleep(2.0)
write("watch.fcs", broken)
time.sleep(2.0)
write("watch.fcs", slower)
time.sleep(2.0)
watch.send_signal(signal.SIGINT)
_, err = watch.communicate(timeout=10)
if watch.returncode != 0:
    fail(f"play --watch: exit code {watch.returncode}: {err.decode()}")
if error_line not in err.decode():
    fail(f"the error of the broken save is not {error_line!r}: {err.decode()!r}")
played = read("watch.raw")
faster_sound = read("faster.fcs.raw")
slower_sound = read("slower.fcs.raw")
# (The first 10 ms of a new module fade in from the old one's sound.)
first = played.find(faster_sound[1024:1024 + 8192])
if first < 0:
    fail("the first save's module is not heard")
# 2.5 seconds into it: past the broken save, 2 seconds after the first.
kept = played.find(faster_sound[2 * 110250:2 * 110250 + 8192], first)
if kept < 0:
    fail("the module of the first save did not play on through the broken save")
third = played.find(slower_sound[1024:1024 + 8192], kept)
if third < 0:
    fail("the last save's module is not heard")
# At most half a second from the save to its sound (the save at 1.5 s;
# 0.1 s for the save to settle and the 0.5 s queued).
if first > 2 * 44100 * (1.5 + 0.1 + 0.5 + 0.5):
    fail(f"the first save is heard only after {first / 88200:.2f} s")

# 4. The pattern view and the keys in a pseudo-terminal.
def start_terminal(raw, args):
    pid, master = pty.fork()
    if pid == 0:
        fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 30, 100, 0, 0))
        os.execve(fctool, [fctool, "play"] + args, disk_env(raw))
    return pid, master


def collect(master, seconds, into):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        ready, _, _ = select.select([master], [], [], max(0, end - time.monotonic()))
        if ready:
            try:
                data = os.read(master, 65536)
            except OSError:
                return
            if not data:
                return
            into.append(data)


def stop(pid, master, into):
    os.write(master, b"q")
    end = time.monotonic() + 5
    while time.monotonic() < end:
        collect(master, 0.1, into)
        done, status = os.waitpid(pid, os.WNOHANG)
        if done:
            os.close(master)
            return status
    os.kill(pid, 9)
    fail("q did not end play")


def after_key(raw, key, reference):
    """Plays the song, presses `key` after 1.2 s, and checks that the sound
    turns from the full render into `reference` at the start of a buffer."""
    screen = []
    pid, master = start_terminal(raw, [path("song.fcs")])
    collect(master, 1.2, screen)
    os.write(master, key)
    collect(master, 1.5, screen)
    stop(pid, master, screen)
    played = unsilenced(read(raw))
    other = read(reference)
    n = min(len(played), len(render), len(other))
    turn = next((i for i in range(n) if played[i] != render[i]), n)
    if turn >= n:
        fail(f"key {key!r} changed nothing in {n} bytes")
    start = turn - turn % BUFFER
    if played[start:n] != other[start:n]:
        fail(f"after key {key!r} the sound is not {reference} from byte {start} on")
    if turn < 2 * 44100:
        fail(f"key {key!r} heard at byte {turn}, before it was pressed")
    return b"".join(screen).decode("ascii", "replace")


for name, option in (("mute1.raw", "--mute 1"), ("solo2.raw", "--solo 2")):
    run(["render", path("song.fcs"), "--seconds", "4", "-o", path(name)] + option.split())
screen = after_key("key2.raw", b"2", "mute1.raw")
after_key("keys3.raw", b"s3", "solo2.raw")
# The view: the head of each column, notes with instruments by name, the mark.
for part in ("melody +0 +0", "bass +0 +0", "drums +0 +0", "C-3 lead", "C-1 thump",
             "C-2 kickins", "E-2 padins", "125 bpm"):
    if part not in screen:
        fail(f"{part!r} is not in the pattern view")
if not re.search(r">\s+\d+ ", screen):
    fail("no row is marked as heard")
if "keys: space pause, left/right entry, 1-4 mute, s 1-4 solo, l loop entry, q stop" not in screen:
    fail("the line of keys is missing")
# A resize: narrower than 80 columns the view gives way to the status line
# alone; wide again, the view is drawn anew.
screen = []
pid, master = start_terminal("resize.raw", [path("song.fcs")])
collect(master, 1.0, screen)
fcntl.ioctl(master, termios.TIOCSWINSZ, struct.pack("HHHH", 30, 60, 0, 0))
collect(master, 0.3, screen)
narrow_at = len(b"".join(screen))
collect(master, 0.7, screen)
wide_at = len(b"".join(screen))
fcntl.ioctl(master, termios.TIOCSWINSZ, struct.pack("HHHH", 30, 100, 0, 0))
collect(master, 1.0, screen)
stop(pid, master, screen)
text = b"".join(screen).decode("ascii", "replace")
narrow = text[narrow_at:wide_at]
if "C-1 thump" in narrow or "C-3 lead" in narrow:
    fail("at 60 columns the pattern view is still drawn")
lines = [re.sub(r"\x1b\[[0-9;]*[A-Za-z]", "", part) for part in narrow.split("\r")]
if not any("bpm" in line or "row" in line for line in lines) or max(len(l) for l in lines) > 59:
    fail(f"at 60 columns no status line within 59 columns: {lines[-3:]!r}")
if "melody +0 +0" not in text[wide_at:] and "melody +5 +0" not in text[wide_at:]:
    fail("wide again, the pattern view is not drawn anew")

# --view status: the status line alone.
screen = []
pid, master = start_terminal("status.raw", ["--view", "status", path("song.fcs")])
collect(master, 1.0, screen)
stop(pid, master, screen)
if "C-1 thump" in b"".join(screen).decode("ascii", "replace"):
    fail("--view status shows the patterns")

# l: the entry heard plays on past its end (1.92 s), then no more.
screen = []
pid, master = start_terminal("loop.raw", [path("song.fcs")])
collect(master, 0.8, screen)
os.write(master, b"l")
collect(master, 4.5, screen)
text = b"".join(screen).decode("ascii", "replace")
looped = re.findall(r"looping (\d+)", text)
if not looped:
    fail("l: the status does not say which entry loops")
mark = text.rfind("looping")
positions = set(re.findall(r"pos (\d+)/2", text[text.find("looping"):]))
if positions != {looped[0]}:
    fail(f"l: the entries heard while looping {looped[0]}: {sorted(positions)}")
stop(pid, master, screen)

# --watch in the terminal: the error above the view, the status saying so
# until the good save.
write("term.fcs", one)
screen = []
pid, master = start_terminal("term.raw", ["--watch", path("term.fcs")])
collect(master, 1.0, screen)
write("term.fcs", broken)
collect(master, 1.0, screen)
before_good = len(b"".join(screen))
write("term.fcs", faster)
collect(master, 1.5, screen)
stop(pid, master, screen)
text = b"".join(screen).decode("ascii", "replace")
term_error = error_line.replace("watch.fcs", "term.fcs")
at = text.find(term_error + "\r\n")
if at < 0:
    fail(f"--watch in a terminal: no line {term_error!r}")
if "source has errors" not in text[at:before_good]:
    fail("--watch in a terminal: the status does not say that the source has errors")
statuses = re.findall(r"\d\d:\d\d  [^\r\n\x1b]*bpm", text[before_good:])
if not statuses or "source has errors" in statuses[-1]:
    fail("--watch in a terminal: the status still speaks of errors after the good save")

# The module on standard input (a pipe), the keys from the terminal: q ends it.
module_bytes = read("song.fc")
pid, master = pty.fork()
if pid == 0:
    fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 30, 100, 0, 0))
    r, w = os.pipe()
    os.write(w, module_bytes)
    os.close(w)
    os.dup2(r, 0)
    os.execve(fctool, [fctool, "play", "-"], disk_env("stdin.raw"))
screen = []
collect(master, 1.0, screen)
status = stop(pid, master, screen)
if not os.WIFEXITED(status) or os.WEXITSTATUS(status) != 0:
    fail(f"play - with the module on a pipe: status {status} after q")
if "C-1 thump" not in b"".join(screen).decode("ascii", "replace"):
    fail("play - with the module on a pipe shows no pattern view")
print("play-compose: passed")
