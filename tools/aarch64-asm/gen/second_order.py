# SPDX-License-Identifier: Apache-2.0
"""Emits src/filters/aarch64/second_order.S, the second-order filter's block loops.

Per sample the loops form s = gain*d + smulh(Y1, a1 << 32) + smulh(Y2, a2 << 32) modulo 2^64,
where smulh(Y, a << 32), the high half of the 128-bit product, is exactly floor(Y*a / 2^32); then
Y1 = 4s and the output sat32((2s + 2^28) >> 29). A turn is written sample by sample in dependency
order and then list-scheduled (asm.list_schedule) with latencies chosen so that llvm-mca times the
result best on Cortex-A55 and A76; the scheduler is deterministic, so nothing is searched here.
"""

from asm import TAB, begin_function, end_function, list_schedule, source_file

TITLE = """\
// The second-order filter's block loops for AArch64 (see second_order.h).
//
// Per sample:  d = (x >> 3) - 2 (x1 >> 3) + (x2 >> 3),
//              s = gain*d + floor(Y1*a1 / 2^32) + floor(Y2*a2 / 2^32)   (modulo 2^64),
//              Y2 = Y1, Y1 = 4s (modulo 2^64),  y = sat32((2s + 2^28) >> 29).
// floor(Y*a / 2^32) is exactly smulh(Y, a << 32), the high half of the 128-bit product. Only the
// smulh on Y1 and the shifted add that forms the next Y1 depend on the previous sample; the input
// differences run two samples ahead and the Y2 product and the gain one sample ahead, and the
// output's range check is tested a sample later, with an out-of-line store of the saturated
// value when it fails (the output does not feed back). Each turn's instructions are ordered so
// that each follows the ones it needs by their latency.
//
// void dcr_a64_hp_mono(const int32_t *in, int32_t *out, uint64_t groups, ctx *ctx)
//   Filters 8 * groups samples (groups > 0), reading 2 samples further. ctx: a1 << 32, a2 << 32,
//   Y1, Y2, then as 32-bit words gain, x1, x2 (48 bytes). Y1 and Y2 are updated on return; x1 and
//   x2, the inputs of the last two samples, are the caller's to keep (in place they are
//   overwritten).
// void dcr_a64_hp_stereo(const int32_t *in, int32_t *out, uint64_t groups, ctx ctx[2])
//   The same for 8 * groups stereo frames, one ctx per channel (coefficients from the first): the
//   two chains side by side, both channels' inputs in one load and outputs in one store, their
//   range checks tested together. Registers are short: most values live in one register and the
//   order keeps each read before the write that replaces it.
"""


def _labels_after_branches(lines):
    """The scheduled turn, with the label each out-of-line fix returns to after its branch."""
    out = []
    for s in lines:
        out.append(f"{TAB}{s}")
        if s.startswith("cbnz") and s.rstrip().endswith("f"):
            out.append(f"9{s.rstrip()[-2]}:")
    return out


# --- mono ----------------------------------------------------------------------------------------
#
# Registers, indexed by sample modulo 2:
#   x w8 w9, t = x >> 3 w12 w13, e = t - t1 w14 w15, d = e - e1 w10 w11 (the input differences,
#   two samples ahead);
#   Pr x16 x17: the feed-forward gain*d + smulh(Y2, A2) of the next sample, then 2^28 + 2 of it;
#   P4 x19 x20: 4 times the feed-forward; H x21 x22 smulh(Y1, A1) of the sample;
#   Y x23 x24 (Y of the sample, = P4 + 4H); U x25 x26 the output before saturation (2s + 2^28,
#   then >> 29), C x27 x28 its range check (U minus its low word sign-extended);
#   x5 a1 << 32, x6 a2 << 32, w4 gain, x7 2^28.
MONO_LATENCY = {"smulh": 3, "smaddl": 3, "ldr": 3, "str": 1, "cbnz": 1, "subs": 3}


def mono(name):
    S = 4
    X, D, T, E = ["w8", "w9"], ["w10", "w11"], ["w12", "w13"], ["w14", "w15"]
    Pr, P4, H = ["x16", "x17"], ["x19", "x20"], ["x21", "x22"]
    Y, U, C = ["x23", "x24"], ["x25", "x26"], ["x27", "x28"]
    w = lambda r: "w" + r[1:]
    o = begin_function(name)
    e = o.append
    e(f"{TAB}stp     x19, x20, [sp, #-80]!")
    e(f"{TAB}stp     x21, x22, [sp, #16]")
    e(f"{TAB}stp     x23, x24, [sp, #32]")
    e(f"{TAB}stp     x25, x26, [sp, #48]")
    e(f"{TAB}stp     x27, x28, [sp, #64]")
    e(f"{TAB}ldp     x5, x6, [x3]            // a1 << 32, a2 << 32")
    e(f"{TAB}ldp     {Y[1]}, {Y[0]}, [x3, #16]     // Y[-1], Y[-2]")
    e(f"{TAB}ldr     w4, [x3, #32]           // gain")
    e(f"{TAB}ldp     w12, w14, [x3, #36]     // x[-1], x[-2]")
    e(f"{TAB}mov     x7, #0x10000000         // 2^28, the rounding of 2s")
    # the fill: t[-1] and e[-1], the differences of samples 0 and 1, the feed-forward of 0
    e(f"{TAB}asr     {T[1]}, w12, #3")
    e(f"{TAB}asr     w14, w14, #3")
    e(f"{TAB}sub     {E[1]}, {T[1]}, w14")
    for k in (0, 1):
        e(f"{TAB}ldr     {X[k]}, [x0, #{k * S}]")
        e(f"{TAB}asr     {T[k]}, {X[k]}, #3")
        e(f"{TAB}sub     {E[k]}, {T[k]}, {T[(k - 1) % 2]}")
        e(f"{TAB}sub     {D[k]}, {E[k]}, {E[(k - 1) % 2]}")
    e(f"{TAB}smulh   {Pr[0]}, {Y[0]}, x6")
    e(f"{TAB}smaddl  {Pr[0]}, w4, {D[0]}, {Pr[0]}")
    e(f"{TAB}lsl     {P4[0]}, {Pr[0]}, #2")
    e(f"{TAB}add     {Pr[0]}, x7, {Pr[0]}, lsl #1")
    e("1:")
    body = []
    b = body.append
    for k in range(8):
        i0, i1, i2 = k % 2, (k + 1) % 2, (k + 2) % 2
        # the chain of sample k: Y[k] = 4 (feed-forward + smulh(Y[k-1], A1))
        b(f"smulh   {H[i0]}, {Y[(k - 1) % 2]}, x5")
        b(f"add     {Y[i0]}, {P4[i0]}, {H[i0]}, lsl #2")
        # its output, stored now, and checked (and stored again saturated) a sample later
        b(f"add     {U[i0]}, {Pr[i0]}, {H[i0]}, lsl #1")
        b(f"asr     {U[i0]}, {U[i0]}, #29")
        b(f"sub     {C[i0]}, {U[i0]}, {w(U[i0])}, sxtw")
        b(f"str     {w(U[i0])}, [x1, #{k * S}] @w:s{k}")
        if k >= 1:
            b(f"cbnz    {C[(k - 1) % 2]}, 8{k - 1}f @r:s{k - 1}")
        # the feed-forward of sample k+1: gain*d + smulh(Y[k-1], A2)
        b(f"smulh   {Pr[i1]}, {Y[(k - 1) % 2]}, x6")
        b(f"smaddl  {Pr[i1]}, w4, {D[i1]}, {Pr[i1]}")
        b(f"lsl     {P4[i1]}, {Pr[i1]}, #2")
        b(f"add     {Pr[i1]}, x7, {Pr[i1]}, lsl #1")
        # the input differences of sample k+2
        b(f"ldr     {X[i2]}, [x0, #{(k + 2) * S}]")
        b(f"asr     {T[i2]}, {X[i2]}, #3")
        b(f"sub     {E[i2]}, {T[i2]}, {T[i1]}")
        b(f"sub     {D[i2]}, {E[i2]}, {E[i1]}")
    b("subs    x2, x2, #1")
    b(f"cbnz    {C[1]}, 87f @r:s7")
    o += _labels_after_branches(list_schedule(body, MONO_LATENCY, 2))
    e(f"{TAB}add     x0, x0, #{8 * S}")
    e(f"{TAB}add     x1, x1, #{8 * S}")
    e(f"{TAB}b.ne    1b")
    e(f"{TAB}stp     {Y[1]}, {Y[0]}, [x3, #16]     // Y of the last two samples")
    e(f"{TAB}ldp     x27, x28, [sp, #64]")
    e(f"{TAB}ldp     x25, x26, [sp, #48]")
    e(f"{TAB}ldp     x23, x24, [sp, #32]")
    e(f"{TAB}ldp     x21, x22, [sp, #16]")
    e(f"{TAB}ldp     x19, x20, [sp], #80")
    e(f"{TAB}ret")
    # out of line: sample k's output saturates, to 0x7fffffff or its complement by its sign
    for k in range(8):
        c = C[k % 2]
        e(f"8{k}:     asr     {c}, {U[k % 2]}, #63          // sample {k} saturates")
        e(f"{TAB}eor     {w(c)}, {w(c)}, #0x7fffffff")
        e(f"{TAB}str     {w(c)}, [x1, #{k * S}]")
        e(f"{TAB}b       9{k}b")
    e(end_function(name))
    return o


# --- stereo --------------------------------------------------------------------------------------
#
# Registers per channel (left / right): t x8 x9 / x19 x20 and e x10 x11 / x21 x22 by frame modulo
# 2; d x12 / x23; P x13 / x24 (the feed-forward, then 2^28 + 2 of it); P4 x14 / x25; H x15 / x26
# (smulh(Y1, A1), then the range check); Y x16 / x27; U x17 / x28; x29 both checks or-ed. The
# coefficients come from the first ctx. Y of frame 6 is kept on the stack for the record's Y2.
STEREO = [dict(XT=["8", "9"], E=["10", "11"], D="12", P="13", P4="14", H="15", Y="16", U="17"),
          dict(XT=["19", "20"], E=["21", "22"], D="23", P="24", P4="25", H="26", Y="27", U="28")]
STEREO_CHECK = "29"
STEREO_LATENCY = {"smulh": 6, "smaddl": 4, "ldr": 2, "ldp": 2, "str": 1, "stp": 1, "cbnz": 1,
                  "subs": 3}


def stereo(name):
    R = STEREO
    w = lambda r: "w" + r
    x = lambda r: "x" + r
    o = begin_function(name)
    e = o.append
    e(f"{TAB}stp     x19, x20, [sp, #-96]!")
    e(f"{TAB}stp     x21, x22, [sp, #16]")
    e(f"{TAB}stp     x23, x24, [sp, #32]")
    e(f"{TAB}stp     x25, x26, [sp, #48]")
    e(f"{TAB}stp     x27, x28, [sp, #64]")
    e(f"{TAB}stp     x29, x30, [sp, #80]")
    e(f"{TAB}ldp     x5, x6, [x3]            // a1 << 32, a2 << 32")
    e(f"{TAB}ldr     w4, [x3, #32]           // gain")
    e(f"{TAB}mov     x7, #0x10000000         // 2^28, the rounding of 2s")
    for c, r in enumerate(R):
        base = 48 * c
        e(f"{TAB}ldp     {x(r['Y'])}, {x(r['P'])}, [x3, #{base + 16}]   // channel {c}: Y[-1], Y[-2]")
        e(f"{TAB}ldp     {w(r['XT'][1])}, {w(r['E'][0])}, [x3, #{base + 36}]   // x[-1], x[-2]")
        # t[-1] and e[-1]; frame 0's differences and feed-forward (from Y[-2]); frame 1's differences
        e(f"{TAB}asr     {w(r['XT'][1])}, {w(r['XT'][1])}, #3")
        e(f"{TAB}asr     {w(r['E'][0])}, {w(r['E'][0])}, #3")
        e(f"{TAB}sub     {w(r['E'][1])}, {w(r['XT'][1])}, {w(r['E'][0])}")
        e(f"{TAB}ldr     {w(r['XT'][0])}, [x0, #{4 * c}]")
        e(f"{TAB}asr     {w(r['XT'][0])}, {w(r['XT'][0])}, #3")
        e(f"{TAB}sub     {w(r['E'][0])}, {w(r['XT'][0])}, {w(r['XT'][1])}")
        e(f"{TAB}sub     {w(r['D'])}, {w(r['E'][0])}, {w(r['E'][1])}")
        e(f"{TAB}smulh   {x(r['P'])}, {x(r['P'])}, x6")
        e(f"{TAB}smaddl  {x(r['P'])}, w4, {w(r['D'])}, {x(r['P'])}")
        e(f"{TAB}lsl     {x(r['P4'])}, {x(r['P'])}, #2")
        e(f"{TAB}add     {x(r['P'])}, x7, {x(r['P'])}, lsl #1")
        e(f"{TAB}ldr     {w(r['XT'][1])}, [x0, #{8 + 4 * c}]")
        e(f"{TAB}asr     {w(r['XT'][1])}, {w(r['XT'][1])}, #3")
        e(f"{TAB}sub     {w(r['E'][1])}, {w(r['XT'][1])}, {w(r['XT'][0])}")
        e(f"{TAB}sub     {w(r['D'])}, {w(r['E'][1])}, {w(r['E'][0])}")
    e(f"{TAB}str     x3, [sp, #-32]!")
    e("1:")
    body = []
    b = body.append
    for k in range(8):
        i0, i1 = k % 2, (k + 1) % 2
        for c, r in enumerate(R):
            if k == 7:
                b(f"str     {x(r['Y'])}, [sp, #{8 + 8 * c}]")                # Y of frame 6
            b(f"smulh   {x(r['H'])}, {x(r['Y'])}, x5")                       # H[k]
            b(f"add     {x(r['U'])}, {x(r['P'])}, {x(r['H'])}, lsl #1")      # U[k]
            b(f"smulh   {x(r['P'])}, {x(r['Y'])}, x6")                       # Y2 product of k+1
            b(f"add     {x(r['Y'])}, {x(r['P4'])}, {x(r['H'])}, lsl #2")     # Y[k]
            b(f"smaddl  {x(r['P'])}, w4, {w(r['D'])}, {x(r['P'])}")          # feed-forward of k+1
            b(f"lsl     {x(r['P4'])}, {x(r['P'])}, #2")
            b(f"add     {x(r['P'])}, x7, {x(r['P'])}, lsl #1")
            b(f"asr     {x(r['U'])}, {x(r['U'])}, #29")
        # the inputs of frame k+2, both channels in one load, and their differences
        b(f"ldp     {w(R[0]['XT'][i0])}, {w(R[1]['XT'][i0])}, [x0, #{8 * (k + 2)}]")
        for r in R:
            b(f"asr     {w(r['XT'][i0])}, {w(r['XT'][i0])}, #3")
            b(f"sub     {w(r['E'][i0])}, {w(r['XT'][i0])}, {w(r['XT'][i1])}")
            b(f"sub     {w(r['D'])}, {w(r['E'][i0])}, {w(r['E'][i1])}")
        # the outputs' range checks, both channels at once, and the outputs in one store
        b(f"sub     {x(R[0]['H'])}, {x(R[0]['U'])}, {w(R[0]['U'])}, sxtw")
        b(f"sub     {x(R[1]['H'])}, {x(R[1]['U'])}, {w(R[1]['U'])}, sxtw")
        b(f"orr     x{STEREO_CHECK}, {x(R[0]['H'])}, {x(R[1]['H'])}")
        b(f"stp     {w(R[0]['U'])}, {w(R[1]['U'])}, [x1, #{8 * k}] @w:st{k}")
        # the out-of-line store reads both checks and outputs: they stay until it has been taken
        b(f"cbnz    x{STEREO_CHECK}, 8{k}f @r:st{k} @r:r{R[0]['H']} @r:r{R[1]['H']} "
          f"@r:r{R[0]['U']} @r:r{R[1]['U']}")
    b("subs    x2, x2, #1")
    o += _labels_after_branches(list_schedule(body, STEREO_LATENCY, 1))
    e(f"{TAB}add     x0, x0, #64")
    e(f"{TAB}add     x1, x1, #64")
    e(f"{TAB}b.ne    1b")
    e(f"{TAB}ldr     x3, [sp]")
    e(f"{TAB}ldp     x9, x10, [sp, #8]")
    e(f"{TAB}add     sp, sp, #32")
    for c, r in enumerate(R):
        e(f"{TAB}str     {x(r['Y'])}, [x3, #{48 * c + 16}]   // Y[n-1]")
        e(f"{TAB}str     x{9 + c}, [x3, #{48 * c + 24}]   // Y[n-2]")
    e(f"{TAB}ldp     x29, x30, [sp, #80]")
    e(f"{TAB}ldp     x27, x28, [sp, #64]")
    e(f"{TAB}ldp     x25, x26, [sp, #48]")
    e(f"{TAB}ldp     x23, x24, [sp, #32]")
    e(f"{TAB}ldp     x21, x22, [sp, #16]")
    e(f"{TAB}ldp     x19, x20, [sp], #96")
    e(f"{TAB}ret")
    # out of line: each channel of frame k out of range is stored again saturated
    for k in range(8):
        e(f"8{k}:")
        for c, r in enumerate(R):
            u, h = r["U"], r["H"]
            e(f"{TAB}cbz     {x(h)}, 7{c}{k}f           // channel {c}, frame {k} in range")
            e(f"{TAB}asr     {x(h)}, {x(u)}, #63")
            e(f"{TAB}eor     {w(h)}, {w(h)}, #0x7fffffff")
            e(f"{TAB}str     {w(h)}, [x1, #{8 * k + 4 * c}]")
            e(f"7{c}{k}:")
        e(f"{TAB}b       9{k}b")
    e(end_function(name))
    return o


def generate():
    return source_file(TITLE, [mono("dcr_a64_hp_mono"), stereo("dcr_a64_hp_stereo")])
