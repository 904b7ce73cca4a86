// SPDX-License-Identifier: Apache-2.0
// The block shell: length negotiation, refusals, the idle bypass, partial frames and in-place use.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include "support.h"

using namespace dcr_test;

namespace {

const Path kPaths[] = {Path::Pcm16, Path::FirstOrder32, Path::HighPrecision};

// A byte buffer of a path's samples with a guard region after it.
struct Buffers {
  static constexpr size_t kGuard = 32;
  std::vector<uint32_t> inWords, outWords;  // uint32_t storage keeps both sample types aligned
  size_t bytes;
  explicit Buffers(size_t n) : inWords((n + kGuard) / 4 + 1), outWords((n + kGuard) / 4 + 1), bytes(n) {
    memset(outWords.data(), 0xEE, outWords.size() * 4);
  }
  unsigned char *in() { return reinterpret_cast<unsigned char *>(inWords.data()); }
  unsigned char *out() { return reinterpret_cast<unsigned char *>(outWords.data()); }
  bool guard_intact() {
    for (size_t i = bytes; i < outWords.size() * 4; ++i)
      if (out()[i] != 0xEE) return false;
    return true;
  }
};

void fill_loud(Path p, unsigned char *dst, size_t bytes, std::mt19937 &rng) {
  if (p == Path::Pcm16) {
    for (size_t i = 0; i + 2 <= bytes; i += 2) {
      const int16_t v = int16_t(loud_sample(p, rng));
      memcpy(dst + i, &v, 2);
    }
  } else {
    for (size_t i = 0; i + 4 <= bytes; i += 4) {
      const int32_t v = loud_sample(p, rng);
      memcpy(dst + i, &v, 4);
    }
  }
  for (size_t i = bytes & ~size_t(sample_bytes(p) - 1); i < bytes; ++i) dst[i] = uint8_t(rng() | 1);
}

}  // namespace

struct CountCase {
  uint32_t inBytes, outBytes, processed;
};

TEST(Frame, ProcessesTheSmallerCountAndReportsTheRest) {
  const CountCase cases[] = {{100, 64, 64}, {64, 100, 64}, {0, 100, 0}, {100, 0, 0}, {0, 0, 0}};
  for (Path p : kPaths) {
    for (int channels : {1, 2}) {
      for (const CountCase &c : cases) {
        SCOPED_TRACE(testing::Message() << path_name(p) << " ch=" << channels << " in="
                                        << c.inBytes << " out=" << c.outBytes);
        Instance inst(channels, path_rate(p));
        Buffers b(128);
        std::mt19937 rng(1);
        fill_loud(p, b.in(), 128, rng);
        uint32_t in = c.inBytes, out = c.outBytes;
        EXPECT_EQ(call(p, inst.h, b.in(), &in, b.out(), &out), int32_t(c.processed));
        EXPECT_EQ(in, c.inBytes - c.processed);
        EXPECT_EQ(out, c.processed);
        b.bytes = c.processed;
        EXPECT_TRUE(b.guard_intact());
        EXPECT_EQ(inst.st().idle, c.processed == 0 ? 1 : 0);
      }
    }
  }
}

// Every refusal returns 0 and writes nothing: not the counts, not the output, not the record.
TEST(Frame, RefusedCallsWriteNothing) {
  struct Refusal {
    const char *what;
    int32_t channels;
    bool nullHandle, nullIn, nullOut, nullInBytes, nullOutBytes;
  };
  const Refusal cases[] = {
      {"null handle", 1, true, false, false, false, false},
      {"0 channels", 0, false, false, false, false, false},
      {"3 channels", 3, false, false, false, false, false},
      {"-1 channels", -1, false, false, false, false, false},
      {"null in", 2, false, true, false, false, false},
      {"null out", 2, false, false, true, false, false},
      {"null inBytes", 2, false, false, false, true, false},
      {"null outBytes", 2, false, false, false, false, true},
  };
  for (Path p : kPaths) {
    for (const Refusal &r : cases) {
      SCOPED_TRACE(testing::Message() << path_name(p) << ": " << r.what);
      Instance inst(r.channels, path_rate(p));
      Instance before(r.channels, path_rate(p));
      Buffers b(64);
      std::mt19937 rng(2);
      fill_loud(p, b.in(), 64, rng);
      b.bytes = 0;
      uint32_t in = 64, out = 48;
      EXPECT_EQ(call(p, r.nullHandle ? nullptr : inst.h, r.nullIn ? nullptr : b.in(),
                     r.nullInBytes ? nullptr : &in, r.nullOut ? nullptr : b.out(),
                     r.nullOutBytes ? nullptr : &out),
                0);
      EXPECT_EQ(in, 64u);
      EXPECT_EQ(out, 48u);
      EXPECT_TRUE(b.guard_intact());
      EXPECT_TRUE(inst.same_record(before));
    }
  }
}

TEST(Frame, ZeroLengthBlockIsProcessedEvenWithoutBuffers) {
  for (Path p : kPaths) {
    Instance inst(2, path_rate(p));
    uint32_t in = 0, out = 0;
    EXPECT_EQ(call(p, inst.h, nullptr, &in, nullptr, &out), 0);
    EXPECT_EQ(out, 0u);
  }
}

TEST(Frame, SilenceOnAnIdleInstanceIsCopiedThroughUntouched) {
  for (Path p : kPaths) {
    for (int channels : {1, 2}) {
      SCOPED_TRACE(testing::Message() << path_name(p) << " ch=" << channels);
      Instance inst(channels, path_rate(p)), fresh(channels, path_rate(p));
      std::vector<int32_t> in(960);
      if (p != Path::Pcm16) {
        // The 32-bit silence band: the low bits of 24-bit audio carried in 32-bit words.
        std::mt19937 rng(3);
        for (auto &v : in) v = int32_t(rng() % 131072) - 65536;
        in[0] = -65536;
        in[1] = 65535;
      }
      for (int block = 0; block < 3; ++block) EXPECT_EQ(process(inst, p, in), in);
      EXPECT_TRUE(inst.same_record(fresh));
    }
  }
}

TEST(Frame, SampleJustOutsideTheSilenceBandIsSound) {
  for (Path p : {Path::FirstOrder32, Path::HighPrecision}) {
    for (int32_t edge : {65536, -65537}) {
      Instance inst(1, path_rate(p));
      std::vector<int32_t> in(64, 0);
      in[63] = edge;
      process(inst, p, in);
      EXPECT_EQ(inst.st().idle, 0) << path_name(p) << " " << edge;
    }
  }
}

// A 16-bit sample is silent only when it is 0: one sample with any single bit set, or -1, makes
// a block sound, on an idle instance (filtered, not copied) and after sound (filtered, not
// faded: the tail does not start).
TEST(Frame, Pcm16AnyNonZeroSampleIsSound) {
  std::vector<int32_t> values = {-1};
  for (int bit = 0; bit < 16; ++bit) values.push_back(int32_t(int16_t(uint16_t(1u << bit))));
  for (int32_t v : values) {
    SCOPED_TRACE(v);
    Instance idle(1, 48000);
    std::vector<int32_t> in(64, 0);
    in[37] = v;
    EXPECT_EQ(process(idle, Path::Pcm16, in), run_model(Path::Pcm16, in, 1));
    EXPECT_EQ(idle.st().idle, 0);

    Instance active(2, 48000);
    std::vector<int32_t> stream = constant(960, 20000);
    process(active, Path::Pcm16, stream);
    const std::vector<int32_t> flat(960 * 2, v);  // a whole block of the one value, well past the hold
    const auto out = process(active, Path::Pcm16, flat);
    stream.insert(stream.end(), flat.begin(), flat.end());
    const auto expected = run_model(Path::Pcm16, stream, 2);
    EXPECT_EQ(out, std::vector<int32_t>(expected.begin() + 960, expected.end()));
    EXPECT_EQ(active.st().tailCount, 0);
  }
}

// After sound, a block of zeros is filtered (the filter's decaying response, held unchanged at
// first) rather than copied. A 960-byte 16-bit stereo block is 240 frames of tail.
TEST(Frame, SilenceAfterSoundIsFilteredAndEntersTheHold) {
  for (Path p : kPaths) {
    SCOPED_TRACE(path_name(p));
    const int32_t level = p == Path::Pcm16 ? 20000 : 1 << 28;
    Instance inst(2, path_rate(p));
    std::vector<int32_t> stream = constant(480, level);
    stream.resize(960, 0);
    const auto expected = run_model(p, stream, 2);
    auto first = process(inst, p, std::vector<int32_t>(stream.begin(), stream.begin() + 480));
    EXPECT_EQ(inst.st().idle, 0);
    auto second = process(inst, p, std::vector<int32_t>(stream.begin() + 480, stream.end()));
    EXPECT_EQ(inst.st().idle, 0);
    EXPECT_EQ(inst.st().tailCount, 240);
    EXPECT_NE(second[0], 0);
    first.insert(first.end(), second.begin(), second.end());
    EXPECT_EQ(first, expected);
  }
}

// Bytes after the last whole frame pass through unchanged and nothing past n is written; the
// whole frames come out as if the block had ended at the last frame.
TEST(Frame, PartialFrameBytesPassThrough) {
  for (Path p : kPaths) {
    for (int channels : {1, 2}) {
      const size_t frameBytes = sample_bytes(p) * size_t(channels);
      for (size_t n : {size_t(1), size_t(3), size_t(5), size_t(6), size_t(7), size_t(34), size_t(37), size_t(38)}) {
        SCOPED_TRACE(testing::Message() << path_name(p) << " ch=" << channels << " n=" << n);
        std::mt19937 rng{uint32_t(n)};
        Buffers b(n), whole(n);
        fill_loud(p, b.in(), n, rng);
        const size_t wholeBytes = n - n % frameBytes;
        memcpy(whole.in(), b.in(), n);
        Instance inst(channels, path_rate(p)), twin(channels, path_rate(p));
        uint32_t in = uint32_t(n), out = 1000;
        EXPECT_EQ(call(p, inst.h, b.in(), &in, b.out(), &out), int32_t(n));
        EXPECT_EQ(out, n);
        EXPECT_TRUE(b.guard_intact());
        uint32_t in2 = uint32_t(wholeBytes), out2 = uint32_t(wholeBytes);
        call(p, twin.h, whole.in(), &in2, whole.out(), &out2);
        EXPECT_EQ(memcmp(b.out(), whole.out(), wholeBytes), 0);
        EXPECT_EQ(memcmp(b.out() + wholeBytes, b.in() + wholeBytes, n - wholeBytes), 0);
        EXPECT_TRUE(inst.same_record(twin));
      }
    }
  }
}

TEST(Frame, InPlaceGivesTheSameBytesAsSeparateBuffers) {
  for (Path p : kPaths) {
    for (int channels : {1, 2}) {
      SCOPED_TRACE(testing::Message() << path_name(p) << " ch=" << channels);
      std::mt19937 rng(7);
      Instance a(channels, path_rate(p)), b(channels, path_rate(p));
      for (int block = 0; block < 12; ++block) {
        const size_t n = 2 * 250 + 3;  // sound, then silence into the tail; a partial frame too
        Buffers sep(n), inplace(n);
        if (block % 3 == 0) fill_loud(p, sep.in(), n, rng);
        memcpy(inplace.in(), sep.in(), n);
        uint32_t i1 = uint32_t(n), o1 = uint32_t(n), i2 = uint32_t(n), o2 = uint32_t(n);
        call(p, a.h, sep.in(), &i1, sep.out(), &o1);
        call(p, b.h, inplace.in(), &i2, inplace.in(), &o2);
        ASSERT_EQ(memcmp(sep.out(), inplace.in(), n), 0) << "block " << block;
      }
      EXPECT_TRUE(a.same_record(b));
    }
  }
}

// One call takes at most DCR_MAX_BLOCK_BYTES, so that the byte count it returns stays positive;
// the rest is left in *inBytes.
TEST(Frame, HugeBlocksAreTakenInPiecesThatFitTheResult) {
  if (sizeof(void *) < 8) GTEST_SKIP() << "a 2 GiB buffer does not fit a 32-bit address space";
  const size_t bytes = size_t(1) << 31;
  void *mem = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (mem == MAP_FAILED) GTEST_SKIP() << "cannot map 2 GiB here";
  Instance inst(2, 48000);
  uint32_t in = 0xFFFFFFFFu, out = 0xFFFFFFF0u;
  // Silent and idle, in place: a scan and no copy.
  const int32_t r = DCR_Process(inst.h, static_cast<int16_t *>(mem), &in, static_cast<int16_t *>(mem), &out);
  munmap(mem, bytes);
  EXPECT_EQ(r, int32_t(DCR_MAX_BLOCK_BYTES));
  EXPECT_EQ(out, DCR_MAX_BLOCK_BYTES);
  EXPECT_EQ(in, 0xFFFFFFFFu - DCR_MAX_BLOCK_BYTES);
}

// One sample with sound anywhere in a block, across the scan's chunk boundaries, makes the block
// sound, whether the instance is idle (scan fused with the copy, or in place) or active.
TEST(Frame, OneSoundingSampleAnywhereMakesTheBlockSound) {
  for (Path p : kPaths) {
    const int32_t loud = p == Path::Pcm16 ? -1 : 65536;
    for (size_t len : {size_t(1), size_t(31), size_t(32), size_t(33), size_t(64), size_t(100), size_t(257)}) {
      for (size_t pos = 0; pos < len; ++pos) {
        for (int mode = 0; mode < 3; ++mode) {  // idle, idle in place, active
          std::vector<int32_t> in(len, 0);
          in[pos] = loud;
          Instance inst(1, path_rate(p));
          if (mode == 2) process(inst, p, constant(4, 1 << 20));
          const auto before = inst.st();
          std::vector<int32_t> out;
          if (mode == 1) {
            std::vector<int16_t> i16(in.begin(), in.end());
            std::vector<int32_t> i32 = in;
            uint32_t bytes = uint32_t(len * sample_bytes(p)), room = bytes;
            void *buf = p == Path::Pcm16 ? static_cast<void *>(i16.data()) : static_cast<void *>(i32.data());
            call(p, inst.h, buf, &bytes, buf, &room);
          } else {
            out = process(inst, p, in);
          }
          ASSERT_EQ(inst.st().idle, 0) << path_name(p) << " len " << len << " pos " << pos << " mode " << mode;
          ASSERT_EQ(inst.st().tailCount, before.tailCount);
          if (mode == 0) {
            ASSERT_EQ(out, run_model(p, in, 1)) << path_name(p) << " len " << len << " pos " << pos;
          }
        }
      }
    }
  }
}
