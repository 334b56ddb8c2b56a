#!/usr/bin/env python3
"""What fctool play costs a processor: the process's CPU time (user + system)
over the wall time, each over SECONDS (default 10), with SDL's dummy sound
driver (paced in real time, no device):

  module     a module file, no terminal (the sound alone);
  watch      play --watch of its text form, no terminal: the sound and the
             wait for changes (inotify);
  view       the text form with --watch in a pseudo-terminal of 100 x 30:
             the pattern view and the status redrawn as the song plays.

A whole core is 100 %. Run by hand:

usage: play-cpu.py FCTOOL SOURCE.fcs [SECONDS]
"""
import os
import pty
import select
import shutil
import struct
import fcntl
import subprocess
import sys
import tempfile
import termios
import time


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    ticks = os.sysconf("SC_CLK_TCK")
    return (int(fields[11]) + int(fields[12])) / ticks  # utime, stime


def measure(pid, seconds, drain=None):
    time.sleep(1.0)  # past the start
    before, start = cpu_seconds(pid), time.monotonic()
    end = start + seconds
    while time.monotonic() < end:
        if drain is not None:
            ready, _, _ = select.select([drain], [], [], 0.2)
            if ready:
                try:
                    os.read(drain, 65536)
                except OSError:
                    pass
        else:
            time.sleep(0.2)
    return 100.0 * (cpu_seconds(pid) - before) / (time.monotonic() - start)


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    fctool, source = sys.argv[1], os.path.realpath(sys.argv[2])
    seconds = float(sys.argv[3]) if len(sys.argv) > 3 else 10.0
    work = tempfile.mkdtemp(prefix="play-cpu-")
    try:
        text = os.path.join(work, "song.fcs")
        shutil.copy(source, text)
        module = os.path.join(work, "song.fc")
        subprocess.run([fctool, "asm", text, "-o", module], check=True, capture_output=True)
        env = dict(os.environ, SDL_AUDIODRIVER="dummy")
        for name, args in (("module", [module]), ("watch", ["--watch", text])):
            p = subprocess.Popen([fctool, "play"] + args, env=env, stdin=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
            print(f"{name:8} {measure(p.pid, seconds):5.2f} % of a core")
            p.terminate()
            p.wait()
        pid, master = pty.fork()
        if pid == 0:
            fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 30, 100, 0, 0))
            os.execve(fctool, [fctool, "play", "--watch", text], env)
        print(f"{'view':8} {measure(pid, seconds, master):5.2f} % of a core")
        os.kill(pid, 15)
        os.waitpid(pid, 0)
    finally:
        shutil.rmtree(work)


main()
