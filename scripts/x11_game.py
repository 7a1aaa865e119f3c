"""What the scripts that drive the real game under a private X server share (scripts/soak,
scripts/start_time, scripts/route_memory, the start-up failure's X11 test): the server, the
environment the game runs in there, and key presses typed with xdotool. Imported, never run."""

import os
import signal
import subprocess
import time


def start_xvfb(font_path=None):
    """A private Xvfb (1024 x 768, no TCP) on a free display: (process, ":N"). With `font_path`,
    the server's fonts are only those ("built-ins": none for text beyond its own cursor and
    fixed fonts)."""
    read_end, write_end = os.pipe()
    fonts = ["-fp", font_path] if font_path else []
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-noreset",
         "-nolisten", "tcp", *fonts], pass_fds=(write_end,), stdout=subprocess.DEVNULL,
        stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as f:
        number = f.readline().strip()
    if not number:
        xvfb.kill()
        raise RuntimeError("Xvfb did not start")
    return xvfb, ":" + number


def game_environment(display, **extra):
    """SDL's X11 video and dummy audio drivers on that display, and UTC."""
    return dict(os.environ, DISPLAY=display, SDL_VIDEODRIVER="x11", SDL_AUDIODRIVER="dummy",
                TZ="UTC", **extra)


def xdotool(env, *args):
    """xdotool's output; empty when it fails or takes longer than 10 s (a loaded machine)."""
    try:
        return subprocess.run(["xdotool", *args], env=env, capture_output=True, text=True,
                              timeout=10).stdout
    except subprocess.TimeoutExpired:
        return ""


def hold_keys(env, keys, seconds):
    for key in keys:
        xdotool(env, "keydown", key)
    time.sleep(seconds)
    for key in reversed(keys):
        xdotool(env, "keyup", key)


def wait_for_window(env, process, seconds=60, pid=None):
    """The id of the window of the process (or of `pid`, which it runs), focused, or None once
    the process exits or the time is up."""
    end = time.monotonic() + seconds
    while time.monotonic() < end and process.poll() is None:
        found = xdotool(env, "search", "--pid", str(pid or process.pid)).split()
        if found:
            xdotool(env, "windowfocus", found[-1])
            return found[-1]
        time.sleep(0.2)
    return None


def stop(process, seconds=30):
    """SIGTERM, then SIGKILL after `seconds`; returns (status, hung)."""
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(seconds)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
            return process.returncode, True
    return process.returncode, False
