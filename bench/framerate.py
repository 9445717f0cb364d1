#!/usr/bin/env python3
"""Frame rate, start-up time and peak memory of the real viewer on a display.

The viewer flushes one camera line per frame to standard output; the gaps between the moments those lines
arrive through the pipe are the frame times. Each organisation folder is run several times in one session: a
warm-up, a stretch of CTRL + right-drag orbiting driven by one xdotool process, then a close-up inside the
organisation, 58 wheel notches in from the start view (about 260 from the root), which Home brings back after
the orbit and after each close-up: the close-up and the start view, with the pointer on the summary window,
take ten turns of half a second, each from a quarter of a second after the camera stops. The close-up is
compared with the start view of the same run, the frames of their turns pooled, in frame time and in the
processor time the viewer's threads spend a frame; and once more in a run of its own with the viewer on one
processor and the renderer on one thread, which times the work of the frames without the second thread's
timing. A frame rate is the frames of a stretch over its length. Folders with more than 1000 units are opened
with --max-units. The first organisation is also seen in a close-up looking down into the units from 200 away,
where about a hundred unit names are drawn: once with the names and once after "L" has hidden them. The first
frame is the first camera line, which the viewer writes once that frame's scene is drawn. Peak memory is the
viewer's VmHWM just before it is asked to close.

All of the above is measured with VARNOK_DRAW_EVERY_FRAME set, so every frame draws the whole scene: they are
the rates of drawing, except that the orbiting stretch of an organisation whose whole scene takes over 100 ms
to draw gets the draft the viewer draws for a moving camera. Without it a frame at rest shows a kept picture
of the scene; "at rest" is the start view measured that way, in a run of its own, as windows and the pointer
run while the camera rests. That run then times the longest frame while the pointer sweeps across the
start view, lighting and unlighting the units it passes, and two single frames that draw the whole scene
again, each the longest frame of a second: after a rectangle dragged with the left button over most of the
start view, the units it selected recoloured, and after a short orbit, the camera coming to rest.
"""

import argparse
import contextlib
import os
import re
import statistics
import subprocess
import sys
import threading
import time

CAMERA_LINE = re.compile(r"^-?[0-9.e+-]+ -?[0-9.e+-]+ -?[0-9.e+-]+$")
WARM_UP = 1.5
STRETCH = 4.0
# The start view and the close-up take turns, each measured this many times for this long once the camera
# has stood still for STILL seconds, and their frames pooled: on two processors the renderer's speed changes
# by up to a half every second or so, and short turns give both views the same share of each speed.
ROUNDS, ROUND_STRETCH, STILL = 10, 0.5, 0.25
# The sweep stays right of the Welcome window, which grows with the hint an empty organisation gets.
ORBIT_LEFT, ORBIT_RIGHT, ORBIT_Y, ORBIT_STEP, ORBIT_PAUSE = 520, 840, 340, 4, 0.01
# The close-up: Escape closes the Welcome window, which is the only window open, wherever its button stands;
# a CTRL + right-drag downwards tilts the camera to look down on the units, and sixty wheel notches bring
# it to 200 units from the root.
TILT_X, TILT_TOP, TILT_BOTTOM, TILT_STEP = 540, 100, 340, 10
CLOSE_UP_NOTCHES = 60
# The hover sweep: across the start view below the Welcome window, left of the buttons.
HOVER_LEFT, HOVER_RIGHT, HOVER_Y, HOVER_STEP, HOVER_PAUSE = 200, 880, 420, 8, 0.02
# The rectangle: from the window's left edge below the Welcome window to the left of the buttons.
RECTANGLE_FROM, RECTANGLE_TO = (3, 330), (880, 600)
# How long after an action its longest frame is looked for, in seconds.
AFTERMATH = 1.0
# The pointer rests on the summary window, so no unit's card is drawn.
RESTING_POINTER = (1000, 60)
# The close-up inside: wheel notches forward with the pointer in the middle of the window.
INSIDE_NOTCHES = 58
INSIDE_POINTER = (540, 300)
MIN_TURNS = 20  # frames of the orbiting stretch, or half of them when there are fewer, must move the camera


class Viewer:
    """The viewer with a thread that stamps every camera line as it arrives."""

    def __init__(self, binary, folder, draw_every_frame=True, processor=None):
        """With `processor`, the viewer runs on that processor alone and the renderer with one thread."""
        self.stamps = []
        self.positions = []
        self.log = []
        self.lock = threading.Lock()
        self.started = time.monotonic()
        environment = dict(os.environ)
        environment.pop("VARNOK_DRAW_EVERY_FRAME", None)
        if draw_every_frame:
            environment["VARNOK_DRAW_EVERY_FRAME"] = "1"
        pin = None
        if processor is not None:
            environment["LP_NUM_THREADS"] = "1"
            pin = lambda: os.sched_setaffinity(0, {processor})
        self.process = subprocess.Popen([binary, *capacity_arguments(folder)], cwd=folder, env=environment,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, bufsize=1,
                                        preexec_fn=pin)
        threading.Thread(target=self._read, daemon=True).start()
        threading.Thread(target=self._read_log, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            now = time.monotonic()
            if CAMERA_LINE.match(line.strip()):
                with self.lock:
                    self.stamps.append(now)
                    self.positions.append(line.strip())

    def _read_log(self):
        for line in self.process.stderr:
            self.log.append(line.strip())

    def settled_frames(self):
        """Frame times over STRETCH seconds, after WARM_UP seconds for the view to settle."""
        time.sleep(WARM_UP)
        start = time.monotonic()
        time.sleep(STRETCH)
        return self.frames_between(start, time.monotonic())

    def frames_and_cpu_after_move(self, move, seconds):
        """After the camera's move, the frame times over `seconds` and the processor time the viewer's
        threads spent per frame meanwhile, in milliseconds."""
        self.move(move)
        start, cpu_start = time.monotonic(), self.cpu_seconds()
        time.sleep(seconds)
        frames = self.frames_between(start, time.monotonic())
        return frames, 1000.0 * (self.cpu_seconds() - cpu_start) / max(len(frames), 1)

    def move(self, move):
        """Runs the command `move`, which must move the camera, and waits until the camera has stood still
        for STILL seconds."""
        with self.lock:
            before = self.positions[-1] if self.positions else None
        subprocess.run(move, check=True)
        self.wait_until_still(before)

    def wait_until_still(self, left, limit=30.0):
        """Until the camera has left the position `left` and stood still for STILL seconds."""
        deadline = time.monotonic() + limit
        while time.monotonic() < deadline:
            time.sleep(0.02)
            with self.lock:
                if not self.positions or self.positions[-1] == left:
                    continue
                first = len(self.positions) - 1
                while first > 0 and self.positions[first - 1] == self.positions[-1]:
                    first -= 1
                if time.monotonic() - self.stamps[first] >= STILL:
                    return
        raise RuntimeError("the camera did not come to rest")

    def cpu_seconds(self):
        with open(f"/proc/{self.process.pid}/stat") as stat:
            # The fields after the command name, which may hold spaces, in parentheses.
            fields = stat.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    def frames_between(self, start, end):
        with self.lock:
            inside = [t for t in self.stamps if start <= t <= end]
        return [b - a for a, b in zip(inside, inside[1:])]

    def moves_between(self, start, end):
        with self.lock:
            inside = [p for t, p in zip(self.stamps, self.positions) if start <= t <= end]
        return sum(1 for a, b in zip(inside, inside[1:]) if a != b)

    def first_frame(self, limit=60.0):
        deadline = time.monotonic() + limit
        while time.monotonic() < deadline:
            with self.lock:
                if self.stamps:
                    return self.stamps[0] - self.started
            if self.process.poll() is not None:
                break
            time.sleep(0.005)
        raise RuntimeError("the viewer drew no frame")

    def peak_memory_kib(self):
        with open(f"/proc/{self.process.pid}/status") as status:
            for line in status:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
        raise RuntimeError("no VmHWM line")

    def renderer(self):
        for line in self.log:
            if "Mesa" in line or "NVIDIA" in line or "AMD" in line:
                return line
        return "unknown renderer"


def unit_count(folder):
    with open(os.path.join(folder, "nodes.txt"), encoding="utf-8") as nodes:
        return sum(1 for line in nodes if line.strip())


def capacity_arguments(folder):
    """The table holds 1000 units unless told otherwise."""
    count = unit_count(folder)
    return ["--max-units", str(count)] if count > 1000 else []


def find_window(limit=30.0):
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        found = subprocess.run(["xdotool", "search", "--name", "Varnok"],
                               capture_output=True, text=True).stdout.split()
        if found:
            return found[0]
        time.sleep(0.05)
    raise RuntimeError("no viewer window")


def orbit_script(window, seconds):
    """One xdotool command line that holds CTRL and the right button and sweeps the pointer."""
    words = ["xdotool", "mousemove", "--window", window, str(ORBIT_LEFT), str(ORBIT_Y),
             "keydown", "ctrl", "mousedown", "3"]
    x, step, elapsed = ORBIT_LEFT, ORBIT_STEP, 0.0
    while elapsed < seconds:
        x += step
        if x <= ORBIT_LEFT or x >= ORBIT_RIGHT:
            step = -step
        words += ["mousemove", "--window", window, str(x), str(ORBIT_Y), "sleep", str(ORBIT_PAUSE)]
        elapsed += ORBIT_PAUSE
    return words + ["mouseup", "3", "keyup", "ctrl"]


def fps(frame_times):
    """Frames a second. Not one over the median frame: the frame times of a view often fall into two groups
    far apart, and the median then jumps between them with how many frames each gets."""
    if not frame_times:
        return 0.0
    return len(frame_times) / sum(frame_times)


@contextlib.contextmanager
def viewer_session(binary, close_window, folder, draw_every_frame=True, processor=None):
    """The viewer from its first frame on, with its window; closed through the window at the end."""
    subprocess.run(["xdotool", "mousemove", "1270", "790"], check=True)
    viewer = Viewer(binary, folder, draw_every_frame, processor)
    try:
        viewer.first_frame()
        window = find_window()
        yield viewer, window
        subprocess.run([close_window, window], check=True)
        viewer.process.wait(timeout=30)
    finally:
        if viewer.process.poll() is None:
            viewer.process.kill()
            viewer.process.wait()


def measure(binary, close_window, folder):
    with viewer_session(binary, close_window, folder) as (viewer, window):
        time.sleep(WARM_UP)
        # The first half second of the sweep is left out: the drag is still being taken up.
        start = time.monotonic() + 0.5
        subprocess.run(orbit_script(window, STRETCH + 0.5), check=True)
        end = time.monotonic()
        orbiting = viewer.frames_between(start, end)
        if viewer.moves_between(start, end) < min(MIN_TURNS, len(orbiting) // 2):
            raise RuntimeError("the camera hardly turned while dragging")

        viewer.move(home_script(window))
        still, inside = start_view_and_close_up(viewer, window)
        peak = viewer.peak_memory_kib()
    return {"still": fps(pooled_frames(still)), "orbit": fps(orbiting), "inside": fps(pooled_frames(inside)),
            "first": viewer.first_frame(), "peak": peak / 1024.0, "renderer": viewer.renderer(),
            "still cpu": pooled_cpu(still), "inside cpu": pooled_cpu(inside)}


def home_script(window):
    return ["xdotool", "key", "--window", window, "Home"]


def start_view_and_close_up(viewer, window):
    """The stretches of the start view and of the close-up, taken in turns from the start view. Home returns
    the camera there, so every close-up is taken from the same place; the pointer rests on the summary window
    so that no unit's card is drawn."""
    still, inside = [], []
    close_up = ["xdotool", "mousemove", "--window", window, *map(str, INSIDE_POINTER),
                "click", "--repeat", str(INSIDE_NOTCHES), "--delay", "10", "4",
                "mousemove", "--window", window, *map(str, RESTING_POINTER)]
    for _ in range(ROUNDS):
        inside.append(viewer.frames_and_cpu_after_move(close_up, ROUND_STRETCH))
        still.append(viewer.frames_and_cpu_after_move(home_script(window), ROUND_STRETCH))
    return still, inside


def measure_one_processor(binary, close_window, folder):
    """The close-up's frame time over the start view's with the viewer on one processor and the renderer on
    one thread: the work of a frame, without the second thread's timing."""
    processor = min(os.sched_getaffinity(0))
    with viewer_session(binary, close_window, folder, processor=processor) as (viewer, window):
        time.sleep(WARM_UP)
        still, inside = start_view_and_close_up(viewer, window)
    return {"one processor": fps(pooled_frames(still)) / max(fps(pooled_frames(inside)), 1e-9)}


def pooled_frames(stretches):
    return [t for frames, _ in stretches for t in frames]


def pooled_cpu(stretches):
    """Processor time a frame over all the stretches together."""
    frames = sum(len(frames) for frames, _ in stretches)
    return sum(cpu * len(frames) for frames, cpu in stretches) / max(frames, 1)


def longest_frame_after(viewer, action):
    """The longest frame, in milliseconds, from the start of the action to AFTERMATH seconds after its end."""
    start = time.monotonic()
    subprocess.run(action, check=True)
    time.sleep(AFTERMATH)
    return 1000.0 * max(viewer.frames_between(start, time.monotonic()), default=0.0)


def rectangle_script(window):
    words = ["xdotool", "mousemove", "--window", window, *map(str, RECTANGLE_FROM), "mousedown", "1"]
    for step in range(1, 5):
        x = RECTANGLE_FROM[0] + (RECTANGLE_TO[0] - RECTANGLE_FROM[0]) * step // 4
        y = RECTANGLE_FROM[1] + (RECTANGLE_TO[1] - RECTANGLE_FROM[1]) * step // 4
        words += ["mousemove", "--window", window, str(x), str(y), "sleep", "0.05"]
    return words + ["mouseup", "1"]


def hover_script(window):
    words = ["xdotool"]
    for x in range(HOVER_LEFT, HOVER_RIGHT + 1, HOVER_STEP):
        words += ["mousemove", "--window", window, str(x), str(HOVER_Y), "sleep", str(HOVER_PAUSE)]
    return words + ["mousemove", "--window", window, *map(str, RESTING_POINTER)]


def measure_at_rest(binary, close_window, folder):
    """The start view's frame rate with the kept picture, as every frame at rest has it, and the longest
    frames of a hover sweep, of the camera coming to rest and of a rectangle selection."""
    with viewer_session(binary, close_window, folder, draw_every_frame=False) as (viewer, window):
        resting = viewer.settled_frames()
        hover = longest_frame_after(viewer, hover_script(window))
        rectangle = longest_frame_after(viewer, rectangle_script(window))
        coming_to_rest = longest_frame_after(viewer, orbit_script(window, 1.0))
    return {"rest": fps(resting), "hover": hover, "coming to rest": coming_to_rest, "rectangle": rectangle}


def tilt_script(window):
    """CTRL + right-drag straight down: the camera rises above the units and looks down on them."""
    words = ["xdotool", "mousemove", "--window", window, str(TILT_X), str(TILT_TOP), "keydown", "ctrl",
             "mousedown", "3"]
    for y in range(TILT_TOP + TILT_STEP, TILT_BOTTOM + 1, TILT_STEP):
        words += ["mousemove", "--window", window, str(TILT_X), str(y), "sleep", "0.03"]
    return words + ["mouseup", "3", "keyup", "ctrl"]


def measure_close_up(binary, close_window, folder):
    """Frame rates in the close-up with the unit names and after "L" has hidden them."""
    with viewer_session(binary, close_window, folder) as (viewer, window):
        time.sleep(WARM_UP)
        subprocess.run(["xdotool", "key", "--window", window, "Escape"], check=True)
        subprocess.run(tilt_script(window), check=True)
        subprocess.run(["xdotool", "mousemove", "--window", window, str(TILT_X), str(TILT_BOTTOM - 10),
                        "click", "--repeat", str(CLOSE_UP_NOTCHES), "--delay", "10", "4",
                        "mousemove", "--window", window, *map(str, RESTING_POINTER)], check=True)
        named = viewer.settled_frames()
        subprocess.run(["xdotool", "key", "--window", window, "l"], check=True)
        unnamed = viewer.settled_frames()
    return {"named": fps(named), "unnamed": fps(unnamed)}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("varnok")
    parser.add_argument("close_window")
    parser.add_argument("empty", help="working folder with an empty organisation")
    parser.add_argument("organisations", nargs="+", help="working folders with organisations")
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    # The viewer starts inside each folder.
    args.varnok, args.close_window = os.path.abspath(args.varnok), os.path.abspath(args.close_window)

    folders = [args.empty] + args.organisations
    labels = ["empty organisation"] + [f"{unit_count(folder)} units" for folder in args.organisations]
    results = {folder: [] for folder in folders}
    for run in range(args.runs):
        for folder, label in zip(folders, labels):
            result = measure(args.varnok, args.close_window, folder)
            result.update(measure_at_rest(args.varnok, args.close_window, folder))
            result.update(measure_one_processor(args.varnok, args.close_window, folder))
            results[folder].append(result)
            print(f"run {run + 1} {label}: start view {result['still']:6.1f} fps "
                  f"({result['still cpu']:.1f} ms of processor a frame), orbiting {result['orbit']:6.1f} fps, "
                  f"close-up {result['inside']:6.1f} fps ({result['inside cpu']:.1f} ms), "
                  f"close/start on one processor {result['one processor']:.2f} x, at rest "
                  f"{result['rest']:6.1f} fps, first frame "
                  f"{result['first']:5.2f} s, peak {result['peak']:6.1f} MiB, hover {result['hover']:4.0f} ms, "
                  f"coming to rest {result['coming to rest']:4.0f} ms, rectangle {result['rectangle']:4.0f} ms",
                  file=sys.stderr)

    close_ups = []
    for run in range(args.runs):
        result = measure_close_up(args.varnok, args.close_window, args.organisations[0])
        close_ups.append(result)
        print(f"run {run + 1} close-up with names: names {result['named']:6.1f} fps, names hidden "
              f"{result['unnamed']:6.1f} fps", file=sys.stderr)

    def median(folder, key):
        return statistics.median(r[key] for r in results[folder])

    # The software renderer draws with as many threads as the processors it may run on.
    print(f"Varnok at 1080 x 603, {results[folders[1]][0]['renderer']}, "
          f"{len(os.sched_getaffinity(0))} processors; medians of {args.runs} runs")
    print(f"{'':22}{'start view':>12}{'orbiting':>12}{'close-up':>12}{'close/start':>13}{'processor':>11}"
          f"{'one processor':>15}{'at rest':>12}{'first frame':>13}{'peak memory':>14}{'hover':>9}{'coming to rest':>16}"
          f"{'rectangle':>11}")
    for folder, label in zip(folders, labels):
        still, inside = median(folder, "still"), median(folder, "inside")
        # Frame time of the close-up over that of the start view, each run on its own, then the median; and
        # the same for the processor time a frame.
        ratio = statistics.median(r["still"] / max(r["inside"], 1e-9) for r in results[folder])
        cpu_ratio = statistics.median(r["inside cpu"] / max(r["still cpu"], 1e-9) for r in results[folder])
        print(f"{label:22}{still:8.1f} fps{median(folder, 'orbit'):8.1f} fps{inside:8.1f} fps{ratio:11.2f} x"
              f"{cpu_ratio:9.2f} x{median(folder, 'one processor'):13.2f} x"
              f"{median(folder, 'rest'):8.1f} fps{median(folder, 'first'):11.2f} s{median(folder, 'peak'):10.1f} MiB"
              f"{median(folder, 'hover'):6.0f} ms{median(folder, 'coming to rest'):13.0f} ms"
              f"{median(folder, 'rectangle'):8.0f} ms")
    empty, units = folders[0], folders[1]
    still_ratio = median(empty, "still") / max(median(units, "still"), 1e-9)
    orbit_ratio = median(empty, "orbit") / max(median(units, "orbit"), 1e-9)
    print(f"frame time of {labels[1]} over the empty organisation: start view {still_ratio:.2f} x, "
          f"orbiting {orbit_ratio:.2f} x")
    named = statistics.median(r["named"] for r in close_ups)
    unnamed = statistics.median(r["unnamed"] for r in close_ups)
    print(f"close-up of {labels[1]} from above, about a hundred names: {named:.1f} fps with names, "
          f"{unnamed:.1f} fps after L; frame time ratio {unnamed / max(named, 1e-9):.2f} x")


if __name__ == "__main__":
    main()
