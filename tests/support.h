// SPDX-License-Identifier: Apache-2.0
// Test fixtures: an instance in its own aligned block, the three paths behind one call, and
// straightforward per-sample models of the three filters to hold the library against.
#ifndef DCR_TESTS_SUPPORT_H
#define DCR_TESTS_SUPPORT_H

#include <stdint.h>
#include <string.h>

#include <random>
#include <vector>

#include "dcr.h"
#include "fixed_point.h"
#include "instance/state.h"

namespace dcr_test {

enum class Path { Pcm16, FirstOrder32, HighPrecision };

inline const char *path_name(Path p) {
  return p == Path::Pcm16 ? "Pcm16" : p == Path::FirstOrder32 ? "FirstOrder32" : "HighPrecision";
}

// The rate each path is meant for.
inline uint32_t path_rate(Path p) { return p == Path::HighPrecision ? 96000 : 48000; }

// One instance in a zero-filled, 8-byte aligned block of the size the library asks for.
struct Instance {
  alignas(DCR_INSTANCE_ALIGN) unsigned char block[DCR_INSTANCE_BYTES];
  DCR_State *h;
  Instance(int32_t channels, uint32_t rate, int32_t reserved = 0) {
    memset(block, 0, sizeof block);
    h = DCR_Open(block, channels, rate, reserved);
  }
  Instance(const Instance &) = delete;
  Instance &operator=(const Instance &) = delete;
  DCR_State &st() { return *h; }
  bool same_record(const Instance &o) const { return memcmp(block, o.block, sizeof block) == 0; }
};

// Calls the path's entry point on whole samples; returns the call's result.
inline int32_t call(Path p, DCR_State *h, const void *in, uint32_t *inBytes, void *out,
                    uint32_t *outBytes) {
  switch (p) {
    case Path::Pcm16:
      return DCR_Process(h, static_cast<const int16_t *>(in), inBytes, static_cast<int16_t *>(out),
                         outBytes);
    case Path::FirstOrder32:
      return DCR_Process_24(h, static_cast<const int32_t *>(in), inBytes,
                            static_cast<int32_t *>(out), outBytes);
    case Path::HighPrecision:
      return DCR_Process_24_High_Precision(h, static_cast<const int32_t *>(in), inBytes,
                                           static_cast<int32_t *>(out), outBytes);
  }
  return -1;
}

inline size_t sample_bytes(Path p) { return p == Path::Pcm16 ? 2 : 4; }

// Processes `in` (samples held as int32, narrowed for the 16-bit path) as one block.
inline std::vector<int32_t> process(Instance &inst, Path p, const std::vector<int32_t> &in) {
  std::vector<int32_t> out(in.size());
  uint32_t bytes = uint32_t(in.size() * sample_bytes(p)), room = bytes;
  if (p == Path::Pcm16) {
    std::vector<int16_t> i16(in.begin(), in.end()), o16(in.size());
    call(p, inst.h, i16.data(), &bytes, o16.data(), &room);
    out.assign(o16.begin(), o16.end());
  } else {
    call(p, inst.h, in.data(), &bytes, out.data(), &room);
  }
  return out;
}

// Processes `in` as consecutive blocks of the given frame counts (the last may take the rest).
inline std::vector<int32_t> process_blocks(Instance &inst, Path p, const std::vector<int32_t> &in,
                                           const std::vector<size_t> &frames, int channels) {
  std::vector<int32_t> out;
  size_t pos = 0;
  for (size_t f : frames) {
    const size_t len = f * size_t(channels);
    std::vector<int32_t> piece(in.begin() + pos, in.begin() + pos + len);
    auto y = process(inst, p, piece);
    out.insert(out.end(), y.begin(), y.end());
    pos += len;
  }
  return out;
}

inline std::vector<int32_t> constant(size_t n, int32_t v) { return std::vector<int32_t>(n, v); }

// Per-sample models written from the filter equations in plain 64-bit arithmetic; 32-bit
// wrap-around is emulated with an explicit modulo.
inline int64_t wrap32(int64_t v) {
  v &= 0xFFFFFFFFll;
  return v >= 0x80000000ll ? v - 0x100000000ll : v;
}
inline int64_t sat(int64_t v, int64_t lo, int64_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// First-order coefficients (Q15); the reset writes 32766, -32766, 32764.
struct FirstOrderCoefficients {
  int64_t b0 = 32766, b1 = -32766, a1 = 32764;
};

struct Model16 {
  int64_t y = 0, xp = 0;
  FirstOrderCoefficients k;
  int32_t operator()(int32_t x) {
    const int64_t acc = wrap32(k.a1 * y + k.b1 * xp + k.b0 * int64_t(x));
    y = sat(wrap32(acc + 16384) >> 15, -32768, 32767);
    xp = x;
    return int32_t(y);
  }
};

struct Model32 {
  int64_t y = 0, xp = 0;
  FirstOrderCoefficients k;
  int32_t operator()(int32_t x) {
    const int64_t acc = k.a1 * y + k.b1 * xp + k.b0 * int64_t(x);
    y = sat((acc + 16384) >> 15, INT32_MIN, INT32_MAX);
    xp = x;
    return int32_t(y);
  }
};

// The second-order model forms floor(y * a / 2^32) with a 128-bit product where the compiler has
// one, elsewhere from the signed 64-bit product of a and the low word of y.
struct ModelHp {
  int64_t y1 = 0, y2 = 0;
  int32_t x1 = 0, x2 = 0;
  int32_t gain = 0x7FFF781F, a1 = 0x7FFF781F, a2 = int32_t(0xC00087E0);
  static int64_t mulshr(int64_t y, int32_t a) {
#if defined(__SIZEOF_INT128__)
    return int64_t((__int128(y) * a) >> 32);
#else
    return int64_t(a) * (y >> 32) + ((int64_t(a) * int64_t(uint32_t(uint64_t(y)))) >> 32);
#endif
  }
  int32_t operator()(int32_t x) {
    const int64_t d = (x >> 3) - 2 * int64_t(x1 >> 3) + (x2 >> 3);
    const uint64_t s = uint64_t(int64_t(gain) * d) + uint64_t(mulshr(y1, a1)) + uint64_t(mulshr(y2, a2));
    const int64_t y = int64_t(2 * s + 0x10000000u) >> 29;
    y2 = y1;
    y1 = int64_t(4 * s);
    x2 = x1;
    x1 = x;
    return int32_t(sat(y, INT32_MIN, INT32_MAX));
  }
};

template <typename Model>
std::vector<int32_t> run_model(const std::vector<int32_t> &in, int channels) {
  Model m[2];
  std::vector<int32_t> out(in.size());
  for (size_t i = 0; i < in.size(); ++i) out[i] = m[i % size_t(channels)](in[i]);
  return out;
}

inline std::vector<int32_t> run_model(Path p, const std::vector<int32_t> &in, int channels) {
  switch (p) {
    case Path::Pcm16: return run_model<Model16>(in, channels);
    case Path::FirstOrder32: return run_model<Model32>(in, channels);
    case Path::HighPrecision: return run_model<ModelHp>(in, channels);
  }
  return {};
}

// Full-range random samples for the path's format, never silent.
inline int32_t loud_sample(Path p, std::mt19937 &rng) {
  for (;;) {
    const int32_t v = p == Path::Pcm16 ? int32_t(int16_t(rng())) : int32_t(rng());
    if (p == Path::Pcm16 ? v != 0 : (v < -65536 || v > 65535)) return v;
  }
}

}  // namespace dcr_test

#endif  // DCR_TESTS_SUPPORT_H
