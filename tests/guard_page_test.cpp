// SPDX-License-Identifier: Apache-2.0
// Every entry point with its input, and separately its output, ending right before an
// inaccessible page or starting right after one: a kernel that reads or writes past either end
// of the caller's block (a look-ahead too long for the block, a leftover taken as a whole vector)
// faults here, where ordinary buffers give the same output and pass. Mono and stereo, 1 to 64
// frames and some long blocks, an idle instance copying silence, an active one filtering sound,
// and a tail (the long blocks end it), in place and not; each call against the block shell over
// the portable kernels on ordinary buffers, output and record alike.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <random>
#include <vector>

#include "filters/kernels.h"
#include "frame/frame.h"
#include "support.h"

namespace {

using dcr_test::Path;

// Whole pages either side of one inaccessible page: a block placed to end at the guard's first
// byte, or to start at the byte after its last.
class GuardedRegion {
 public:
  explicit GuardedRegion(size_t bytes) {
    page_ = size_t(sysconf(_SC_PAGESIZE));
    side_ = (bytes + page_ - 1) / page_ * page_;
    void *p = mmap(nullptr, 2 * side_ + page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    base_ = p == MAP_FAILED ? nullptr : static_cast<unsigned char *>(p);
    ok_ = base_ != nullptr && mprotect(base_ + side_, page_, PROT_NONE) == 0;
  }
  ~GuardedRegion() {
    if (base_ != nullptr) munmap(base_, 2 * side_ + page_);
  }
  GuardedRegion(const GuardedRegion &) = delete;
  GuardedRegion &operator=(const GuardedRegion &) = delete;
  bool ok() const { return ok_; }
  unsigned char *ending_at_guard(size_t bytes) const { return base_ + side_ - bytes; }
  unsigned char *after_guard() const { return base_ + side_ + page_; }
  const unsigned char *guard() const { return base_ + side_; }

 private:
  size_t page_ = 0, side_ = 0;
  unsigned char *base_ = nullptr;
  bool ok_ = false;
};

// What the test was doing when a guard page was touched: a crash names the case it happened in.
char g_case[200] = "no case yet";
struct sigaction g_previous[2];

extern "C" void on_fault(int sig) {
  static const char kPrefix[] = "\nguard page touched (a read or write past the caller's block) in: ";
  ssize_t r = write(2, kPrefix, sizeof kPrefix - 1);
  r = write(2, g_case, strlen(g_case));
  r = write(2, "\n", 1);
  (void)r;
  // Back to the default action: the faulting access repeats and ends the process with the signal.
  signal(sig, SIG_DFL);
}

enum class Place { Plain, BeforeGuard, AfterGuard };
enum class Mode { IdleSilence, Sound, Tail };

const char *place_name(Place p) {
  return p == Place::Plain ? "ordinary" : p == Place::BeforeGuard ? "ending at a guard page" : "right after a guard page";
}
const char *mode_name(Mode m) {
  return m == Mode::IdleSilence ? "silence while idle" : m == Mode::Sound ? "sound" : "silence after sound (tail)";
}

struct Placement {
  Place in, out;
  bool inPlace;  // out is in; `out` is then ignored
};

const Placement kPlacements[] = {
    {Place::BeforeGuard, Place::Plain, false}, {Place::AfterGuard, Place::Plain, false},
    {Place::Plain, Place::BeforeGuard, false}, {Place::Plain, Place::AfterGuard, false},
    {Place::BeforeGuard, Place::BeforeGuard, true}, {Place::AfterGuard, Place::AfterGuard, true},
};

std::vector<uint32_t> frame_counts() {
  std::vector<uint32_t> v;
  for (uint32_t f = 1; f <= 64; ++f) v.push_back(f);
  for (uint32_t f : {255u, 1024u, 4097u}) v.push_back(f);
  return v;
}
constexpr uint32_t kMaxFrames = 4097;

template <typename P>
int32_t portable_call(DCR_State *st, const void *in, uint32_t *inBytes, void *out, uint32_t *outBytes) {
  using S = typename P::Sample;
  return dcr::process_block<P>(st, static_cast<const S *>(in), inBytes, static_cast<S *>(out), outBytes);
}

int32_t reference_call(Path p, DCR_State *st, const void *in, uint32_t *inBytes, void *out, uint32_t *outBytes) {
  switch (p) {
    case Path::Pcm16: return portable_call<dcr::FirstOrder16>(st, in, inBytes, out, outBytes);
    case Path::FirstOrder32: return portable_call<dcr::FirstOrder32>(st, in, inBytes, out, outBytes);
    case Path::HighPrecision: return portable_call<dcr::SecondOrder32>(st, in, inBytes, out, outBytes);
  }
  return -1;
}

// `samples` samples of the path's format as bytes: sound, or silence (zeros for 16 bits, values
// within the 32-bit band -65536..65535 otherwise).
std::vector<uint8_t> make_samples(Path p, size_t samples, bool sound, std::mt19937 &rng) {
  const size_t bytesPer = dcr_test::sample_bytes(p);
  std::vector<uint8_t> v(samples * bytesPer);
  for (size_t i = 0; i < samples; ++i) {
    const int32_t x = sound ? dcr_test::loud_sample(p, rng) : p == Path::Pcm16 ? 0 : int32_t(rng() % 131072) - 65536;
    if (bytesPer == 2) {
      const int16_t s = int16_t(x);
      memcpy(&v[i * 2], &s, 2);
    } else {
      memcpy(&v[i * 4], &x, 4);
    }
  }
  return v;
}

class GuardPage : public testing::TestWithParam<std::tuple<Path, int>> {
 protected:
  void SetUp() override {
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = on_fault;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGSEGV, &sa, &g_previous[0]);
    sigaction(SIGBUS, &sa, &g_previous[1]);
  }
  void TearDown() override {
    sigaction(SIGSEGV, &g_previous[0], nullptr);
    sigaction(SIGBUS, &g_previous[1], nullptr);
  }
};

TEST_P(GuardPage, NoCallTouchesMemoryOutsideItsBlocks) {
  const Path p = std::get<0>(GetParam());
  const int channels = std::get<1>(GetParam());
  const size_t frameBytes = dcr_test::sample_bytes(p) * size_t(channels);
  const uint32_t rate = dcr_test::path_rate(p);
  GuardedRegion inRegion(kMaxFrames * frameBytes), outRegion(kMaxFrames * frameBytes);
  ASSERT_TRUE(inRegion.ok() && outRegion.ok()) << "mmap or mprotect failed";
  std::vector<uint8_t> plainIn(kMaxFrames * frameBytes), plainOut(kMaxFrames * frameBytes);
  std::mt19937 rng(uint32_t(int(p) * 10 + channels));

  for (uint32_t frames : frame_counts()) {
    const size_t bytes = frames * frameBytes;
    for (Mode mode : {Mode::IdleSilence, Mode::Sound, Mode::Tail}) {
      for (const Placement &pl : kPlacements) {
        snprintf(g_case, sizeof g_case, "%s %s, %u frames, %s, input %s, output %s", dcr_test::path_name(p),
                 channels == 1 ? "mono" : "stereo", frames, mode_name(mode), place_name(pl.in),
                 pl.inPlace ? "in place" : place_name(pl.out));
        SCOPED_TRACE(g_case);
        dcr_test::Instance mine(channels, rate), ref(channels, rate);
        if (mode != Mode::IdleSilence) {
          // A block of sound first, in ordinary buffers, so that the instance is active.
          auto prime = make_samples(p, 37 * size_t(channels), true, rng);
          std::vector<uint8_t> a(prime.size()), b(prime.size());
          uint32_t inA = uint32_t(prime.size()), outA = inA, inB = inA, outB = inA;
          dcr_test::call(p, mine.h, prime.data(), &inA, a.data(), &outA);
          reference_call(p, ref.h, prime.data(), &inB, b.data(), &outB);
          ASSERT_TRUE(mine.same_record(ref));
        }
        const auto input = make_samples(p, frames * size_t(channels), mode == Mode::Sound, rng);

        auto place = [&](Place where, GuardedRegion &region, std::vector<uint8_t> &plain) {
          return where == Place::BeforeGuard ? region.ending_at_guard(bytes)
                 : where == Place::AfterGuard ? region.after_guard()
                                              : plain.data();
        };
        unsigned char *src = place(pl.in, inRegion, plainIn);
        unsigned char *dst = pl.inPlace ? src : place(pl.out, outRegion, plainOut);
        memcpy(src, input.data(), bytes);
        if (!pl.inPlace) memset(dst, 0xEE, bytes);

        uint32_t inBytes = uint32_t(bytes), outBytes = uint32_t(bytes);
        const int32_t got = dcr_test::call(p, mine.h, src, &inBytes, dst, &outBytes);

        std::vector<uint8_t> refOut(bytes, 0xEE);
        uint32_t refIn = uint32_t(bytes), refRoom = uint32_t(bytes);
        const int32_t expected = reference_call(p, ref.h, input.data(), &refIn, refOut.data(), &refRoom);
        ASSERT_EQ(got, expected);
        ASSERT_EQ(inBytes, refIn);
        ASSERT_EQ(outBytes, refRoom);
        ASSERT_EQ(memcmp(dst, refOut.data(), bytes), 0) << "output differs from the portable kernels'";
        ASSERT_TRUE(mine.same_record(ref)) << "record differs from the portable kernels'";
        if (!pl.inPlace) {
          ASSERT_EQ(memcmp(src, input.data(), bytes), 0) << "input written";
        }
        if (mode == Mode::Tail && frames == kMaxFrames) {
          ASSERT_EQ(mine.st().idle, 1) << "the long silent block should have ended the tail";
        }
      }
    }
  }
  snprintf(g_case, sizeof g_case, "no case (between tests)");
}

std::string case_name(const testing::TestParamInfo<std::tuple<Path, int>> &info) {
  return std::string(dcr_test::path_name(std::get<0>(info.param))) +
         (std::get<1>(info.param) == 1 ? "Mono" : "Stereo");
}

INSTANTIATE_TEST_SUITE_P(EntryPoints, GuardPage,
                         testing::Combine(testing::Values(Path::Pcm16, Path::FirstOrder32, Path::HighPrecision),
                                          testing::Values(1, 2)),
                         case_name);

}  // namespace
