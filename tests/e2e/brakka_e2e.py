"""Drives the built game the way a player does, for the end-to-end tests.

Each session copies the run folder (program, back ends, settings and demo
content) into a fresh temporary folder, starts its own X server (Xvfb, no
window manager), starts the game there, sends real key and mouse events with
xdotool and reads the screen back with xwd. Screens are recognised by
comparing regions with the content's own pictures, by the colours of the
game's texts, and by reading texts glyph by glyph against the font the game
resolves.

Only the Python standard library is used; images are raw RGB bytes.
"""

import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

SCREEN_W = 1024
SCREEN_H = 768

# The testers' combination: H, J, K and L held together (DirectInput codes
# 0x23 to 0x26) completes the level at once.
COMBO_KEYS = ("h", "j", "k", "l")

_T0 = time.monotonic()


def log(*parts):
    print("[%7.2f]" % (time.monotonic() - _T0), *parts, flush=True)


class TestFailure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise TestFailure(message)
    log("ok:", message)


def find_tool(*names):
    for name in names:
        path = shutil.which(name)
        if path:
            return path
    raise TestFailure("none of these tools is installed: " + ", ".join(names))


def convert_tool():
    # A machine may carry a stand-in under the short name: prefer the real
    # ImageMagick 6 binary by its full name.
    return find_tool("convert-im6.q16", "/usr/bin/convert", "convert")


# --------------------------------------------------------------------------
# Images


class Image:
    """A raw 8-bit RGB image; boxes are (x, y, width, height)."""

    def __init__(self, width, height, data, path=None):
        self.width = width
        self.height = height
        self.data = data
        self.path = path

    @staticmethod
    def load(path, size=None):
        """Reads an image file through ImageMagick, resized exactly to size
        = (w, h) when given."""
        cmd = [convert_tool(), path]
        if size:
            cmd += ["-resize", "%dx%d!" % size]
        fmt = subprocess.run(cmd + ["-format", "%w %h", "info:"], check=True,
                             stdout=subprocess.PIPE).stdout.split()
        w, h = int(fmt[0]), int(fmt[1])
        data = subprocess.run(cmd + ["-depth", "8", "rgb:-"], check=True,
                              stdout=subprocess.PIPE).stdout
        if len(data) != w * h * 3:
            raise TestFailure("unexpected image size reading %s" % path)
        return Image(w, h, data, path)

    def save_png(self, path):
        subprocess.run([convert_tool(), "-size", "%dx%d" % (self.width, self.height), "-depth", "8",
                        "rgb:-", "png:" + path], input=self.data, check=True)
        self.path = path

    def rows(self, box):
        x, y, w, h = box
        for yy in range(y, y + h):
            i = (yy * self.width + x) * 3
            yield self.data[i:i + w * 3]

    def crop(self, box):
        return Image(box[2], box[3], b"".join(self.rows(box)))

    def samples(self, box, step=1):
        """For every step-th row of box: the R, G and B bytes of every
        step-th pixel."""
        x, y, w, h = box
        for yy in range(y, y + h, step):
            i = (yy * self.width + x) * 3
            row = self.data[i:i + w * 3]
            yield row[0::3 * step], row[1::3 * step], row[2::3 * step]

    @staticmethod
    def _step(box):
        # About 60000 sampled pixels per box keeps the pure Python quick.
        return max(1, int((box[2] * box[3] / 60000) ** 0.5))

    def mean(self, box=None):
        """Mean brightness 0..255 of all channels in box."""
        box = box or (0, 0, self.width, self.height)
        total = n = 0
        for chans in self.samples(box, self._step(box)):
            for c in chans:
                total += sum(c)
                n += len(c)
        return total / n

    def count_color(self, rgb, box=None, tol=40):
        """Pixels in box whose channels all lie within tol of rgb."""
        box = box or (0, 0, self.width, self.height)
        r0, g0, b0 = rgb
        n = 0
        for row in self.rows(box):
            for i in range(0, len(row), 3):
                if (abs(row[i] - r0) <= tol and abs(row[i + 1] - g0) <= tol
                        and abs(row[i + 2] - b0) <= tol):
                    n += 1
        return n

    def count_bright(self, box=None, level=60):
        """Pixels in box with some channel above level."""
        box = box or (0, 0, self.width, self.height)
        n = 0
        for row in self.rows(box):
            n += sum(1 for i in range(0, len(row), 3)
                     if row[i] > level or row[i + 1] > level or row[i + 2] > level)
        return n

    def rmse(self, other, box=None, other_box=None):
        """Root mean square difference (0..1) between box of this image and
        other_box (the same size) of the other."""
        box = box or (0, 0, self.width, self.height)
        if other_box is None:
            whole = (other.width, other.height) == tuple(box[2:])
            other_box = (0, 0, box[2], box[3]) if whole else box
        if tuple(box[2:]) != tuple(other_box[2:]):
            raise ValueError("boxes differ in size")
        step = self._step(box)
        total = n = 0
        for ca, cb in zip(self.samples(box, step), other.samples(other_box, step)):
            for a, b in zip(ca, cb):
                total += sum((p - q) * (p - q) for p, q in zip(a, b))
                n += len(a)
        return (total / n) ** 0.5 / 255.0

    def changed_fraction(self, other, box=None, fuzz=16):
        """Fraction of pixels in box whose largest channel difference from
        the other image is above fuzz."""
        box = box or (0, 0, self.width, self.height)
        step = self._step(box)
        changed = n = 0
        for (ra, ga, ba), (rb, gb, bb) in zip(self.samples(box, step), other.samples(box, step)):
            changed += sum(1 for r1, g1, b1, r2, g2, b2 in zip(ra, ga, ba, rb, gb, bb)
                           if abs(r1 - r2) > fuzz or abs(g1 - g2) > fuzz or abs(b1 - b2) > fuzz)
            n += len(ra)
        return changed / n

    def gray(self, box, keep=None, tol=60):
        """Rows of brightness values in box; with keep = (r, g, b) only the
        pixels near that colour count, every other pixel is 0."""
        out = []
        for row in self.rows(box):
            if keep is None:
                out.append([max(row[i], row[i + 1], row[i + 2]) for i in range(0, len(row), 3)])
            else:
                r0, g0, b0 = keep
                out.append([max(row[i], row[i + 1], row[i + 2])
                            if abs(row[i] - r0) <= tol and abs(row[i + 1] - g0) <= tol
                            and abs(row[i + 2] - b0) <= tol else 0
                            for i in range(0, len(row), 3)])
        return out


def parse_xwd(data):
    """Decodes a ZPixmap XWD dump of a 24/32-bit TrueColor screen."""
    fields = struct.unpack(">25I", data[:100])
    header_size, _, pixmap_format, depth, width, height = fields[:6]
    byte_order, bpp, bytes_per_line = fields[7], fields[11], fields[12]
    red_mask, green_mask, blue_mask = fields[14:17]
    ncolors = fields[19]
    if pixmap_format != 2 or bpp != 32:
        raise TestFailure("unexpected screen dump format (format %d, %d bits)" % (pixmap_format, bpp))
    start = header_size + ncolors * 12
    pixels = data[start:start + bytes_per_line * height]
    if bytes_per_line != width * 4:
        pixels = b"".join(pixels[y * bytes_per_line:y * bytes_per_line + width * 4] for y in range(height))
    # Byte positions of the channels in a little-endian 32-bit pixel.
    def pos(mask):
        shift = (mask & -mask).bit_length() - 1
        return shift // 8 if byte_order == 0 else 3 - shift // 8
    out = bytearray(width * height * 3)
    out[0::3] = pixels[pos(red_mask)::4]
    out[1::3] = pixels[pos(green_mask)::4]
    out[2::3] = pixels[pos(blue_mask)::4]
    return Image(width, height, bytes(out))


# --------------------------------------------------------------------------
# Reading the game's texts


def game_font_file():
    """The font file fontconfig gives for the game's face ("Verdana", bold),
    as the game's font layer resolves it; DejaVu Sans Bold where fc-match
    is not installed."""
    fallback = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
    if shutil.which("fc-match"):
        out = subprocess.run(["fc-match", "Verdana:bold", "--format=%{file}"],
                             stdout=subprocess.PIPE, text=True).stdout.strip()
        if out and os.path.isfile(out):
            return out
    if os.path.isfile(fallback):
        return fallback
    raise TestFailure("no font for Verdana bold: install fonts-dejavu-core")


def render_text(text, font, pointsize=21):
    """White text on black, rendered by ImageMagick with that font."""
    cmd = [convert_tool(), "-density", "72", "-background", "black", "-fill", "white", "-font", font,
           "-pointsize", str(pointsize), "label:" + text]
    fmt = subprocess.run(cmd + ["-format", "%w %h", "info:"], check=True,
                         stdout=subprocess.PIPE).stdout.split()
    data = subprocess.run(cmd + ["-depth", "8", "rgb:-"], check=True, stdout=subprocess.PIPE).stdout
    return Image(int(fmt[0]), int(fmt[1]), data)


def _segments(g, level):
    """Column runs of ink in a grey bitmap, each with its ink rows:
    (x0, x1, y0, y1)."""
    h, w = len(g), len(g[0])
    cols = [any(g[y][x] > level for y in range(h)) for x in range(w)]
    segs = []
    x = 0
    while x < w:
        if cols[x]:
            s = x
            while x < w and cols[x]:
                x += 1
            rows = [y for y in range(h) if any(g[y][xx] > level for xx in range(s, x))]
            segs.append((s, x, rows[0], rows[-1] + 1))
        else:
            x += 1
    return segs


def _normalised(g, seg, gw, gh):
    """The segment's ink box resampled to a gw x gh grid of 0..1 values."""
    s, e, t, b = seg
    out = []
    for j in range(gh):
        y0, y1 = t + (b - t) * j / gh, t + (b - t) * (j + 1) / gh
        for i in range(gw):
            x0, x1 = s + (e - s) * i / gw, s + (e - s) * (i + 1) / gw
            tot = n = 0
            for yy in range(int(y0), max(int(y0) + 1, int(y1 + 0.999))):
                for xx in range(int(x0), max(int(x0) + 1, int(x1 + 0.999))):
                    tot += g[yy][xx]
                    n += 1
            out.append(tot / n / 255.0)
    return out


def _distance(a, b):
    return sum((p - q) * (p - q) for p, q in zip(a, b)) / len(a)


class GlyphReader:
    """Reads a line of text in the game's font glyph by glyph: every run of
    ink columns is matched against the same characters rendered from the
    font file, by shape (resampled to a grid), aspect and height."""

    def __init__(self, chars, font=None, pointsize=21):
        self.font = font or game_font_file()
        ref = render_text(" ".join(chars), self.font, pointsize)
        g = ref.gray((0, 0, ref.width, ref.height))
        segs = _segments(g, 60)
        if len(segs) != len(chars):
            raise TestFailure("the font's reference glyphs did not separate")
        cap = max(s[3] - s[2] for s in segs)
        self.templates = [(c, _normalised(g, s, 10, 14), (s[1] - s[0]) / (s[3] - s[2]),
                           (s[3] - s[2]) / cap) for c, s in zip(chars, segs)]

    def read(self, img, box, colour=None, tol=60, space=5):
        g = img.gray(box, keep=colour, tol=tol)
        segs = _segments(g, 60)
        if not segs:
            return ""
        cap = max(s[3] - s[2] for s in segs)
        text = ""
        prev = None
        for s in segs:
            if prev is not None and s[0] - prev > space:
                text += " "
            prev = s[1]
            v = _normalised(g, s, 10, 14)
            aspect = (s[1] - s[0]) / (s[3] - s[2])
            height = (s[3] - s[2]) / cap
            best = min((_distance(v, t) + 0.5 * (aspect - ta) ** 2 + 0.5 * (height - th) ** 2, c)
                       for c, t, ta, th in self.templates)
            text += best[1]
        return text


def match_word(img, box, candidates, colour=None, font=None, pointsize=21):
    """Which candidate word the ink in box shows: the whole ink box is
    compared with each candidate rendered from the font. Returns the best
    candidate and every score (lower is closer)."""
    font = font or game_font_file()
    g = img.gray(box, keep=colour)
    segs = _segments(g, 60)
    if not segs:
        return None, {}
    ink = (segs[0][0], segs[-1][1], min(s[2] for s in segs), max(s[3] for s in segs))
    v = _normalised(g, ink, 48, 12)
    aspect = (ink[1] - ink[0]) / (ink[3] - ink[2])
    scores = {}
    for word in candidates:
        ref = render_text(word, font, pointsize)
        rg = ref.gray((0, 0, ref.width, ref.height))
        rs = _segments(rg, 60)
        rink = (rs[0][0], rs[-1][1], min(s[2] for s in rs), max(s[3] for s in rs))
        raspect = (rink[1] - rink[0]) / (rink[3] - rink[2])
        scores[word] = _distance(v, _normalised(rg, rink, 48, 12)) + 0.05 * (aspect - raspect) ** 2
    return min(scores, key=scores.get), scores


# --------------------------------------------------------------------------
# The save file: one 44-byte record.

SAVE_SIGNATURE = b"BKSNOW0.8\0"


def read_save(path):
    with open(path, "rb") as f:
        data = f.read()
    if len(data) != 44:
        raise TestFailure("BKVD.sav holds %d bytes, not 44" % len(data))
    return {"signature": data[:10], "spare": data[10:12],
            "best": struct.unpack_from("<4f", data, 12),
            "medal": struct.unpack_from("<4I", data, 28), "raw": data}


MEDAL_WORDS = {1: "Barely!", 2: "Platinum!", 3: "Gold!", 4: "Silver!", 5: "Bronze!"}
# The colour each medal's name is written in on the results screen.
MEDAL_COLOURS = {1: (0xFF, 0x00, 0x00), 2: (0xFF, 0xFF, 0xFF), 3: (0xF0, 0xFF, 0x00),
                 4: (0xAF, 0xAF, 0xAF), 5: (0xF0, 0x7F, 0x00)}


def read_world_times(path):
    """The World section's time keys of a level parameter file (minutes)."""
    times = {}
    section = None
    with open(path) as f:
        for line in f:
            line = line.split(";")[0].strip()
            if line.startswith("["):
                section = line.strip("[]").strip().lower()
            elif "=" in line and section == "world":
                key, value = (s.strip() for s in line.split("=", 1))
                if key.lower().startswith("time"):
                    times[key.lower()] = float(value)
    return times


def medal_for(t, times):
    """The medal rule for a completion time t (seconds), with the level's
    thresholds (minutes in the file; the game's own defaults otherwise)."""
    if times.get("timelimit", 15.0) * 60 - t <= times.get("timebarely", 0.25) * 60:
        return 1
    for rank, key, default in ((2, "timeplatinum", 2.0), (3, "timegold", 3.0), (4, "timesilver", 4.0)):
        if t <= times.get(key, default) * 60:
            return rank
    return 5


def set_world_key(path, key, value):
    """Rewrites one key of a level parameter file's World section."""
    with open(path) as f:
        lines = f.readlines()
    section = None
    done = False
    for i, line in enumerate(lines):
        bare = line.split(";")[0].strip()
        if bare.startswith("["):
            section = bare.strip("[]").strip().lower()
        elif section == "world" and "=" in bare and bare.split("=")[0].strip().lower() == key.lower():
            lines[i] = "%s = %s\n" % (key, value)
            done = True
    if not done:
        raise TestFailure("%s has no World key %s" % (path, key))
    with open(path, "w") as f:
        f.writelines(lines)


# --------------------------------------------------------------------------
# Sound


class Recording:
    """16-bit PCM from a wave file, mixed down to mono. The game ends without
    closing its sound device, so the wave writer may leave the sizes in the
    header unset: the data chunk is taken to run to the end of the file."""

    def __init__(self, path):
        with open(path, "rb") as f:
            data = f.read()
        if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
            raise TestFailure("%s is not a wave file" % path)
        pos = 12
        fmt = None
        pcm = None
        while pos + 8 <= len(data):
            cid, size = data[pos:pos + 4], struct.unpack_from("<I", data, pos + 4)[0]
            body = pos + 8
            if cid == b"fmt ":
                fmt = struct.unpack_from("<HHIIHH", data, body)
            elif cid == b"data":
                self.data_offset = body
                end = body + size if 0 < size <= len(data) - body else len(data)
                pcm = data[body:end]
                break
            pos = body + size + (size & 1)
        if fmt is None or pcm is None:
            raise TestFailure("%s has no format or data chunk" % path)
        tag, channels, rate, _, align, bits = fmt
        if bits != 16:
            raise TestFailure("%s: expected 16-bit samples, found %d bits" % (path, bits))
        pcm = pcm[:len(pcm) - len(pcm) % align]
        samples = struct.unpack("<%dh" % (len(pcm) // 2), pcm)
        if channels > 1:
            samples = [sum(samples[i:i + channels]) / channels
                       for i in range(0, len(samples), channels)]
        self.rate = rate
        self.channels = channels
        self.samples = samples
        self.duration = len(samples) / rate

    def time_at(self, file_size):
        """The recording time when the file had grown to file_size bytes."""
        return max(0, file_size - self.data_offset) / (self.rate * self.channels * 2)

    def rms(self, start, end):
        """RMS (0..1) over [start, end) seconds."""
        a = max(0, int(start * self.rate))
        b = min(len(self.samples), int(end * self.rate))
        if b <= a:
            return 0.0
        seg = self.samples[a:b]
        return (sum(s * s for s in seg) / len(seg)) ** 0.5 / 32768.0

    def envelope(self, frame=0.01):
        """RMS (0..1) of each frame of that many seconds."""
        n = max(1, int(self.rate * frame))
        s = self.samples
        return [(sum(v * v for v in s[i:i + n]) / n) ** 0.5 / 32768.0
                for i in range(0, len(s) - n + 1, n)]


def decode_sound(src, dst, rate):
    """Decodes a sound file (WAV or MP3) with sox into 16-bit mono PCM."""
    subprocess.run([find_tool("sox"), src, "-r", str(rate), "-c", "1", "-b", "16", "-e", "signed",
                    dst], check=True, stderr=subprocess.PIPE)
    return Recording(dst)


def correlate(env, template, lo, hi, floor=0.0):
    """Best normalised correlation of template against env over the offsets
    lo..hi (frames): (score, offset). Stretches whose mean stays below floor
    are skipped: near-silence correlates with anything once normalised."""
    m = len(template)
    tm = sum(template) / m
    t = [v - tm for v in template]
    tn = sum(v * v for v in t) ** 0.5
    best = (-1.0, lo)
    for off in range(max(0, lo), min(hi, len(env) - m) + 1):
        seg = env[off:off + m]
        sm = sum(seg) / m
        if sm < floor:
            continue
        num = den = 0.0
        for a, b in zip(seg, t):
            d = a - sm
            num += d * b
            den += d * d
        if den > 0 and tn > 0:
            score = num / (den ** 0.5 * tn)
            if score > best[0]:
                best = (score, off)
    return best


# --------------------------------------------------------------------------
# A game session


class Session:
    """One run of the game on its own X server, in a fresh copy of the run
    folder."""

    def __init__(self, name, artifacts, run_dir=None):
        self.name = name
        self.run_src = run_dir or os.environ.get("BRAKKA_RUN_DIR")
        if not self.run_src or not os.path.isfile(os.path.join(self.run_src, "BrakkaVendrisk")):
            raise TestFailure("BRAKKA_RUN_DIR does not hold the built BrakkaVendrisk")
        self.tmp = tempfile.mkdtemp(prefix="brakka-e2e-%s-" % name)
        self.run = os.path.join(self.tmp, "run")
        # The save file and the back end's log are the game's own output:
        # each session starts without them.
        shutil.copytree(self.run_src, self.run,
                        ignore=shutil.ignore_patterns("BKVD.sav", "log_QuorvelRender.txt"))
        self.artifacts = artifacts
        self.wave_file = None
        self.xvfb = None
        self.game = None
        self.display = None
        self.window = None
        self.stderr_path = os.path.join(self.tmp, "stderr.txt")
        self.stdout_path = os.path.join(self.tmp, "stdout.txt")
        self.shot_count = 0
        self.started_at = None

    # -- X server ---------------------------------------------------------

    def start_x(self):
        r, w = os.pipe()
        # With -displayfd the server picks a free display number itself and
        # writes it once it accepts connections, so tests running side by
        # side never race for a number.
        self.xvfb = subprocess.Popen(
            [find_tool("Xvfb"), "-displayfd", str(w), "-screen", "0", "%dx%dx24" % (SCREEN_W, SCREEN_H),
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        number = b""
        deadline = time.monotonic() + 30
        while not number.endswith(b"\n"):
            if time.monotonic() > deadline:
                raise TestFailure("Xvfb did not start")
            chunk = os.read(r, 16)
            if not chunk:
                raise TestFailure("Xvfb ended at start")
            number += chunk
        os.close(r)
        self.display = ":" + number.decode().strip()
        log("X server on display", self.display)

    def env(self):
        env = dict(os.environ)
        env["DISPLAY"] = self.display
        # A real window here, not SDL's offscreen driver that the unit tests use.
        env.pop("SDL_VIDEODRIVER", None)
        env.pop("ALSOFT_DRIVERS", None)
        env.pop("ALSOFT_CONF", None)
        env["BRAKKA_MESSAGEBOX"] = "stderr"
        if self.wave_file:
            conf = os.path.join(self.tmp, "alsoft.conf")
            with open(conf, "w") as f:
                f.write("[general]\ndrivers=wave\nchannels=stereo\nsample-type=int16\n"
                        "frequency=22050\n\n[wave]\nfile=%s\n" % self.wave_file)
            env["ALSOFT_CONF"] = conf
        else:
            env["ALSOFT_DRIVERS"] = "null"
        return env

    def x(self, *args, check=True):
        """Runs xdotool on this session's display."""
        proc = subprocess.run([find_tool("xdotool")] + [str(a) for a in args], env=self.env(),
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        if check and proc.returncode != 0:
            raise TestFailure("xdotool %s failed: %s" % (" ".join(map(str, args)), proc.stderr))
        return proc.stdout

    # -- the game ---------------------------------------------------------

    def start(self, timeout=60, wave_file=None):
        self.wave_file = wave_file
        self.start_x()
        # The pointer waits over the top of the picture, away from every button.
        self.x("mousemove", 512, 100)
        self.started_at = time.monotonic()
        self.game = subprocess.Popen(
            [os.path.join(self.run, "BrakkaVendrisk")], cwd=self.run, env=self.env(),
            stdout=open(self.stdout_path, "w"), stderr=open(self.stderr_path, "w"),
            stdin=subprocess.DEVNULL)
        deadline = time.monotonic() + timeout
        while True:
            if self.game.poll() is not None:
                raise TestFailure("the game ended at start with status %s:\n%s"
                                  % (self.game.returncode, self.stderr()))
            out = self.x("search", "--name", "Brakka", check=False).split()
            if out:
                self.window = out[0]
                break
            if time.monotonic() > deadline:
                raise TestFailure("no game window appeared within %d s" % timeout)
            time.sleep(0.2)
        log("game window", self.window, "after %.2f s" % (time.monotonic() - self.started_at))
        # No window manager runs here, so nothing gives the window the focus:
        # do it the way a desktop would. The game's input devices need it.
        self.x("windowfocus", "--sync", self.window)

    def stderr(self):
        try:
            with open(self.stderr_path, errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    def running(self):
        return self.game is not None and self.game.poll() is None

    def wait_exit(self, timeout=30):
        try:
            return self.game.wait(timeout)
        except subprocess.TimeoutExpired:
            raise TestFailure("the game did not end within %d s" % timeout)

    def content(self, relative):
        return os.path.join(self.run, relative)

    # -- input --------------------------------------------------------------

    def key_down(self, *keys):
        self.x("keydown", *keys)

    def key_up(self, *keys):
        self.x("keyup", *keys)

    def hold_keys(self, keys, seconds):
        """Holds the keys together for a while, then lets them go."""
        self.x("keydown", *keys)
        time.sleep(seconds)
        self.x("keyup", *keys)

    def tap(self, key, seconds=0.4):
        """Holds a key long enough for several logic ticks to see it."""
        self.hold_keys([key], seconds)

    def move(self, x, y):
        self.x("mousemove", x, y)

    def button_down(self):
        self.x("mousedown", 1)

    def button_up(self):
        self.x("mouseup", 1)

    def click(self, x, y, seconds=0.4):
        """Moves there and holds the left button long enough for several
        logic ticks: the screens act while the button is held."""
        self.move(x, y)
        time.sleep(0.2)
        self.button_down()
        time.sleep(seconds)
        self.button_up()

    # -- screen -------------------------------------------------------------

    def grab(self):
        """The whole screen, read with xwd."""
        proc = subprocess.run([find_tool("xwd"), "-root", "-silent", "-display", self.display],
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        if proc.returncode != 0:
            raise TestFailure("xwd failed: " + proc.stderr.decode(errors="replace"))
        return parse_xwd(proc.stdout)

    def save(self, img, label):
        """Keeps a screenshot as a PNG among the test's artifacts."""
        self.shot_count += 1
        path = os.path.join(self.artifacts, "%02d-%s.png" % (self.shot_count, label))
        img.save_png(path)
        return path

    def shot(self, label):
        img = self.grab()
        self.save(img, label)
        return img

    def wait_for(self, what, predicate, timeout=40, interval=0.2, label=None):
        """Reads the screen until predicate(image) holds; keeps and returns
        that screenshot. A game that ends meanwhile fails the wait."""
        deadline = time.monotonic() + timeout
        img = None
        while time.monotonic() < deadline:
            if not self.running():
                raise TestFailure("the game ended (status %s) while waiting for %s"
                                  % (self.game.returncode, what))
            img = self.grab()
            if predicate(img):
                self.save(img, label or what.replace(" ", "-"))
                log("seen:", what, "->", os.path.basename(img.path))
                return img
            time.sleep(interval)
        if img is not None:
            self.save(img, "timeout-" + (label or what.replace(" ", "-")))
        raise TestFailure("%s did not show within %d s (last screen: %s)"
                          % (what, timeout, img.path if img else "none"))

    # -- end ------------------------------------------------------------------

    def close(self, keep):
        for proc in (self.game, self.xvfb):
            if proc is not None and proc.poll() is None:
                proc.terminate()
                try:
                    proc.wait(10)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait()
        if keep:
            log("run folder kept for inspection:", self.tmp)
        else:
            shutil.rmtree(self.tmp, ignore_errors=True)


def signal_name(status):
    """The signal that ended a process, or None for a normal exit."""
    if status is not None and status < 0:
        try:
            return signal.Signals(-status).name
        except ValueError:
            return "signal %d" % -status
    return None


def main(name, test):
    """Runs test(new_session) and exits non-zero when it fails. Screenshots
    go to $BRAKKA_E2E_ARTIFACTS/<name> (or the session's temporary folder)."""
    sessions = []
    root = os.environ.get("BRAKKA_E2E_ARTIFACTS") or tempfile.mkdtemp(prefix="brakka-e2e-shots-")

    def new_session(suffix=""):
        art = os.path.join(root, name + suffix)
        shutil.rmtree(art, ignore_errors=True)
        os.makedirs(art)
        s = Session(name + suffix, art)
        sessions.append(s)
        return s

    failed = True
    try:
        test(new_session)
        failed = False
    except TestFailure as e:
        log("FAILED:", e)
    finally:
        for s in sessions:
            if failed:
                sys.stderr.write("---- standard error of the game (%s) ----\n%s\n" % (s.name, s.stderr()))
            s.close(keep=failed or os.environ.get("BRAKKA_E2E_KEEP") == "1")
    log("screenshots in", root)
    if failed:
        sys.exit(1)
    log("passed")
