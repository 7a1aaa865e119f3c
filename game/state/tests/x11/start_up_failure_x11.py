#!/usr/bin/env python3
"""start_up_failure_x11.py GAME: a copy of the built program GAME without its data ("res/"
missing) started on a bare Xvfb of its own, as a player's desktop runs one, with its own HOME
and --config-dir, must show why it cannot start in a box on the screen until the box is closed,
and then end with status 1. Twice: on a server with the usual fonts, where SDL's message box
shows it, and on one with none on its font path ("-fp built-ins"), where SDL's box cannot draw
its text and the program's own window must show it instead. Each box is photographed
(import -window root) and must hold more than its background; Return closes it. Every wait has a
deadline; a failure prints what the game wrote and keeps the scratch directory."""

import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[4] / "scripts"))
from x11_game import game_environment, start_xvfb, stop, xdotool  # noqa: E402

# A sanitised build on a loaded machine starts in seconds; these only turn a hang into a failure.
BOX_SECONDS = 120
END_SECONDS = 60
NOT_SHOWN = "The error could not be shown in a message box"


class Failure(Exception):
    pass


def box_window(env):
    """The id of the box: the window named just so (the game's own is "Harrowmere v..."). SDL's
    box is not among what xdotool's search finds."""
    try:
        out = subprocess.run(["xwininfo", "-root", "-tree"], env=env, capture_output=True,
                             text=True, timeout=10).stdout
    except subprocess.TimeoutExpired:
        return None
    for line in out.splitlines():
        if '"Harrowmere": ' in line:
            return line.split()[0]
    return None


def window_geometry(env, window):
    out = subprocess.run(["xwininfo", "-id", window], env=env, capture_output=True, text=True,
                         timeout=10).stdout
    values = {}
    for line in out.splitlines():
        key, _, value = line.strip().partition(":")
        values[key] = value.strip()
    return tuple(int(values[k]) for k in ("Absolute upper-left X", "Absolute upper-left Y",
                                          "Width", "Height"))


def colours_in(picture, geometry):
    x, y, width, height = geometry
    out = subprocess.run(["convert", str(picture), "-crop", f"{width}x{height}+{x}+{y}",
                          "-format", "%k", "info:"], capture_output=True, text=True, timeout=30)
    return int(out.stdout.strip() or 0)


def run_case(name, game, scratch, font_path, own_window):
    here = scratch / name
    bare = here / "bare"
    bare.mkdir(parents=True)
    shutil.copy2(game, bare / "harrowmere")
    (here / "home").mkdir()
    config = here / "config"
    xvfb, display = start_xvfb(font_path)
    env = game_environment(display, HOME=str(here / "home"))
    env.pop("XDG_DATA_HOME", None)
    stderr = here / "stderr"
    try:
        with open(stderr, "wb") as err:
            game_process = subprocess.Popen(
                [str(bare / "harrowmere"), f"--config-dir={config}", "--log-level=1"], env=env,
                stdout=subprocess.DEVNULL, stderr=err)
        try:
            window = None
            end = time.monotonic() + BOX_SECONDS
            while window is None and time.monotonic() < end and game_process.poll() is None:
                window = box_window(env)
                time.sleep(0.1)
            if window is None:
                status = game_process.poll()
                raise Failure("no box showed why the game could not start" +
                              (f"; it ended with status {status}" if status is not None else ""))
            time.sleep(1)
            picture = scratch / f"{name}.png"
            subprocess.run(["import", "-window", "root", str(picture)], env=env, timeout=30,
                           check=True)
            geometry = window_geometry(env, window)
            if colours_in(picture, geometry) < 2:
                raise Failure(f"the box at {geometry} (x y width height) shows nothing: {picture}")
            log = (config / "harrowmere" / "log.txt").read_text(errors="replace")
            if (NOT_SHOWN in log) != own_window:
                raise Failure("SDL's message box " + ("showed, where it could not draw its text"
                                                      if own_window else "was not shown"))
            errors = (config / "harrowmere" / "error_log.txt").read_text(errors="replace")
            if f"Error: game data cannot be read: {bare}/res/res00p: " not in errors:
                raise Failure("error_log.txt does not name the missing data")
            if game_process.poll() is not None:
                raise Failure("the game ended while its box was shown")
            xdotool(env, "windowfocus", window)
            xdotool(env, "key", "Return")
            try:
                status = game_process.wait(END_SECONDS)
            except subprocess.TimeoutExpired:
                raise Failure("the game did not end when its box was closed")
            if status != 1:
                raise Failure(f"exit status {status}, not 1")
            print(f"{name}: the box named the missing data ({picture}), and the game ended with "
                  "status 1")
        finally:
            stop(game_process)
    except Failure as e:
        print(f"FAILED ({name}): {e}")
        print("--- its error output:")
        print("\n".join(stderr.read_text(errors="replace").splitlines()[-20:]))
        return False
    finally:
        stop(xvfb)
    return True


def main():
    game = Path(sys.argv[1])
    scratch = Path(tempfile.mkdtemp(prefix="harrowmere-start-up-failure-"))
    ok = run_case("fonts", game, scratch, None, False)
    ok = run_case("no-fonts", game, scratch, "built-ins", True) and ok
    if ok:
        shutil.rmtree(scratch)
        print("without its data the game says why on the screen, with or without the server's "
              "fonts, and ends with status 1")
    else:
        print(f"Everything the run left is in {scratch}")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
