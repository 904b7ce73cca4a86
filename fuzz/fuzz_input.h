// SPDX-License-Identifier: Apache-2.0
// Shared pieces of the fuzz harnesses: their invariant check, a reader that turns fuzz bytes into
// choices (running out of bytes gives zeros, so every input is a valid program), the three calls
// behind one switch, and sample patterns that reach sound, exact silence, near-silence and full
// scale.
#ifndef DCR_FUZZ_INPUT_H
#define DCR_FUZZ_INPUT_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "dcr.h"

namespace dcr_fuzz {

// A harness's own check: a broken invariant aborts, so that libFuzzer keeps the input.
[[noreturn]] inline void fail(const char *what) {
  fprintf(stderr, "invariant broken: %s\n", what);
  abort();
}
#define EXPECT(cond)                  \
  do {                                \
    if (!(cond)) dcr_fuzz::fail(#cond); \
  } while (0)

class Reader {
 public:
  Reader(const uint8_t *data, size_t size) : p_(data), end_(data + size) {}
  bool empty() const { return p_ == end_; }
  uint8_t u8() { return p_ == end_ ? 0 : *p_++; }
  uint16_t u16() { return uint16_t(u8() | (u8() << 8)); }
  uint32_t u32() { return uint32_t(u16()) | (uint32_t(u16()) << 16); }

 private:
  const uint8_t *p_;
  const uint8_t *end_;
};

enum Entry { kPcm16 = 0, kFo32 = 1, kHp32 = 2 };

inline int32_t call(int entry, DCR_State *h, const void *in, uint32_t *inBytes, void *out,
                    uint32_t *outBytes) {
  switch (entry) {
    case kPcm16:
      return DCR_Process(h, static_cast<const int16_t *>(in), inBytes, static_cast<int16_t *>(out), outBytes);
    case kFo32:
      return DCR_Process_24(h, static_cast<const int32_t *>(in), inBytes, static_cast<int32_t *>(out), outBytes);
    default:
      return DCR_Process_24_High_Precision(h, static_cast<const int32_t *>(in), inBytes,
                                           static_cast<int32_t *>(out), outBytes);
  }
}

inline uint32_t pick_rate(Reader &r) {
  static const uint32_t kRates[] = {48000, 44100, 96000, 192000, 8000, 48001, 47999, 0,
                                    11025, 12000, 16000, 22050, 24000, 32000, 88200};
  const uint8_t b = r.u8();
  return b < 240 ? kRates[b % (sizeof kRates / sizeof kRates[0])] : r.u32();
}

inline int32_t pick_channels(Reader &r) {
  const uint8_t b = r.u8();
  if (b < 200) return 1 + b % 2;
  static const int32_t kOdd[] = {0, 3, -1, 8, INT32_MIN, INT32_MAX};
  return kOdd[b % 6];
}

// Fills `bytes` bytes with a pattern for samples of `width` bytes (2 or 4).
inline void fill(Reader &r, uint8_t *dst, size_t bytes, int width) {
  const uint8_t kind = r.u8() % 7;
  const uint32_t seed = r.u32();
  uint32_t x = seed | 1;
  for (size_t i = 0; i + size_t(width) <= bytes; i += size_t(width)) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    int32_t v = 0;
    switch (kind) {
      case 0: v = 0; break;                                              // exact silence
      case 1: v = int32_t(x % 131072) - 65536; break;                    // 32-bit near-silence
      case 2: v = (i / size_t(width)) % 2 ? INT32_MIN : INT32_MAX; break;  // full-scale square
      case 3: v = int32_t(x); break;                                     // full-range noise
      case 4: v = int32_t(seed); break;                                  // a constant
      case 5: v = (x % 16 == 0) ? int32_t(x) : 0; break;                 // sparse sound
      default: v = int32_t(x % 256) - 128; break;                        // tiny values
    }
    if (width == 2) {
      int16_t s = kind == 2 ? int16_t(v < 0 ? INT16_MIN : INT16_MAX)
                            : kind == 3 || kind == 4 || kind == 5 ? int16_t(v >> 16) : int16_t(v);
      memcpy(dst + i, &s, 2);
    } else {
      memcpy(dst + i, &v, 4);
    }
  }
  for (size_t i = bytes - bytes % size_t(width); i < bytes; ++i) dst[i] = uint8_t(seed >> (8 * (i % 4)));
}

}  // namespace dcr_fuzz

#endif  // DCR_FUZZ_INPUT_H
