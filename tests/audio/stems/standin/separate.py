#!/usr/bin/env python3
"""Stands in for the stem worker in tests: speaks its contract exactly, without a model.

Reads the 16-bit stereo input, writes "stems.f32" (every part a quarter of the input) and
"audio.json", prints progress lines on both streams. STANDIN_FAIL makes it fail with that
text on standard error; STANDIN_GATE makes it wait until that file exists (to pause or
cancel it meanwhile)."""
import argparse, hashlib, json, os, struct, sys, time

p = argparse.ArgumentParser()
for name in ("input", "output", "frames", "rate", "quality", "threads", "cache"):
    p.add_argument("--" + name, required=True)
a = p.parse_args()

def progress(stage, value, stream=sys.stdout):
    print(json.dumps({"stage": stage, "progress": value}), file=stream, flush=True)

progress("model", 0.05)
print("not a progress line", flush=True)
gate = os.environ.get("STANDIN_GATE")
if gate:
    while not os.path.exists(gate):
        time.sleep(0.01)
if os.environ.get("STANDIN_FAIL"):
    print("Traceback (most recent call last):\n" + os.environ["STANDIN_FAIL"], file=sys.stderr, flush=True)
    sys.exit(3)
progress("separate", 0.5, sys.stderr)
progress("separate", 0.4)
frames = int(a.frames)
raw = open(a.input, "rb").read()
assert len(raw) == frames * 4, "input length"
samples = struct.unpack("<%dh" % (frames * 2), raw)
out = bytearray()
for f in range(frames):
    left, right = samples[2 * f] / 32768 / 4, samples[2 * f + 1] / 32768 / 4
    out += struct.pack("<8f", left, right, left, right, left, right, left, right)
progress("write", 0.9)
with open(os.path.join(a.output, "stems.f32"), "wb") as f32:
    f32.write(out)
meta = {"version": 1, "quality": a.quality, "sampleRate": float(a.rate), "frames": frames,
        "order": ["vocals", "drums", "bass", "other"], "sha256": hashlib.sha256(out).hexdigest(),
        "model": "stand-in", "device": "threads=%s omp=%s cache=%s" % (a.threads, os.environ.get("OMP_NUM_THREADS"), a.cache)}
with open(os.path.join(a.output, "audio.json"), "w") as j:
    json.dump(meta, j)
sys.exit(0)
