// SPDX-License-Identifier: Apache-2.0
// The kernels a target builds in place of the portable filters, and its silence scans, against
// the portable forms on the same blocks: output and the whole record after every call, over
// random streams, full-scale squares and steps, saturation, silence, odd lengths, in place and
// not, buffers aligned to their sample only, arbitrary records (coefficients among them with
// b1 == -b0 for either sign of b0, and pairs at the range's edges), and steps aimed at the edges of
// the rounding (found with the portable output). Where a target has no kernels of its own the two
// sides are the same code.
#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <random>
#include <vector>

#include "filters/kernels.h"
#include "frame/frame.h"
#include "support.h"

namespace {

using dcr::FirstOrder16;
using dcr::FirstOrder32;
using dcr::SecondOrder32;

// What a stream generator knows about each path: how to draw an arbitrary record, and the input
// sample that puts the next sum in a window where a rounding or saturating shortcut would differ.
template <typename P>
struct PathTraits;

// y of the 16-bit record, as the filter reads it back.
int32_t pcm16_output(const DCR_State &st, int c) {
  return dcr::clamp16(dcr::round_shift32(st.acc16[c], 15));
}

// The x in [lo, hi] nearest to making `c + k * x` equal `target` (k != 0), with x rounded either
// way at random so that both sides of the window's edge are reached.
int64_t solve(int64_t target, int64_t c, int64_t k, int64_t lo, int64_t hi, std::mt19937 &rng) {
  const int64_t x = int64_t(uint64_t(target) - uint64_t(c)) / k + int64_t(rng() % 3) - 1;
  return x < lo ? lo : x > hi ? hi : x;
}

// Coefficient pairs (b0, b1) at the edges: b1 == -b0 with b0 negative, positive, at the largest
// magnitudes and zero, and the pairs beside them that are not negations (INT32_MIN has none).
struct FirstOrderPair {
  int32_t b0, b1;
};
const FirstOrderPair kEdgePairs16[] = {
    {-32766, 32766}, {32766, -32766}, {-32767, 32767}, {32767, -32767}, {-1, 1}, {1, -1},
    {0, 0}, {-32768, -32768}, {-32768, 32767}, {32767, -32768}, {-32766, 32767}, {-2, 2}};
const FirstOrderPair kEdgePairs32[] = {
    {-32766, 32766}, {32766, -32766}, {INT32_MAX, -INT32_MAX}, {-INT32_MAX, INT32_MAX},
    {-1, 1}, {1, -1}, {0, 0}, {INT32_MIN, INT32_MIN}, {INT32_MIN, INT32_MAX},
    {INT32_MAX, INT32_MIN}, {-65536, 65536}, {-32768, 32768},
    {-32766, 32767}, {-0x40000000, 0x40000000}};

template <>
struct PathTraits<FirstOrder16> {
  static constexpr int64_t kMin = INT16_MIN, kMax = INT16_MAX;
  static void arbitrary(DCR_State &st, std::mt19937 &rng) {
    for (int c = 0; c < 2; ++c) {
      st.acc16[c] = int32_t(rng());
      st.x1[c] = int32_t(rng());  // read through its low 16 bits
    }
    // The coefficients are read through their low 16 bits too; the high bits are left random.
    const int32_t high = int32_t(rng() << 16);
    switch (rng() % 4) {
      case 0: break;  // the reset's
      case 1:
        st.b0 = int32_t(rng());
        st.b1 = int32_t(rng());
        st.a1 = int32_t(rng());
        break;
      case 2: {
        // b1 == -b0 in 16 bits (the reset's kind, which a kernel may take as b0 * (x - xp)), b0
        // of either sign.
        const int32_t b0 = dcr::low16(int32_t(rng()));
        st.b0 = int32_t(uint32_t(b0) & 0xFFFFu) | high;
        st.b1 = int32_t(uint32_t(-b0) & 0xFFFFu) | int32_t(rng() << 16);
        st.a1 = int32_t(rng());
        break;
      }
      default: {
        const FirstOrderPair &e = kEdgePairs16[rng() % (sizeof kEdgePairs16 / sizeof kEdgePairs16[0])];
        st.b0 = int32_t(uint32_t(e.b0) & 0xFFFFu) | high;
        st.b1 = int32_t(uint32_t(e.b1) & 0xFFFFu) | int32_t(rng() << 16);
        st.a1 = rng() % 2 ? dcr::kA1 : int32_t(rng());
        break;
      }
    }
  }
  // The wrapped sum a1*y + b1*xp + b0*x in [2^31 - 16384, 2^31): there adding the rounding
  // constant wraps to the negative rail, where a wider sum or a rounding narrow gives the positive
  // one. Reached by a full-scale step against an output of about 5 and up.
  static int64_t aim(const DCR_State &st, int c, std::mt19937 &rng) {
    const int64_t b0 = dcr::low16(st.b0), b1 = dcr::low16(st.b1), a1 = dcr::low16(st.a1);
    if (b0 == 0) return rng() % 2 ? kMax : kMin;
    const int64_t base = a1 * pcm16_output(st, c) + b1 * dcr::low16(st.x1[c]);
    const int64_t window = (int64_t(1) << 31) - 16384 + int64_t(rng() % 16384);
    for (int64_t target : {window, window - (int64_t(1) << 32), window - 16384}) {
      const int64_t x = solve(target, base, b0, kMin, kMax, rng);
      const int64_t sum = base + b0 * x;
      if (sum >= target - 2 * 32768 && sum <= target + 2 * 32768) return x;
    }
    return rng() % 2 ? kMax : kMin;
  }
};

template <>
struct PathTraits<FirstOrder32> {
  static constexpr int64_t kMin = INT32_MIN, kMax = INT32_MAX;
  static void arbitrary(DCR_State &st, std::mt19937 &rng) {
    for (int c = 0; c < 2; ++c) {
      st.acc[c] = int64_t(uint64_t(rng()) << 32 | rng()) >> (rng() % 20);
      st.x1[c] = int32_t(rng());
    }
    switch (rng() % 4) {
      case 0: break;  // the reset's
      case 1:
        st.b0 = int32_t(rng()) >> (rng() % 17);
        st.b1 = int32_t(rng()) >> (rng() % 17);
        st.a1 = int32_t(rng()) >> (rng() % 17);
        break;
      case 2:
        // b1 == -b0 (the reset's kind, which a kernel may take as b0 * (x - xp)), b0 of either
        // sign; INT32_MIN is left to the edge pairs.
        do {
          st.b0 = int32_t(rng()) >> (rng() % 17);
        } while (st.b0 == INT32_MIN);
        st.b1 = -st.b0;
        st.a1 = int32_t(rng()) >> (rng() % 17);
        break;
      default: {
        const FirstOrderPair &e = kEdgePairs32[rng() % (sizeof kEdgePairs32 / sizeof kEdgePairs32[0])];
        st.b0 = e.b0;
        st.b1 = e.b1;
        st.a1 = rng() % 2 ? dcr::kA1 : int32_t(rng()) >> (rng() % 17);
        break;
      }
    }
  }
  // With the reset's coefficients, the sum at the edge of either rail: (acc + 2^14) >> 15 at
  // 2^31 - 1 or -2^31, give or take the rounding.
  static int64_t aim(const DCR_State &st, int c, std::mt19937 &rng) {
    if (st.b0 != dcr::kB0 || st.b1 != dcr::kB1 || st.a1 != dcr::kA1) return rng() % 2 ? kMax : kMin;
    const int64_t y = dcr::clamp32(dcr::round_shift64(st.acc[c], 15));
    const int64_t base = dcr::kA1 * y + dcr::kB1 * int64_t(st.x1[c]);
    const int64_t edge = rng() % 2 ? (int64_t(1) << 46) - 16384 : -(int64_t(1) << 46) - 16384;
    return solve(edge + int64_t(rng() % 65536) - 32768, base, dcr::kB0, kMin, kMax, rng);
  }
};

template <>
struct PathTraits<SecondOrder32> {
  static constexpr int64_t kMin = INT32_MIN, kMax = INT32_MAX;
  static void arbitrary(DCR_State &st, std::mt19937 &rng) {
    for (int c = 0; c < 2; ++c) {
      st.acc[c] = int64_t(uint64_t(rng()) << 32 | rng()) >> (rng() % 8);
      st.y2[c] = int64_t(uint64_t(rng()) << 32 | rng()) >> (rng() % 8);
      st.x1[c] = int32_t(rng());
      st.x2[c] = int32_t(rng());
    }
    if (rng() % 2) {
      st.hpGain = int32_t(rng());
      st.hpA1 = int32_t(rng());
      st.hpA2 = int32_t(rng());
    }
  }
  // The sum s (output s / 2^28) at the edges of the rails, 2^59, and where a 64-bit rounding
  // narrow of s would overflow, |s| near 2^62.
  static int64_t aim(const DCR_State &st, int c, std::mt19937 &rng) {
    const int64_t g = st.hpGain;
    if (g == 0) return rng() % 2 ? kMax : kMin;
    const uint64_t fb = uint64_t(dcr_test::ModelHp::mulshr(st.acc[c], st.hpA1)) +
                        uint64_t(dcr_test::ModelHp::mulshr(st.y2[c], st.hpA2));
    const int64_t rest = int64_t(fb + uint64_t(g * (-2 * int64_t(st.x1[c] >> 3) + (st.x2[c] >> 3))));
    const int64_t edges[] = {(int64_t(1) << 59), -(int64_t(1) << 59),
                             (int64_t(1) << 62) - (int64_t(1) << 27), -(int64_t(1) << 62)};
    const int64_t target = edges[rng() % 4] + int64_t(rng() % (1 << 28)) - (1 << 27);
    const int64_t q = solve(target, rest, g, kMin >> 3, kMax >> 3, rng);
    return int64_t(uint64_t(q) << 3) | int64_t(rng() % 8);
  }
};

// LateSaturating is quiet audio that clips from half-way on: a kernel that works in runs and
// redoes a run that saturated must get the later runs of a long block right too.
enum class Kind { Random, Quiet, Square, Steps, Saturating, Silence, Aimed, LateSaturating };

// One block of `frames` frames of the given kind, drawn against the portable record `st`; aimed
// steps need the record after each sample, so `step` advances a scratch copy one frame at a time.
template <typename P>
std::vector<typename P::Sample> make_block(Kind kind, const DCR_State &st, int channels, size_t frames,
                                           std::mt19937 &rng) {
  using T = PathTraits<P>;
  std::vector<typename P::Sample> v(frames * size_t(channels));
  DCR_State scratch = st;
  int64_t level[2] = {T::kMax, T::kMin};
  for (size_t f = 0; f < frames; ++f) {
    for (int c = 0; c < channels; ++c) {
      int64_t x = 0;
      switch (kind) {
        case Kind::Random: x = int64_t(typename P::Sample(rng())); break;
        case Kind::Quiet: x = int64_t(typename P::Sample(rng())) >> (sizeof(typename P::Sample) * 8 - 6); break;
        case Kind::Square: x = (f & 1) ? T::kMin : T::kMax; break;
        case Kind::Steps:
          if (rng() % 16 == 0) level[c] = rng() % 3 == 0 ? 0 : rng() % 2 ? T::kMax : T::kMin;
          x = level[c];
          break;
        case Kind::Saturating: x = (f / 64) % 2 ? T::kMin : T::kMax; break;
        case Kind::Silence: x = 0; break;
        case Kind::LateSaturating:
          x = f < frames / 2 ? int64_t(typename P::Sample(rng())) >> (sizeof(typename P::Sample) * 8 - 6)
                             : (f / 64) % 2 ? T::kMin : T::kMax;
          break;
        case Kind::Aimed: x = rng() % 4 ? T::aim(scratch, c, rng) : int64_t(typename P::Sample(rng())); break;
      }
      v[f * size_t(channels) + size_t(c)] = typename P::Sample(x);
    }
    if (kind == Kind::Aimed) {
      typename P::Sample out[2];
      if (channels == 1) {
        P::template run<1>(scratch, &v[f], out, 1);
      } else {
        P::template run<2>(scratch, &v[2 * f], out, 1);
      }
    }
  }
  return v;
}

// A buffer whose data starts `offset` samples past an 8-byte boundary, with guard samples after.
template <typename S>
struct Buffer {
  std::vector<uint64_t> storage;
  S *data;
  size_t size;
  static constexpr S kGuard = S(0x5A5A5A5A);
  Buffer(size_t n, size_t offset) : storage((n + offset + 8) * sizeof(S) / 8 + 2), size(n) {
    data = reinterpret_cast<S *>(storage.data()) + offset;
    for (size_t i = 0; i < n + 8; ++i) data[i] = kGuard;
  }
  bool guards_intact() const {
    for (size_t i = size; i < size + 8; ++i)
      if (data[i] != kGuard) return false;
    return true;
  }
};

template <typename P>
class TargetKernel : public testing::Test {};

using Portables = testing::Types<FirstOrder16, FirstOrder32, SecondOrder32>;
TYPED_TEST_SUITE(TargetKernel, Portables);

template <typename P, int Channels>
void run_both(DCR_State &mine, DCR_State &ref, const typename P::Sample *in, typename P::Sample *out,
              typename P::Sample *refOut, const typename P::Sample *refIn, uint32_t frames) {
  P::template run<Channels>(ref, refIn, refOut, frames);
  dcr::TargetKernel<P>::template run<Channels>(mine, in, out, frames);
}

// Streams of blocks of every kind and of lengths 0..frames, the target kernel and the portable one
// each on its own copy of the record and of the buffers.
TYPED_TEST(TargetKernel, EqualsThePortableKernelOutputAndRecord) {
  using P = TypeParam;
  using S = typename P::Sample;
  const Kind kinds[] = {Kind::Random, Kind::Quiet, Kind::Square, Kind::Steps,
                        Kind::Saturating, Kind::Silence, Kind::Aimed, Kind::LateSaturating};
  std::mt19937 rng(1234);
  for (int channels : {1, 2}) {
    for (int stream = 0; stream < 24; ++stream) {
      dcr_test::Instance inst(channels, 48000);
      DCR_State ref = inst.st();
      if (stream % 3 != 0) PathTraits<P>::arbitrary(ref, rng);  // a record no call need produce
      DCR_State mine = ref;
      for (int block = 0; block < 40; ++block) {
        const Kind kind = kinds[rng() % 8];
        // Mostly short blocks, some past the 512 samples that a kernel may take as one run.
        const size_t r = rng() % 8;
        const size_t frames = r < 2 ? rng() % 8 : r == 2 ? 512 + rng() % 700 : rng() % 300;
        const size_t offset = rng() % 4;  // 16-bit data 2-byte aligned, 32-bit 4-byte aligned
        const bool inPlace = rng() % 2 == 0;
        SCOPED_TRACE(testing::Message() << "channels " << channels << " stream " << stream << " block "
                                        << block << " kind " << int(kind) << " frames " << frames
                                        << " offset " << offset << (inPlace ? " in place" : ""));
        const auto input = make_block<P>(kind, ref, channels, frames, rng);
        const size_t n = input.size();
        Buffer<S> in(n, offset), out(n, (offset + 1) % 4), refIn(n, 0), refOut(n, 0);
        std::copy(input.begin(), input.end(), in.data);
        std::copy(input.begin(), input.end(), refIn.data);
        S *dst = inPlace ? in.data : out.data;
        S *refDst = inPlace ? refIn.data : refOut.data;
        if (channels == 1) {
          run_both<P, 1>(mine, ref, in.data, dst, refDst, refIn.data, uint32_t(frames));
        } else {
          run_both<P, 2>(mine, ref, in.data, dst, refDst, refIn.data, uint32_t(frames));
        }
        ASSERT_EQ(std::vector<S>(dst, dst + n), std::vector<S>(refDst, refDst + n));
        ASSERT_EQ(memcmp(&mine, &ref, sizeof ref), 0) << "record differs";
        ASSERT_TRUE(in.guards_intact() && out.guards_intact());
        if (!inPlace) {
          ASSERT_EQ(std::vector<S>(in.data, in.data + n), input) << "input written";
        }
      }
    }
  }
}

// The window the 16-bit aim goes for is really reached, so the test above proves the kernels
// there: a full-scale step against an output of 5 puts the wrapped sum in [2^31 - 16384, 2^31),
// where the output rails low.
TEST(TargetKernelAim, Pcm16AimReachesTheWrapOfTheRoundingConstant) {
  std::mt19937 rng(5);
  int hits = 0;
  for (int i = 0; i < 20; ++i) {
    dcr_test::Instance inst(1, 48000);
    DCR_State &st = inst.st();
    st.acc16[0] = 5 << 15;
    st.x1[0] = -32768;
    const int16_t x = int16_t(PathTraits<FirstOrder16>::aim(st, 0, rng));
    int16_t y;
    FirstOrder16::run<1>(st, &x, &y, 1);
    if (uint32_t(st.acc16[0]) >= 0x80000000u - 16384 && uint32_t(st.acc16[0]) < 0x80000000u) {
      ++hits;
      EXPECT_EQ(y, INT16_MIN);
    }
  }
  EXPECT_GT(hits, 0);
}

// The silence scans against a plain loop: every length up to 200 and lengths around the larger
// steps of a vector scan, every start alignment, one sound sample (or a sample at the edge of
// silence) at every place or at places spread over the block.
template <typename S>
bool plain_silent(const S *p, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) {
    if (sizeof(S) == 2 ? p[i] != 0 : (int64_t(p[i]) < -65536 || int64_t(p[i]) > 65535)) return false;
  }
  return true;
}

template <typename S>
void check_scans(const std::vector<int32_t> &edges) {
  std::mt19937 rng(77);
  std::vector<uint32_t> lengths;
  for (uint32_t n = 0; n < 200; ++n) lengths.push_back(n);
  for (uint32_t n : {255u, 256u, 257u, 300u, 511u, 512u, 513u, 767u, 1023u, 1024u, 1025u, 1100u}) lengths.push_back(n);
  for (uint32_t n : lengths) {
    for (size_t offset = 0; offset < 4; ++offset) {
      for (uint32_t at = 0; at <= n; at += (n < 40 ? 1 : 1 + rng() % 13)) {
        SCOPED_TRACE(testing::Message() << "count " << n << " offset " << offset << " at " << at);
        Buffer<S> in(n, offset), out(n, 3 - offset);
        for (uint32_t i = 0; i < n; ++i) in.data[i] = sizeof(S) == 2 ? 0 : S(int32_t(rng() % 131072) - 65536);
        if (at < n) in.data[at] = S(edges[rng() % edges.size()]);
        const bool expected = plain_silent(in.data, n);
        ASSERT_EQ(dcr::is_silent(in.data, n), expected);
        ASSERT_EQ(dcr::copy_if_silent(in.data, out.data, n), expected);
        if (expected) {
          ASSERT_EQ(memcmp(in.data, out.data, n * sizeof(S)), 0);
        }
        ASSERT_TRUE(in.guards_intact() && out.guards_intact());
      }
    }
  }
}

TEST(TargetScan, SixteenBitScansEqualAPlainLoop) {
  check_scans<int16_t>({1, -1, 2, 0x100, INT16_MIN, INT16_MAX, 0});
}

TEST(TargetScan, ThirtyTwoBitScansEqualAPlainLoop) {
  check_scans<int32_t>({-65537, 65536, -65536, 65535, INT32_MIN, INT32_MAX, 0x10000000, 0});
}

// Whole calls of the exported entry points against the block shell over the portable kernels, with
// odd byte counts, idle and active instances, tails and in place.
template <typename P>
int32_t portable_call(DCR_State *st, const void *in, uint32_t *inBytes, void *out, uint32_t *outBytes) {
  using S = typename P::Sample;
  return dcr::process_block<P>(st, static_cast<const S *>(in), inBytes, static_cast<S *>(out), outBytes);
}

TEST(TargetFrame, EntryPointsEqualTheShellOverThePortableKernels) {
  using dcr_test::Path;
  std::mt19937 rng(99);
  for (Path p : {Path::Pcm16, Path::FirstOrder32, Path::HighPrecision}) {
    const size_t bytesPer = dcr_test::sample_bytes(p);
    for (int channels : {1, 2}) {
      SCOPED_TRACE(testing::Message() << dcr_test::path_name(p) << " channels " << channels);
      dcr_test::Instance mine(channels, dcr_test::path_rate(p)), ref(channels, dcr_test::path_rate(p));
      for (int block = 0; block < 300; ++block) {
        const uint32_t bytes = uint32_t(rng() % 1200);
        const bool silent = rng() % 3 != 0, inPlace = rng() % 2 == 0;
        std::vector<uint8_t> input(bytes + 8), outA(bytes + 8, 0xEE), outB(bytes + 8, 0xEE);
        for (size_t i = 0; i < input.size(); ++i) input[i] = silent ? 0 : uint8_t(rng());
        if (silent && p != Path::Pcm16 && rng() % 2) {
          for (size_t i = 0; i + 4 <= bytes; i += 4) {
            const int32_t v = int32_t(rng() % 131072) - 65536;  // within the 32-bit silence band
            memcpy(&input[i], &v, 4);
          }
        }
        std::vector<uint8_t> inA(input), inB(input);
        const size_t offset = bytesPer * (rng() % 2);  // sample-aligned only
        std::vector<uint8_t> a(bytes + 16), b(bytes + 16);
        uint8_t *srcA = inA.data(), *srcB = inB.data(), *dstA = outA.data(), *dstB = outB.data();
        if (offset) {
          // Move the block to an address that is only sample-aligned.
          a.assign(bytes + 16, 0);
          b.assign(bytes + 16, 0);
          memcpy(a.data() + offset, input.data(), bytes);
          memcpy(b.data() + offset, input.data(), bytes);
          srcA = a.data() + offset;
          srcB = b.data() + offset;
        }
        if (inPlace) {
          dstA = srcA;
          dstB = srcB;
        }
        uint32_t inBytesA = bytes, outBytesA = bytes - (rng() % 4 == 0 ? bytes / 3 : 0);
        uint32_t inBytesB = inBytesA, outBytesB = outBytesA;
        const int32_t ra = dcr_test::call(p, mine.h, srcA, &inBytesA, dstA, &outBytesA);
        int32_t rb = 0;
        switch (p) {
          case Path::Pcm16: rb = portable_call<FirstOrder16>(ref.h, srcB, &inBytesB, dstB, &outBytesB); break;
          case Path::FirstOrder32: rb = portable_call<FirstOrder32>(ref.h, srcB, &inBytesB, dstB, &outBytesB); break;
          case Path::HighPrecision: rb = portable_call<SecondOrder32>(ref.h, srcB, &inBytesB, dstB, &outBytesB); break;
        }
        ASSERT_EQ(ra, rb) << block;
        ASSERT_EQ(inBytesA, inBytesB) << block;
        ASSERT_EQ(outBytesA, outBytesB) << block;
        ASSERT_EQ(memcmp(dstA, dstB, bytes), 0) << block;
        ASSERT_TRUE(mine.same_record(ref)) << block;
      }
    }
  }
}

}  // namespace
