# SPDX-License-Identifier: Apache-2.0
"""Emits src/filters/aarch64/first_order.S, the first-order filters' block loops.

Per sample n the loops form T = 16384 + b0*x[n] + b1*x[n-1] + a1*y[n-1], wrapping at 2^32 for
16-bit samples (madd on w registers) and at 2^64 for 32-bit ones (smaddl into x registers), and
store y[n] = sat(T >> 15): exact for any coefficients, since the wrapped sum is right whenever the
shifted value is in range, and the range check sees when it is not. A sample is split into steps
so that a turn can interleave several samples' steps (one letter each, see STEPS); the order of
the letters within a sample's slot was chosen by timing the loop with llvm-mca on Cortex-A55 and
A76 (the search mode reruns that search) and is fixed in KERNELS.
"""

import itertools
import re
import subprocess

from asm import TAB, begin_function, end_function, source_file

TITLE = """\
// The first-order filters' block loops for AArch64 (see first_order.h).
//
// Per sample n:  T = 16384 + b0*x[n] + b1*x[n-1] + a1*y[n-1]  (modulo 2^32 for 16-bit samples,
// 2^64 for 32-bit ones),  y[n] = sat(T >> 15). Only the last multiply-accumulate and the shift
// depend on the previous output. The loops are software-pipelined for in-order cores: while
// sample n runs its chain, the feed-forward part of sample n+1 is finished, that of n+2 begun and
// the input of n+3 loaded; outputs are stored two samples later and each range check is tested a
// sample later, so that no instruction waits on the one just before it. A failed check (rare:
// only full-scale signals saturate) branches out of line: the sample is saturated, and the next
// sample's sum, formed with the unsaturated value, is corrected by a1 times the difference.
//
// Mono registers: x w8-w11, sums w/x12-15 (each is P = b1*x[n-1] + 16384, then G = P + b0*x[n],
// then T), y w16 w17 w20 w21, checks w/x19 w/x22, each used for the sample whose index it has
// modulo 4 (2 for the checks). 16-bit: T >> 15 leaves the range exactly when bit 31 of T ^ 2T is set;
// 32-bit: when the shifted sum differs from its low word sign-extended.
//
// void dcr_a64_fo{16,32}_mono(const SAMPLE *in, SAMPLE *out, uint64_t groups, int32_t *ctx)
//   Filters 16 * groups samples (groups > 0), reading 3 samples further (the _mono8 forms: 8 *
//   groups, for what is left of a block). ctx: b0, b1, a1 (16-bit ones sign-extended), the
//   previous output y and the previous input x, both updated on return.
// void dcr_a64_fo{16,32}_stereo[_d](const SAMPLE *in, SAMPLE *out, uint64_t groups, int32_t *ctx)
//   Filters 8 * groups stereo frames (groups > 0), reading 2 frames further, the two channels'
//   chains side by side so that neither waits on the other, their range checks tested together
//   a frame later (one branch). ctx: b0, b1, a1, then y and x of each channel; y is updated on
//   return, x is the caller's to keep (the last input, overwritten in place). The _d forms are
//   for b1 == -b0 (the reset's coefficients), where b0*x + b1*xp is b0*(x - xp): one multiply
//   fewer per sample (the input step in 64 bits for 32-bit samples).
// In place (in == out) is allowed: no slot is read after it has been written.
"""

# --- mono ----------------------------------------------------------------------------------------
#
# Registers, each used for the sample whose index it has modulo 4 (modulo 2 for the checks):
#   x[n]   w8 w9 w10 w11          the inputs, loaded three samples ahead
#   sums   w/x12 w/x13 w/x14 w/x15 P = b1*x[n-1] + 16384, then G = P + b0*x[n], then T
#   y[n]   w16 w17 w20 w21        T >> 15 (x for 32-bit: the whole shifted sum, for the check)
#   checks w/x19 w/x22            nonzero (16-bit: bit 31 set) when y[n] is out of range
#   w4 b0, w5 b1, w6 a1, w7/x7 16384, x25 a1 sign-extended; w23 w24 in the out-of-line fixes.
#
# The steps of sample k in a turn (the chain of k, the feed-forward of k+1 and k+2, the load of
# k+3, the store of k-2 and the check of k-1):
#   C  T[k] = G[k] + a1*y[k-1]          the only step on the recurrence, with D
#   D  y[k] = T[k] >> 15
#   E  check[k]: 16-bit T ^ 2T (bit 31 is set exactly when T >> 15 leaves -32768..32767);
#      32-bit y[k] minus its low word sign-extended
#   A  P[k+2] = b1*x[k+1] + 16384
#   B  G[k+1] = P[k+1] + b0*x[k+1]
#   L  load x[k+3]
#   S  store y[k-2]
#   t  branch out of line when check[k-1] failed, and the label it comes back to
MONO_X = ["w8", "w9", "w10", "w11"]
MONO_SUM = ["12", "13", "14", "15"]
MONO_Y = ["w16", "w17", "w20", "w21"]
MONO_CHECK = ["19", "22"]


def mono_steps(k, wide, P, C):
    """The steps of sample k of a mono turn, as lists of lines keyed by letter."""
    size = 4 if wide else 2
    X, Y = MONO_X, MONO_Y
    ld, st = ("ldr    ", "str    ") if wide else ("ldrsh  ", "strh   ")
    mac, K = ("smaddl", "x7") if wide else ("madd  ", "w7")
    t, yp, y = P[k % 4], Y[(k - 1) % 4], Y[k % 4]
    yd = y.replace("w", "x") if wide else y      # the shift's destination
    steps = {
        "C": [f"{TAB}{mac} {t}, w6, {yp}, {t}"],
        "A": [f"{TAB}{mac} {P[(k + 2) % 4]}, w5, {X[(k + 1) % 4]}, {K}"],
        "D": [f"{TAB}asr     {yd}, {t}, #15"],
        "B": [f"{TAB}{mac} {P[(k + 1) % 4]}, w4, {X[(k + 1) % 4]}, {P[(k + 1) % 4]}"],
        "E": [f"{TAB}sub     {C[k % 2]}, {yd}, {y}, sxtw" if wide else
              f"{TAB}eor     {C[k % 2]}, {t}, {t}, lsl #1"],
        "L": [f"{TAB}{ld} {X[(k + 3) % 4]}, [x0, #{(k + 3) * size}]"],
        "S": [f"{TAB}{st} {Y[(k - 2) % 4]}, [x1, #{(k - 2) * size}]"] if k >= 2 else [],
        "t": [],
    }
    if k >= 1:
        branch = f"cbnz    {C[(k - 1) % 2]}" if wide else f"tbnz    {C[(k - 1) % 2]}, #31"
        steps["t"] = [f"{TAB}{branch}, 8{k}f", f"9{k}:"]
    return steps


def mono(name, width, unroll, order):
    """A mono loop taking `unroll` samples a turn; ctx: b0, b1, a1, y[-1], x[-1]."""
    wide = width == 32
    size = 4 if wide else 2
    X, Y = MONO_X, MONO_Y
    P = [("x" if wide else "w") + r for r in MONO_SUM]
    C = [("x" if wide else "w") + r for r in MONO_CHECK]
    ld, st = ("ldr    ", "str    ") if wide else ("ldrsh  ", "strh   ")
    mac, K = ("smaddl", "x7") if wide else ("madd  ", "w7")
    # the last sample's check is tested after the turn, its fix returning before the last stores
    last_out, last_back = ("88", "98") if unroll == 8 else ("78", "79")
    o = begin_function(name)
    e = o.append
    e(f"{TAB}stp     x19, x20, [sp, #-64]!")
    e(f"{TAB}stp     x21, x22, [sp, #16]")
    e(f"{TAB}stp     x23, x24, [sp, #32]")
    e(f"{TAB}str     x25, [sp, #48]")
    e(f"{TAB}ldp     w4, w5, [x3]            // b0, b1")
    e(f"{TAB}ldp     w6, w21, [x3, #8]       // a1, y[-1]")
    e(f"{TAB}ldr     w11, [x3, #16]          // x[-1]")
    e(f"{TAB}mov     {K}, #16384")
    e(f"{TAB}sxtw    x25, w6                 // a1, for corrections")
    # the pipeline's fill: x[0..2] loaded, P[0] and P[1] formed, G[0] too
    for i, r in enumerate(X[:3]):
        e(f"{TAB}{ld} {r}, [x0, #{i * size}]")
    e(f"{TAB}{mac} {P[0]}, w5, w11, {K}       // P0 = b1*x[-1] + 16384")
    e(f"{TAB}{mac} {P[1]}, w5, w8, {K}        // P1")
    e(f"{TAB}{mac} {P[0]}, w4, w8, {P[0]}       // G0 = b0*x[0] + P0")
    e("1:")
    for k in range(unroll):
        steps = mono_steps(k, wide, P, C)
        for letter in order.split():
            o.extend(steps[letter])
    e(f"{TAB}add     x0, x0, #{unroll * size}")
    e(f"{TAB}subs    x2, x2, #1")
    e(f"{TAB}cbnz    {C[1]}, {last_out}f" if wide else f"{TAB}tbnz    {C[1]}, #31, {last_out}f")
    e(f"{last_back}:")
    e(f"{TAB}{st} {Y[2]}, [x1, #{(unroll - 2) * size}]")
    e(f"{TAB}{st} {Y[3]}, [x1, #{(unroll - 1) * size}]")
    e(f"{TAB}add     x1, x1, #{unroll * size}")
    e(f"{TAB}b.ne    1b")
    e(f"{TAB}stp     w21, w11, [x3, #12]     // y and x of the last sample")
    e(f"{TAB}ldr     x25, [sp, #48]")
    e(f"{TAB}ldp     x23, x24, [sp, #32]")
    e(f"{TAB}ldp     x21, x22, [sp, #16]")
    e(f"{TAB}ldp     x19, x20, [sp], #64")
    e(f"{TAB}ret")
    # Out of line, sample k-1 saturates: its y becomes 0x7fff or -0x8000 (the sign of T decides;
    # 0x7fffffff or its complement for 32-bit), and sample k's sum, already formed with the
    # unsaturated y, is corrected by a1 times the difference, then shifted and checked again.
    sat = "#0x7fffffff" if wide else "#0x7fff"
    sign = 63 if wide else 31
    for k in range(1, unroll + 1):
        tp, yq = P[(k - 1) % 4], Y[(k - 1) % 4]
        t, y = P[k % unroll % 4], Y[k % unroll % 4]
        label = f"8{k}" if k < unroll else last_out
        e(f"{label}:     asr     {'x23' if wide else 'w23'}, {tp}, #{sign}   // sample {k - 1} saturates")
        e(f"{TAB}eor     w23, w23, {sat}")
        if k == unroll:
            e(f"{TAB}mov     {yq}, w23")
            e(f"{TAB}b       {last_back}b")
            continue
        if wide:
            e(f"{TAB}sxtw    x24, w23")
            e(f"{TAB}sub     x24, x24, {yq}, sxtw")
            e(f"{TAB}mov     {yq}, w23")
            e(f"{TAB}madd    {t}, x25, x24, {t}   // the next sum took the unsaturated value")
            e(f"{TAB}asr     {y.replace('w', 'x')}, {t}, #15")
            e(f"{TAB}sub     {C[k % 2]}, {y.replace('w', 'x')}, {y}, sxtw")
        else:
            e(f"{TAB}sub     w24, w23, {yq}")
            e(f"{TAB}mov     {yq}, w23")
            e(f"{TAB}madd    {t}, w6, w24, {t}   // the next sum took the unsaturated value")
            e(f"{TAB}asr     {y}, {t}, #15")
            e(f"{TAB}eor     {C[k % 2]}, {t}, {t}, lsl #1")
        e(f"{TAB}b       9{k}b")
    e(end_function(name))
    return o


# --- stereo --------------------------------------------------------------------------------------
#
# The two channels' chains run side by side, each step emitted for both channels together, so that
# neither waits on the other. Registers per channel (left, right), indexed by frame modulo 2:
#   x[n]    w8 w9 / w16 w17     at step k: x[k] and x[k+1]; x[k+2] is loaded over x[k]
#   Q       w10 / w19           P[k+1] = b1*x[k] + 16384, or (the _d forms) x[k+1] - x[k]
#   sums    w/x11 w/x12 / w/x20 w/x21   G = Q + b0*x, then T
#   y[n]    w13 w14 / w22 w23   (x for 32-bit: the whole shifted sum)
#   check   w/x15 / w/x24       as in mono; w/x26 w/x27 hold both channels' checks or-ed
#   w4 b0, w5 b1, w6 a1, w7/x7 16384, x25 a1 and x29 b0 sign-extended; x28 and x3 in the fixes
#   (x3, ctx, is kept on the stack during the loop).
# The _d forms are for b1 == -b0, where b0*x[n] + b1*x[n-1] = b0*(x[n] - x[n-1]): one multiply
# fewer (the difference in 64 bits for 32-bit samples, the inputs loaded sign-extended).
#
# The steps of frame k (letters as in mono):
#   C  T[k] = G[k] + a1*y[k-1]      D  y[k] = T[k] >> 15      E  check[k]
#   O  the two channels' checks or-ed, so that one branch tests both
#   A  Q = b1*x[k] + 16384 (_d: x[k+1] - x[k])
#   B  G[k+1] = Q + b0*x[k+1] (_d: b0*Q + 16384)
#   L  load x[k+2]      t  branch out of line when frame k-1 failed      S  store y[k-1]
STEREO = [dict(X=["8", "9"], Q="10", G=["11", "12"], Y=["13", "14"], CK="15"),
          dict(X=["16", "17"], Q="19", G=["20", "21"], Y=["22", "23"], CK="24")]
STEREO_CHECKS = ["26", "27"]


def stereo_steps(k, wide, diff):
    size = 4 if wide else 2
    frame = 2 * size
    mac, K = ("smaddl", "x7") if wide else ("madd", "w7")
    g = lambda r: ("x" if wide else "w") + r
    R, CKC = STEREO, STEREO_CHECKS
    i0, i1 = k % 2, (k + 1) % 2
    s = {}
    s["C"] = [f"{mac} {g(r['G'][i0])}, w6, w{r['Y'][i1]}, {g(r['G'][i0])}" for r in R]
    if diff:
        s["A"] = [f"sub {g(r['Q'])}, {g(r['X'][i1])}, {g(r['X'][i0])}" for r in R]
        s["B"] = [f"madd x{r['G'][i1]}, x29, x{r['Q']}, x7" if wide else
                  f"madd w{r['G'][i1]}, w4, w{r['Q']}, w7" for r in R]
    else:
        s["A"] = [f"{mac} {g(r['Q'])}, w5, w{r['X'][i0]}, {K}" for r in R]
        s["B"] = [f"{mac} {g(r['G'][i1])}, w4, w{r['X'][i1]}, {g(r['Q'])}" for r in R]
    s["D"] = [f"asr {g(r['Y'][i0])}, {g(r['G'][i0])}, #15" for r in R]
    s["E"] = [f"sub x{r['CK']}, x{r['Y'][i0]}, w{r['Y'][i0]}, sxtw" if wide else
              f"eor w{r['CK']}, w{r['G'][i0]}, w{r['G'][i0]}, lsl #1" for r in R]
    s["O"] = [f"orr {g(CKC[i0])}, {g(R[0]['CK'])}, {g(R[1]['CK'])}"]
    if wide:
        load = "ldpsw x{}, x{}" if diff else "ldp w{}, w{}"
        s["L"] = [load.format(R[0]["X"][i0], R[1]["X"][i0]) + f", [x0, #{(k + 2) * frame}]"]
    else:
        s["L"] = [f"ldrsh w{r['X'][i0]}, [x0, #{(k + 2) * frame + c * size}]" for c, r in enumerate(R)]
    s["t"] = s["S"] = []
    if k >= 1:
        j0 = (k - 1) % 2
        s["t"] = [f"cbnz x{CKC[j0]}, 8{k - 1}f" if wide else f"tbnz w{CKC[j0]}, #31, 8{k - 1}f",
                  f"9{k - 1}:"]
        s["S"] = ([f"stp w{R[0]['Y'][j0]}, w{R[1]['Y'][j0]}, [x1, #{(k - 1) * frame}]"] if wide else
                  [f"strh w{r['Y'][j0]}, [x1, #{(k - 1) * frame + c * size}]" for c, r in enumerate(R)])
    return s


def stereo_body(order, wide, diff):
    """The loop's eight frames, without the turn's end (labels as lines of their own)."""
    o = []
    for k in range(8):
        steps = stereo_steps(k, wide, diff)
        for letter in order.split():
            o.extend(ins if ins.endswith(":") else TAB + ins for ins in steps[letter])
    return o


def stereo_turn_end(wide):
    size = 4 if wide else 2
    frame = 2 * size
    R = STEREO
    o = [f"{TAB}cbnz    x{STEREO_CHECKS[1]}, 87f" if wide else f"{TAB}tbnz    w{STEREO_CHECKS[1]}, #31, 87f",
         "97:"]
    if wide:
        o.append(f"{TAB}stp     w{R[0]['Y'][1]}, w{R[1]['Y'][1]}, [x1, #{7 * frame}]")
    else:
        o += [f"{TAB}strh    w{r['Y'][1]}, [x1, #{7 * frame + c * size}]" for c, r in enumerate(R)]
    o += [f"{TAB}add     x0, x0, #{8 * frame}", f"{TAB}add     x1, x1, #{8 * frame}",
          f"{TAB}subs    x2, x2, #1", f"{TAB}b.ne    1b"]
    return o


def stereo(name, width, diff, order):
    """A stereo loop, eight frames a turn; ctx: b0, b1, a1, then y[-1] and x[-1] per channel."""
    wide = width == 32
    size = 4 if wide else 2
    frame = 2 * size
    mac, K = ("smaddl", "x7") if wide else ("madd", "w7")
    g = lambda r: ("x" if wide else "w") + r
    R = STEREO
    o = begin_function(name)
    e = o.append
    e(f"{TAB}stp     x19, x20, [sp, #-96]!")
    e(f"{TAB}stp     x21, x22, [sp, #16]")
    e(f"{TAB}stp     x23, x24, [sp, #32]")
    e(f"{TAB}stp     x25, x26, [sp, #48]")
    e(f"{TAB}stp     x27, x28, [sp, #64]")
    e(f"{TAB}str     x29, [sp, #80]")
    e(f"{TAB}ldp     w4, w5, [x3]            // b0, b1")
    e(f"{TAB}ldr     w6, [x3, #8]            // a1")
    e(f"{TAB}sxtw    x25, w6                 // a1, for corrections")
    if diff and wide:
        e(f"{TAB}sxtw    x29, w4                 // b0, for the 64-bit input steps")
    e(f"{TAB}mov     {K}, #16384")
    for c, r in enumerate(R):
        e(f"{TAB}ldp     w{r['Y'][1]}, w{r['X'][1]}, [x3, #{12 + 8 * c}]   // y[-1], x[-1]")
    # the fill: x[0] and x[1] loaded (x[1] through Q), G[0] formed
    for c, r in enumerate(R):
        ld = "ldrsw   x" if wide else "ldrsh   w"
        e(f"{TAB}{ld}{r['X'][0]}, [x0, #{c * size}]")
        e(f"{TAB}{ld}{r['Q']}, [x0, #{frame + c * size}]")
    for r in R:
        e(f"{TAB}{mac:7s} {g(r['G'][0])}, w5, w{r['X'][1]}, {K}")
        e(f"{TAB}{mac:7s} {g(r['G'][0])}, w4, w{r['X'][0]}, {g(r['G'][0])}")
        e(f"{TAB}mov     x{r['X'][1]}, x{r['Q']}")
    e(f"{TAB}str     x3, [sp, #-16]!")
    e("1:")
    o += stereo_body(order, wide, diff)
    o += stereo_turn_end(wide)
    e(f"{TAB}ldr     x3, [sp], #16")
    for c, r in enumerate(R):
        e(f"{TAB}stp     w{r['Y'][1]}, w{r['X'][1]}, [x3, #{12 + 8 * c}]")
    e(f"{TAB}ldp     x27, x28, [sp, #64]")
    e(f"{TAB}ldp     x25, x26, [sp, #48]")
    e(f"{TAB}ldp     x23, x24, [sp, #32]")
    e(f"{TAB}ldp     x21, x22, [sp, #16]")
    e(f"{TAB}ldr     x29, [sp, #80]")
    e(f"{TAB}ldp     x19, x20, [sp], #96")
    e(f"{TAB}ret")
    # Out of line, frame k failed in one channel or both: each channel whose y[k] is out of range
    # is saturated, and its frame k+1 sum, formed with the unsaturated y, corrected by a1 times the
    # difference, shifted and checked again; then the or-ed check of frame k+1 is formed anew.
    sat = "#0x7fffffff" if wide else "#0x7fff"
    T1, T2 = "28", "3"
    for k in range(8):
        j0, i0 = k % 2, (k + 1) % 2
        e(f"8{k}:")
        for c, r in enumerate(R):
            yk, yn, tn, ck = r["Y"][j0], r["Y"][i0], r["G"][i0], r["CK"]
            if wide:
                e(f"{TAB}cmp     x{yk}, w{yk}, sxtw     // channel {c}, frame {k}")
            else:
                e(f"{TAB}cmp     w{yk}, w{yk}, sxth     // channel {c}, frame {k}")
            e(f"{TAB}b.eq    7{c}{k}f")
            e(f"{TAB}asr     x{T1}, x{yk}, #63" if wide else f"{TAB}asr     w{T1}, w{yk}, #31")
            e(f"{TAB}eor     w{T1}, w{T1}, {sat}")
            if k < 7:
                if wide:
                    e(f"{TAB}sxtw    x{T2}, w{T1}")
                    e(f"{TAB}sub     x{T2}, x{T2}, w{yk}, sxtw")
                    e(f"{TAB}madd    x{tn}, x25, x{T2}, x{tn}")
                    e(f"{TAB}asr     x{yn}, x{tn}, #15")
                    e(f"{TAB}sub     x{ck}, x{yn}, w{yn}, sxtw")
                else:
                    e(f"{TAB}sub     w{T2}, w{T1}, w{yk}")
                    e(f"{TAB}madd    w{tn}, w6, w{T2}, w{tn}")
                    e(f"{TAB}asr     w{yn}, w{tn}, #15")
                    e(f"{TAB}eor     w{ck}, w{tn}, w{tn}, lsl #1")
            e(f"{TAB}mov     w{yk}, w{T1}")
            e(f"7{c}{k}:")
        if k < 7:
            e(f"{TAB}orr     {g(STEREO_CHECKS[i0])}, {g(R[0]['CK'])}, {g(R[1]['CK'])}")
        e(f"{TAB}b       9{k}b")
    e(end_function(name))
    return o


# --- the file ------------------------------------------------------------------------------------
#
# Each kernel with its step order (the letters of one sample's or frame's slot, as found by
# search()). The 16-bit mono order suits its 4-cycle madd; the 32-bit one starts the next sample's
# G early, before the shift. The search, which times the turn alone, ranks other orders for the
# _d forms a little faster on the A55 model (C A D E O L t B S and C A D L E O t B S); these were
# kept as they were chosen and measured.
MONO_16 = "C A D B E L S t"
MONO_32 = "C B D L S t A E"
KERNELS = [
    ("dcr_a64_fo16_mono", lambda n: mono(n, 16, 16, MONO_16)),
    ("dcr_a64_fo16_mono8", lambda n: mono(n, 16, 8, MONO_16)),
    ("dcr_a64_fo16_stereo", lambda n: stereo(n, 16, False, "C A E O B D t L S")),
    ("dcr_a64_fo16_stereo_d", lambda n: stereo(n, 16, True, "C A D E L O t B S")),
    ("dcr_a64_fo32_mono", lambda n: mono(n, 32, 16, MONO_32)),
    ("dcr_a64_fo32_mono8", lambda n: mono(n, 32, 8, MONO_32)),
    ("dcr_a64_fo32_stereo", lambda n: stereo(n, 32, False, "C D A E O t B S L")),
    ("dcr_a64_fo32_stereo_d", lambda n: stereo(n, 32, True, "C D A E B L O t S")),
]


def generate():
    return source_file(TITLE, [make(name) for name, make in KERNELS])


# --- the order search (optional: `generate --search-first-order`) ---------------------------------
#
# Every order of a slot's letters that keeps each step after the ones it needs is timed with
# llvm-mca on Cortex-A55 (first) and A76 (to break ties); out-of-line branches are pointed past
# the loop so that only the turn is timed.
# Mono: the chain step first (a fix rewrites T[k], so C must precede the check of k-1); 32-bit
# checks read the shift's result. Stereo: the checks after the values they test, the or after
# both checks, the branch after the or, the store after the branch; x[k] read before its reload.
MONO_BEFORE = [("C", x) for x in "ADBELSt"]
STEREO_BEFORE = [("C", "D"), ("C", "E"), ("E", "O"), ("O", "t"), ("D", "t"), ("C", "t"),
                 ("t", "S"), ("A", "B"), ("A", "L")]


def mca_cycles(body, per):
    lines = [re.sub(r"\b1b\b", "#-300", re.sub(r"\b\d+f\b", "#400", l))
             for l in body if not re.match(r"^\d+:$", l)]
    text = "\n".join(lines) + "\n"
    out = []
    for cpu in ("cortex-a55", "cortex-a76"):
        r = subprocess.run(["llvm-mca-14", "-mtriple=aarch64", "-mcpu=" + cpu, "-iterations=50"],
                           input=text, capture_output=True, text=True, check=True).stdout
        out.append(int(re.search(r"Total Cycles:\s+(\d+)", r).group(1)) / (50 * per))
    return tuple(out)


def search(report):
    from concurrent.futures import ThreadPoolExecutor

    def best(letters, before, time):
        orders = [" ".join(p) for p in itertools.permutations(letters.split())
                  if all(p.index(a) < p.index(b) for a, b in before)]
        with ThreadPoolExecutor() as pool:
            scored = sorted(zip(pool.map(time, orders), orders))
        return scored[:3]

    for width in (16, 32):
        def time_mono(order):
            f = mono("t", width, 16, order)
            return mca_cycles(f[f.index("1:") + 1:f.index(f"{TAB}b.ne    1b") + 1], 16)
        before = MONO_BEFORE + ([("D", "E")] if width == 32 else [])
        report(f"mono {width}: {best('C A D B E L S t', before, time_mono)}")
        for diff in (False, True):
            before = STEREO_BEFORE + ([("D", "E")] if width == 32 else [])

            def time_stereo(order):
                return mca_cycles(stereo_body(order, width == 32, diff) + stereo_turn_end(width == 32), 16)
            report(f"stereo {width}{' _d' if diff else ''}: "
                   f"{best('C A D B E O L t S', before, time_stereo)}")
