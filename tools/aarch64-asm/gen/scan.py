# SPDX-License-Identifier: Apache-2.0
"""Emits src/frame/aarch64/scan.S, the silence scans' chunk loops.

The loops take 128-byte chunks, eight q registers each. The 16-bit ones are software-pipelined
over three half-turns (see the file's header); a half-turn's instructions are written in order and
then scheduled for single issue (schedule below), each following the ones it needs by its
latency. The 32-bit ones narrow each vector a fixed number of loads after loading it and leave
the test to the saturation flag (chunks32 below).
"""

import re

from asm import TAB, begin_function, end_function, source_file

TITLE = """\
// The silence scans' chunk loops for AArch64 (see scan.h beside it).
//
// int dcr_a64_scan16(const int16_t *in, int16_t *out, uint64_t chunks)       (and _copy)
// int dcr_a64_scan32(const int32_t *in, int32_t *out, uint64_t chunks)       (and _copy)
//   Scan `chunks` 128-byte chunks (chunks > 0) and return 1 when all are silent, 0 otherwise;
//   the _copy forms also copy each chunk to `out` as they go (`out` is unused otherwise).
//
// 16-bit: any set bit is sound. A chunk is loaded as eight vectors in one half-turn of the loop,
// folded to two in the next (stored first when copying), reduced to one value while its
// registers are reloaded in the one after, and that value is moved to a general register and
// tested in the next: on an in-order core nothing waits for a result issued just before it. So a
// chunk with sound is noticed up to two chunks later; the chunks scanned (and copied) meanwhile
// are within `chunks`, and a caller that finds sound overwrites the copy anyway. Within a
// half-turn the instructions are ordered so that each follows the ones it needs by their latency.
//
// 32-bit: a sample is silent when it lies within -65536..65535, that is when halving it does not
// saturate a 16-bit result: sqshrn #1 narrows each vector so and sets the sticky FPSR.QC flag on
// any sample with sound. QC is cleared on entry (the calling convention lets a call change it;
// the other FPSR bits are kept) and read after every group of 16 chunks and at the end, so sound
// is noticed up to 15 chunks on, again within `chunks`. The loop takes two chunks a turn, each
// narrow issued three loads after the load of its vector, into a scratch register; the copies
// store each pair of vectors as loaded. An odd chunk count has its first chunk taken alone.
//
// Only v0-v7 and v16-v31 are used: the low halves of v8-v15 belong to the caller.
"""


def fold(base):
    """Fold the 16-bit chunk in v{base}..v{base+7} to two vectors, v{base} and v{base+4}."""
    v = lambda i: f"v{base + i}"
    return [f"orr     {v(0)}.16b, {v(0)}.16b, {v(1)}.16b", f"orr     {v(2)}.16b, {v(2)}.16b, {v(3)}.16b",
            f"orr     {v(4)}.16b, {v(4)}.16b, {v(5)}.16b", f"orr     {v(6)}.16b, {v(6)}.16b, {v(7)}.16b",
            f"orr     {v(0)}.16b, {v(0)}.16b, {v(2)}.16b", f"orr     {v(4)}.16b, {v(4)}.16b, {v(6)}.16b"]


def reduce(base, result):
    """Reduce a folded chunk's two vectors to one 64-bit value in {result} (v27 on the way)."""
    return [f"orr     v27.16b, v{base}.16b, v{base + 4}.16b", f"umaxp   {result}.4s, v27.4s, v27.4s"]


def _reads_writes(op):
    name = op.split()[0]
    regs = ["v%s" % r for r in re.findall(r"[vq](\d+)", op)]
    if name == "ldr":
        return [], regs[:1]
    if name == "stp":
        return regs, []
    if name == "fmov":
        return ["v" + re.findall(r"d(\d+)", op)[0]], ["x5"]
    if name == "cbnz":
        return ["x5"], []
    if name == "subs":
        return [], ["flags"]
    return regs[1:], regs[:1]


def _latency(op):
    name = op.split()[0]
    return 3 if name in ("ldr", "fmov", "subs") else 1 if name in ("stp", "cbnz") else 4


def schedule(items):
    """Single issue: each cycle takes the first instruction (in written order) that no earlier
    one it conflicts with still holds back: a read waits for its write's latency, a write for
    the reads and writes before it to have issued."""
    rw = [_reads_writes(i) for i in items]
    deps = [set() for _ in items]
    for i, (ri, wi) in enumerate(rw):
        for j in range(i):
            rj, wj = rw[j]
            if set(ri) & set(wj) or set(wi) & set(rj) or set(wi) & set(wj):
                deps[i].add(j)
    done = {}
    out = []
    cycle = 0
    left = list(range(len(items)))
    while left:
        pick = None
        for i in left:
            if all(j in done for j in deps[i]) and all(
                    done[j] + (_latency(items[j]) if set(rw[i][0]) & set(rw[j][1]) else 0) <= cycle
                    for j in deps[i]):
                pick = i
                break
        if pick is None:
            cycle += 1
            continue
        done[pick] = cycle
        out.append(items[pick])
        left.remove(pick)
        cycle += 1
    return out


def half_turn(copy, load, folded, result, previous):
    """Load a chunk into v{load}.., copy and fold the one in v{folded}.., reduce the one loaded a
    half-turn before that (v{load}.., folded in the last half-turn) into {result}, and test the
    reduction {previous} of the chunk before it."""
    loads = [f"ldr     q{load + i}, [x0, #{16 * i}]" for i in (1, 2, 3, 5, 6, 7, 0, 4)]
    stores = [f"stp     q{folded + 2 * i}, q{folded + 2 * i + 1}, [x1, #{32 * i}]" for i in range(4)] if copy else []
    items = ([f"fmov    x5, {previous.replace('v', 'd')}"] + reduce(load, result) + stores
             + fold(folded) + loads + ["subs    x2, x2, #1", "cbnz    x5, 8f"])
    o = [f"{TAB}{s}" for s in schedule(items)]
    o.append(f"{TAB}add     x0, x0, #128")
    if copy:
        o.append(f"{TAB}add     x1, x1, #128")
    return o


def scan16(name, copy):
    o = begin_function(name)
    e = o.append
    e(f"{TAB}movi    v16.4s, #0              // no fold before the first chunk's")
    e(f"{TAB}movi    v20.4s, #0")
    e(f"{TAB}movi    v29.4s, #0")
    e(f"{TAB}movi    v30.4s, #0")
    for i in range(8):
        e(f"{TAB}ldr     q{i}, [x0, #{16 * i}]")
    e(f"{TAB}add     x0, x0, #128")
    e(f"{TAB}subs    x2, x2, #1")
    e(f"{TAB}b.eq    2f")
    e("1:")
    o += half_turn(copy, 16, 0, "v29", "v30")    # load B, fold A, reduce the B before
    e(f"{TAB}b.eq    3f")
    o += half_turn(copy, 0, 16, "v30", "v29")    # load A, fold B, reduce the A before
    e(f"{TAB}b.ne    1b")
    for label, base, other in (("2", 0, 16), ("3", 16, 0)):
        # the last chunk, in v{base}..: copy and fold it, then test every fold left
        e(f"{label}:")
        if copy:
            for i in range(4):
                e(f"{TAB}stp     q{base + 2 * i}, q{base + 2 * i + 1}, [x1, #{32 * i}]")
        o += [TAB + op for op in fold(base)]
        e(f"{TAB}orr     v{base}.16b, v{base}.16b, v{base + 4}.16b")
        e(f"{TAB}orr     v{other}.16b, v{other}.16b, v{other + 4}.16b")
        e(f"{TAB}orr     v{base}.16b, v{base}.16b, v{other}.16b")
        e(f"{TAB}orr     v28.16b, v29.16b, v30.16b")
        e(f"{TAB}orr     v28.16b, v28.16b, v{base}.16b")
        e(f"{TAB}umaxp   v28.4s, v28.4s, v28.4s")
        e(f"{TAB}fmov    x5, d28")
        e(f"{TAB}cbnz    x5, 8f")
        e(f"{TAB}mov     w0, #1")
        e(f"{TAB}ret")
    e(f"8:      mov     w0, #0")
    e(f"{TAB}ret")
    e(end_function(name))
    return o


QC = 27               # FPSR.QC, the sticky saturation flag
GROUP = 8             # turns of two chunks between looks at QC
LAG = 3               # loads between a vector's load and its narrow
STORE_LAG = 6         # (copying) loads between the second of a pair's loads and its store


def chunks32(copy, n):
    """n chunks, 8n vectors in v0-v7 and v16..: each loaded, narrowed LAG loads later into v30
    (setting QC on sound) and, copying, stored by pairs STORE_LAG loads after the pair's second."""
    reg = lambda k: k if k < 8 else k + 8
    count = 8 * n
    o = []
    for step in range(count + max(LAG, STORE_LAG + 1)):
        if step < count:
            o.append(f"ldr     q{reg(step)}, [x0, #{16 * step}]")
        k = step - STORE_LAG - 1
        if copy and 0 <= k < count and k % 2 == 0:
            o.append(f"stp     q{reg(k)}, q{reg(k + 1)}, [x1, #{16 * k}]")
        k = step - LAG
        if 0 <= k < count:
            o.append(f"sqshrn  v30.4h, v{reg(k)}.4s, #1")
    o.append(f"add     x0, x0, #{128 * n}")
    if copy:
        o.append(f"add     x1, x1, #{128 * n}")
    return [TAB + i for i in o]


def scan32(name, copy):
    o = begin_function(name)
    e = o.append
    e(f"{TAB}mrs     x6, fpsr")
    e(f"{TAB}bic     x6, x6, #{1 << QC:#x}")
    e(f"{TAB}msr     fpsr, x6                // QC cleared")
    e(f"{TAB}tbz     x2, #0, 1f")
    o += chunks32(copy, 1)                                  # an odd count's first chunk alone
    e("1:")
    e(f"{TAB}lsr     x2, x2, #1              // turns")
    e(f"{TAB}cbz     x2, 6f")
    e(f"2:      mov     x3, #{GROUP}")
    e(f"{TAB}cmp     x2, x3")
    e(f"{TAB}csel    x3, x2, x3, lo          // this group's turns")
    e(f"{TAB}sub     x2, x2, x3")
    e("3:")
    o += chunks32(copy, 2)
    e(f"{TAB}subs    x3, x3, #1")
    e(f"{TAB}b.ne    3b")
    e(f"6:      mrs     x5, fpsr")
    e(f"{TAB}tbnz    x5, #{QC}, 8f")
    e(f"{TAB}cbnz    x2, 2b")
    e(f"{TAB}mov     w0, #1")
    e(f"{TAB}ret")
    e(f"8:      mov     w0, #0")
    e(f"{TAB}ret")
    e(end_function(name))
    return o


def generate():
    return source_file(TITLE, [scan16("dcr_a64_scan16", False), scan16("dcr_a64_scan16_copy", True),
                               scan32("dcr_a64_scan32", False), scan32("dcr_a64_scan32_copy", True)])
