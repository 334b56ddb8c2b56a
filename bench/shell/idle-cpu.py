#!/usr/bin/env python3
"""What the intro costs while its window is shown, minimised and inactive.

Runs the intro on a virtual X screen (Xvfb, 640 x 480, openbox as the window
manager) with SDL's dummy sound driver and the frame-stamping probe preloaded,
and measures, each over SECONDS (default 10):

  shown     the window active: the process's CPU time (user + system) over
            the wall time, the frames drawn per second and how the gaps
            between frame starts spread (11 ms each is the frame rule's pace);
  minimised the window iconified by the window manager;
  inactive  another window (xmessage) has the focus, the intro's is visible.

usage: idle-cpu.py ORNAVEL FRAME_TIMES_PROBE_SO [SECONDS] [-- INTRO ARGUMENTS]
"""
import collections
import os
import shutil
import subprocess
import sys
import tempfile
import time

TITLE = "Ornavel 2oo1"


def main():
    args = sys.argv[1:]
    extra = []
    if "--" in args:
        extra = args[args.index("--") + 1:]
        args = args[:args.index("--")]
    if len(args) < 2:
        sys.exit(__doc__)
    intro, probe = os.path.realpath(args[0]), os.path.realpath(args[1])
    seconds = float(args[2]) if len(args) > 2 else 10.0
    if not os.environ.get("IDLE_CPU_INNER"):
        os.environ["IDLE_CPU_INNER"] = "1"
        os.execvp("xvfb-run", ["xvfb-run", "-a", "-n", str(100 + os.getpid() % 800), "-s",
                               "-screen 0 640x480x24", sys.executable, os.path.abspath(__file__)]
                  + sys.argv[1:])
    tick = os.sysconf("SC_CLK_TCK")
    wm = subprocess.Popen(["openbox"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    work = tempfile.mkdtemp(prefix="idle-cpu.")
    intro_proc = other = None
    try:
        time.sleep(1.0)
        stamps_file = os.path.join(work, "stamps")
        env = dict(os.environ, SDL_AUDIODRIVER="dummy", LD_PRELOAD=probe,
                   ORNAVEL_FRAME_TIMES_FILE=stamps_file)
        intro_proc = subprocess.Popen([intro] + extra, env=env)
        find_window(TITLE)
        time.sleep(1.5)  # start-up, the decorations, the first frames
        win = find_window(TITLE)  # the window as it stands once shown

        def cpu_ticks():
            with open("/proc/%d/stat" % intro_proc.pid) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            return int(fields[11]) + int(fields[12])  # utime, stime

        def measure():
            c0, t0 = cpu_ticks(), time.monotonic_ns()
            time.sleep(seconds)
            c1, t1 = cpu_ticks(), time.monotonic_ns()
            return 100.0 * (c1 - c0) / tick / ((t1 - t0) / 1e9), t0, t1

        shown, s0, s1 = measure()
        subprocess.run(["xdotool", "windowminimize", win], check=True)
        time.sleep(1.0)
        minimised, _, _ = measure()
        subprocess.run(["xdotool", "windowactivate", win], check=False)
        time.sleep(1.0)
        other = subprocess.Popen(["xmessage", "-geometry", "+400+0", "inactive"],
                                 stderr=subprocess.DEVNULL)
        find_window("xmessage")
        time.sleep(1.0)
        inactive, _, _ = measure()
        other.terminate()
        other.wait()
        other = None
        win = find_window(TITLE)
        subprocess.run(["xdotool", "windowactivate", win], check=False)
        time.sleep(0.5)
        subprocess.run(["xdotool", "windowfocus", win], check=False)
        subprocess.run(["xdotool", "keydown", "--window", win, "Escape"], check=True)
        intro_proc.wait(timeout=10)
        intro_proc = None
        with open(stamps_file) as f:
            stamps = [int(line) for line in f if line.strip()]
        in_window = [t for t in stamps if s0 <= t < s1]
        gaps = collections.Counter(round((b - a) / 1e6) for a, b in zip(in_window, in_window[1:]))
        fps = len(in_window) / ((s1 - s0) / 1e9)
        print("shown:     %5.1f %% of one core, %.1f frames/s over %.0f s" % (shown, fps, seconds))
        total = sum(gaps.values()) or 1
        print("           gaps between frames: " +
              ", ".join("%d ms %.1f %%" % (g, 100.0 * n / total) for g, n in sorted(gaps.items())
                        if 100.0 * n / total >= 0.1))
        print("minimised: %5.1f %% of one core" % minimised)
        print("inactive:  %5.1f %% of one core" % inactive)
    finally:
        for p in (other, intro_proc):
            if p:
                p.kill()
        wm.terminate()
        shutil.rmtree(work, ignore_errors=True)


def find_window(name):
    for _ in range(200):
        r = subprocess.run(["xdotool", "search", "--name", "^%s$" % name],
                           capture_output=True, text=True)
        if r.stdout.split():
            return r.stdout.split()[0]
        time.sleep(0.05)
    sys.exit("idle-cpu: no window named %r appeared" % name)


if __name__ == "__main__":
    main()
