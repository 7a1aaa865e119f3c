#!/usr/bin/env python3
"""start_up_failure_x11.py GAME: a copy of the built program GAME without its data ("res/" missing)
started on a bare Xvfb of its own, as a player's desktop runs one, with its own HOME and
--config-dir, must show why it cannot start in a box on the screen until the box is closed, and
then end with status 1. On a server with the usual fonts, where SDL's message box shows it, and on
one with none on its font path ("-fp built-ins"), where SDL's box cannot draw its text and the
program's own window must show it instead; each box closed once by Return and once by SIGTERM, the
quit request of a session that ends, which must take the box and every process of the game with it.
When the game is killed (SIGKILL) while its box is up, the box, which shows in a process of its
own, stays until it is closed, but the folder's lock must be free at once: the box must not keep
the next start out. Last, the game is given a display that drops the first connection made to it,
as an X server does for a moment while it resets, and passes the later ones on: SDL, refused, falls
back to a driver that draws nowhere, and the box that then shows on that very display must say that
the display refused the game and takes a connection now, not that there is none. Each box is
photographed (import -window root) and must hold more than its background. Every wait has a
deadline; a failure prints what the game wrote and keeps the scratch directory."""

import fcntl
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[4] / "scripts"))
from x11_game import game_environment, start_xvfb, stop, xdotool  # noqa: E402

# A sanitised build on a loaded machine starts in seconds; these only turn a hang into a failure.
BOX_SECONDS = 120
END_SECONDS = 60
GONE_SECONDS = 30
NOT_SHOWN = "The error could not be shown in a message box"
MISSING_DATA = "Error: game data cannot be read: {bare}/res/res00p: "
REFUSED_FOR_A_MOMENT = ("refused the game's connection as it started, and takes one now: start "
                        "the game again")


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


class RefusingFirstConnection:
    """A display of its own number that drops the first connection made to it and passes every
    later one on to the X server of `display`. It listens in the abstract socket namespace, where
    Xlib looks first and which leaves no file behind."""

    def __init__(self, display):
        self.server = f"/tmp/.X11-unix/X{display[1:]}"
        self.listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        for number in range(600, 700):
            if Path(f"/tmp/.X{number}-lock").exists():
                continue
            try:
                self.listener.bind(f"\0/tmp/.X11-unix/X{number}")
            except OSError:
                continue
            self.display = f":{number}"
            break
        else:
            raise RuntimeError("no free display number for the refusing display")
        self.listener.listen(16)
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        first = True
        while True:
            try:
                client, _ = self.listener.accept()
            except OSError:
                return
            if first:
                first = False
                client.close()
                continue
            server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            server.connect(self.server)
            for source, target in ((client, server), (server, client)):
                threading.Thread(target=self._pass_on, args=(source, target), daemon=True).start()

    @staticmethod
    def _pass_on(source, target):
        try:
            while data := source.recv(65536):
                target.sendall(data)
        except OSError:
            pass
        for end in (source, target):
            try:
                end.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass

    def close(self):
        self.listener.close()


def processes_of(program):
    """The ids of the processes that run the file `program`."""
    found = []
    program = os.path.realpath(program)
    for entry in Path("/proc").iterdir():
        if entry.name.isdigit():
            try:
                if os.readlink(entry / "exe") == program:
                    found.append(int(entry.name))
            except OSError:
                pass
    return found


def wait_until(condition, seconds):
    end = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > end:
            return False
        time.sleep(0.1)
    return True


def lock_is_free(lock):
    """Whether the lock file's lock can be taken now, as the game takes it."""
    with open(lock, "a") as f:
        try:
            fcntl.flock(f, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except BlockingIOError:
            return False
    return True


def shows_the_box(env, scratch, name, window):
    """A picture of the screen, once the box there shows more than its background (the box's
    window may be mapped before its text is drawn), or None at the deadline."""
    picture = scratch / f"{name}.png"

    def drawn():
        subprocess.run(["import", "-window", "root", str(picture)], env=env, timeout=30,
                       check=True)
        return colours_in(picture, window_geometry(env, window)) >= 2

    return picture if wait_until(drawn, BOX_SECONDS) else None


def run_case(name, game, scratch, font_path=None, own_window=False, close="Return",
             refusing=False, said=MISSING_DATA):
    """`close`: "Return", typed into the box, "SIGTERM", sent to the game, or "SIGKILL", sent to
    the game, after which the box is closed by Return. `refusing`: the game is given the display
    that drops its first connection, and picks its own video driver."""
    here = scratch / name
    bare = here / "bare"
    bare.mkdir(parents=True)
    shutil.copy2(game, bare / "harrowmere")
    (here / "home").mkdir()
    config = here / "config"
    xvfb, display = start_xvfb(font_path)
    env = game_environment(display, HOME=str(here / "home"))
    env.pop("XDG_DATA_HOME", None)
    game_env = dict(env)
    proxy = None
    if refusing:
        proxy = RefusingFirstConnection(display)
        game_env["DISPLAY"] = proxy.display
        del game_env["SDL_VIDEODRIVER"]
    stderr = here / "stderr"
    try:
        with open(stderr, "wb") as err:
            game_process = subprocess.Popen(
                [str(bare / "harrowmere"), f"--config-dir={config}", "--log-level=1"],
                env=game_env, stdout=subprocess.DEVNULL, stderr=err)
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
            picture = shows_the_box(env, scratch, name, window)
            if picture is None:
                raise Failure(f"the box at {window_geometry(env, window)} (x y width height) "
                              f"shows nothing: {scratch / name}.png")
            log = (config / "harrowmere" / "log.txt").read_text(errors="replace")
            if (NOT_SHOWN in log) != own_window:
                raise Failure("SDL's message box " + ("showed, where it could not draw its text"
                                                      if own_window else "was not shown"))
            errors = (config / "harrowmere" / "error_log.txt").read_text(errors="replace")
            if said.format(bare=bare) not in errors:
                raise Failure(f"error_log.txt does not say \"{said.format(bare=bare)}\":\n"
                              f"{errors}")
            if game_process.poll() is not None:
                raise Failure("the game ended while its box was shown")
            if close == "SIGKILL":
                game_process.kill()
                game_process.wait(END_SECONDS)
                if box_window(env) is None:
                    raise Failure("the box went with the killed game, before its lock was "
                                  "looked at")
                if not lock_is_free(config / "harrowmere" / "harrowmere.lock"):
                    raise Failure("the game killed while its box was up left its folder "
                                  "locked: the box's process holds the lock")
                xdotool(env, "windowfocus", window)
                xdotool(env, "key", "Return")
                if not wait_until(lambda: box_window(env) is None, GONE_SECONDS):
                    raise Failure("the box of the killed game did not close on Return")
                if not wait_until(lambda: not processes_of(bare / "harrowmere"), GONE_SECONDS):
                    raise Failure("processes of the killed game stayed behind after its box "
                                  f"was closed: {processes_of(bare / 'harrowmere')}")
                print(f"{name}: the box said why ({picture}); the game killed, its folder's "
                      "lock was free while the box stayed, and Return closed the box")
                return True
            if close == "SIGTERM":
                game_process.send_signal(signal.SIGTERM)
            else:
                xdotool(env, "windowfocus", window)
                xdotool(env, "key", close)
            try:
                status = game_process.wait(END_SECONDS)
            except subprocess.TimeoutExpired:
                raise Failure(f"the game did not end when its box was closed by {close}")
            if status != 1:
                raise Failure(f"exit status {status}, not 1, after {close}" +
                              (" (ended by the signal)" if status < 0 else ""))
            if not wait_until(lambda: box_window(env) is None, GONE_SECONDS):
                raise Failure(f"the box stayed on the screen after {close} ended the game")
            if not wait_until(lambda: not processes_of(bare / "harrowmere"), GONE_SECONDS):
                raise Failure(f"processes of the game stayed behind after {close}: "
                              f"{processes_of(bare / 'harrowmere')}")
            print(f"{name}: the box said why ({picture}), {close} closed it, and the game ended "
                  "with status 1")
        finally:
            stop(game_process)
            # A box whose game was killed is no child of this script's: ended here on a failure.
            for pid in processes_of(bare / "harrowmere"):
                try:
                    os.kill(pid, signal.SIGKILL)
                except OSError:
                    pass
    except Failure as e:
        print(f"FAILED ({name}): {e}")
        print("--- its error output:")
        print("\n".join(stderr.read_text(errors="replace").splitlines()[-20:]))
        return False
    finally:
        if proxy:
            proxy.close()
        stop(xvfb)
    return True


def main():
    game = Path(sys.argv[1])
    scratch = Path(tempfile.mkdtemp(prefix="harrowmere-start-up-failure-"))
    cases = [
        dict(name="fonts"),
        dict(name="no-fonts", font_path="built-ins", own_window=True),
        dict(name="fonts-sigterm", close="SIGTERM"),
        dict(name="no-fonts-sigterm", font_path="built-ins", own_window=True, close="SIGTERM"),
        dict(name="fonts-sigkill", close="SIGKILL"),
        dict(name="refused-first-connection", refusing=True, said=REFUSED_FOR_A_MOMENT),
    ]
    ok = True
    for case in cases:
        ok = run_case(game=game, scratch=scratch, **case) and ok
    if ok:
        shutil.rmtree(scratch)
        print("without its data the game says why on the screen, with or without the server's "
              "fonts, until Return or SIGTERM closes the box, and ends with status 1; killed "
              "while the box is up, it leaves its folder free; a display that refused it for a "
              "moment is named as such")
    else:
        print(f"Everything the run left is in {scratch}")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
