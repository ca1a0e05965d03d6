#!/usr/bin/env python3
"""Reference median-cut quantizer written from the algorithm's description, in plain Python integers.

Writes quantizer_<name>.ref for each test picture: the colour count, the palette (hex 0xRRGGBB) and the FNV-1a
hash of the index bytes, one text line each. The pictures are made here from formulas that the C++ test repeats; the sampler starts at 0."""
import os

M32 = 0xFFFFFFFF


class Sampler:
    def __init__(self):
        self.state = 0

    def draw(self, n):
        self.state = (self.state * 134775813 + 1) & M32
        lo, hi = self.state & 0xFFFF, self.state >> 16
        nlo, nhi = n & 0xFFFF, n >> 16
        t = ((lo >> 8) * (nlo >> 8) + nlo * hi + nhi * lo) & M32
        return ((t >> 16) + nhi * hi) & M32


def channels(c):
    return (c >> 16) & 255, (c >> 8) & 255, c & 255


def quantize(colours, sampler):
    n = len(colours)
    entries = [(i, c) for i, c in enumerate(colours)]

    def new_box(start, count):
        run = entries[start:start + count]
        sums = [sum(channels(c)[k] for _, c in run) for k in range(3)]
        return {"start": start, "count": count, "sums": sums, "means": [s // count for s in sums]}

    def spread(box):
        count, means = box["count"], box["means"]
        def exact():
            sp = [0, 0, 0]
            for _, c in entries[box["start"]:box["start"] + count]:
                ch = channels(c)
                for k in range(3):
                    sp[k] += (ch[k] - means[k]) ** 2
            box["spreads"], box["key"] = sp, sum(sp)
        if count >= 512:
            sp = [0, 0, 0]
            for _ in range(128):
                ch = channels(entries[box["start"] + sampler.draw(count)][1])
                for k in range(3):
                    sp[k] += (ch[k] - means[k]) ** 2
            box["spreads"], box["key"] = sp, (sum(sp) // 128) * count
            if box["key"] == 0:
                exact()
        else:
            exact()

    boxes = [new_box(0, n)]
    spread(boxes[0])
    heap = [None]

    def insert(box):
        heap.append(box)
        i = len(heap) - 1
        while i > 1 and heap[i // 2]["key"] < box["key"]:
            heap[i] = heap[i // 2]
            i //= 2
        heap[i] = box

    def remove_top():
        top = heap[1]
        moving = heap.pop()
        size = len(heap) - 1
        if size == 0:
            return top
        i = 1
        while True:
            child = 2 * i
            if child > size:
                break
            if child + 1 <= size and heap[child + 1]["key"] > heap[child]["key"]:
                child += 1
            if not heap[child]["key"] > moving["key"]:
                break
            heap[i] = heap[child]
            i = child
        heap[i] = moving
        return top

    if boxes[0]["key"] != 0:
        box = boxes[0]
        while True:
            sr, sg, sb = box["spreads"]
            if sr > sb:
                axis = 0 if sr > sg else 1
            else:
                axis = 1 if sg > sb else 2
            mean, total = box["means"][axis], box["sums"][axis]
            t = mean + (1 if mean * box["count"] < total else 0)
            front = box["start"]
            for i in range(box["start"], box["start"] + box["count"]):
                if channels(entries[i][1])[axis] < t:
                    entries[i], entries[front] = entries[front], entries[i]
                    front += 1
            moved = front - box["start"]
            rest = new_box(front, box["count"] - moved)
            kept = new_box(box["start"], moved)
            box.update(kept)
            boxes.append(rest)
            spread(box)
            insert(box)
            spread(rest)
            insert(rest)
            if len(boxes) == 256 or heap[1]["key"] == 0:
                break
            box = remove_top()

    palette, indices = [], [0] * n
    for i, b in enumerate(boxes):
        m = b["means"]
        palette.append(m[0] << 16 | m[1] << 8 | m[2])
        for ordinal, _ in entries[b["start"]:b["start"] + b["count"]]:
            indices[ordinal] = i
    return palette, indices


PICTURES = {
    # 20 x 20, all colours distinct: measured exactly throughout.
    "exact": (20, 20, lambda x, y: ((x * 13) % 256) << 16 | ((y * 11) % 256) << 8 | ((x * y * 7) % 256)),
    # 40 x 30 with a few large runs: the first boxes are sampled.
    "sampled": (40, 30, lambda x, y: ((x // 5) * 30) << 16 | ((y // 6) * 40) << 8 | (((x + y) % 7) * 30)),
    # Regions past 22017 and past 66051 pixels, where the sums and spreads are kept in wider words.
    "wide_key": (160, 150, lambda x, y: (x * 3 % 256) << 16 | (y * 5 % 256) << 8 | ((x ^ y) % 256)),
    "wide_spread": (270, 250, lambda x, y: (x % 256) << 16 | (y % 256) << 8 | ((x * y) % 251)),
}


def fnv1a(values):
    h = 0x811C9DC5
    for v in values:
        h = ((h ^ v) * 0x01000193) & M32
    return h

if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    for name, (w, h, fn) in PICTURES.items():
        colours = [fn(x, y) for y in range(h) for x in range(w)]
        palette, indices = quantize(colours, Sampler())
        with open(os.path.join(here, f"quantizer_{name}.ref"), "w") as f:
            f.write(f"{len(palette)}\n")
            f.write(" ".join(f"{c:06x}" for c in palette) + "\n")
            f.write(f"{fnv1a(indices):08x}\n")
