// SPDX-License-Identifier: Apache-2.0
// The dcr.lv2 plugins against the library itself: the module is loaded as a host loads it, run in
// assorted block lengths (0, 1, 8192 and others) with its ports reconnected between calls, and its
// output compared bit for bit with the library driven through the same conversion in the same
// blocks. Then the same through lv2apply and ffmpeg's lv2 filter, on WAV files made here.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dcr.h"
#include "float_words.h"

#ifdef DCR_LV2_HAVE_SNDFILE
#include <sndfile.h>
#endif

#ifdef DCR_LV2_COUNT_ALLOCATIONS
#include "count_allocations.h"  // run() must not allocate
#endif

namespace {

using Planar = std::vector<std::vector<float>>;  // one vector of samples per channel

constexpr const char *kMono = "urn:dcr:lv2:mono";
constexpr const char *kStereo = "urn:dcr:lv2:stereo";
// What the stereo plugin interleaves per library call when the host states no block length.
constexpr uint32_t kStereoDefaultFrames = 4096;

enum Path { kAuto = 0, k16Bit = 1, kFirstOrder = 2, kHighPrecision = 3 };

Path resolve(int path, uint32_t rate) {
  if (path == kAuto) return rate > 48000 ? kHighPrecision : kFirstOrder;
  return Path(path);
}

// The 16-bit sample the plugin makes of a float: its 32-bit word rounded half up to the top 16
// bits, clamped. Written with doubles, apart from the plugin's integer form.
int16_t pcm16_reference(float x) {
  dcr_word_fate fate;
  const double s = std::floor(double(dcr_word_from_float(x, &fate)) / 65536.0 + 0.5);
  return int16_t(s > 32767.0 ? 32767.0 : s);
}

// The library through the plugin's conversion, one call per block.
class Reference {
 public:
  Reference(int channels, uint32_t rate, int path) : channels_(channels), rate_(rate) {
    dcr_ = DCR_Open(block_, channels, rate, 0);
    path_ = resolve(path, rate);
  }
  // A change of the call the path selects re-opens the instance.
  void set_path(int path) {
    const Path p = resolve(path, rate_);
    if (p != path_) DCR_ReConfig(dcr_, channels_, rate_, 0);
    path_ = p;
  }
  void reopen() { DCR_ReConfig(dcr_, channels_, rate_, 0); }
  // Frames [first, first + frames) of `in` into the same frames of `out`.
  void block(const Planar &in, Planar &out, size_t first, size_t frames) {
    const size_t n = frames * size_t(channels_);
    uint32_t inBytes, outBytes;
    if (path_ == k16Bit) {
      std::vector<int16_t> s(n);
      for (size_t f = 0; f < frames; ++f)
        for (int c = 0; c < channels_; ++c) s[f * channels_ + c] = pcm16_reference(in[c][first + f]);
      inBytes = outBytes = uint32_t(n * 2);
      ASSERT_EQ(DCR_Process(dcr_, s.data(), &inBytes, s.data(), &outBytes), int32_t(n * 2));
      for (size_t f = 0; f < frames; ++f)
        for (int c = 0; c < channels_; ++c) out[c][first + f] = float(s[f * channels_ + c] / 32768.0);
    } else {
      std::vector<int32_t> w(n);
      dcr_word_fate fate;
      for (size_t f = 0; f < frames; ++f)
        for (int c = 0; c < channels_; ++c) w[f * channels_ + c] = dcr_word_from_float(in[c][first + f], &fate);
      inBytes = outBytes = uint32_t(n * 4);
      const int32_t done = path_ == kHighPrecision
                               ? DCR_Process_24_High_Precision(dcr_, w.data(), &inBytes, w.data(), &outBytes)
                               : DCR_Process_24(dcr_, w.data(), &inBytes, w.data(), &outBytes);
      ASSERT_EQ(done, int32_t(n * 4));
      for (size_t f = 0; f < frames; ++f)
        for (int c = 0; c < channels_; ++c) out[c][first + f] = float(dcr_float_from_word(w[f * channels_ + c]));
    }
  }
  // The whole of `in` in blocks of `blockFrames` (the last one shorter).
  Planar run(const Planar &in, size_t blockFrames) {
    Planar out(in.size(), std::vector<float>(in[0].size()));
    for (size_t first = 0; first < in[0].size(); first += blockFrames)
      block(in, out, first, std::min(blockFrames, in[0].size() - first));
    return out;
  }

 private:
  alignas(DCR_INSTANCE_ALIGN) unsigned char block_[DCR_INSTANCE_BYTES];
  DCR_State *dcr_;
  int channels_;
  uint32_t rate_;
  Path path_;
};

// Test audio: a tone on an offset, exact silence, near-silence the library counts as silent (words
// within -65536..65535), loud stretches that clip after the filter, and single samples on the
// conversion's edges (NaN, infinities, the rails, half an LSB of either width).
Planar test_audio(int channels, size_t frames, uint32_t rate) {
  static const float kEdges[] = {NAN, INFINITY, -INFINITY, 1.0f, -1.0f, 1.5f, -2.0f, 0.99999994f,
                                 -0.99999994f, 0.5f / 32768, -0.5f / 32768, 1.5f / 32768,
                                 32767.5f / 32768, -32768.5f / 32768, 0.5f / 2147483648.0f,
                                 -0.5f / 2147483648.0f, 1e-45f, -0.0f, 0.0f};
  Planar x(size_t(channels), std::vector<float>(frames, 0.0f));
  uint32_t lcg = 12345;
  auto next = [&lcg](uint32_t range) {
    lcg = lcg * 1664525u + 1013904223u;
    return (lcg >> 8) % range;
  };
  size_t f = 0;
  double phase = 0;
  while (f < frames) {
    const uint32_t kind = next(5);
    size_t len = size_t(rate / 100 + next(rate / 10));  // 10 to 110 ms
    if (kind == 4) len = sizeof kEdges / sizeof kEdges[0];
    for (size_t i = 0; i < len && f < frames; ++i, ++f) {
      phase += 2 * M_PI * 441.0 / rate;
      for (int c = 0; c < channels; ++c) {
        const double tone = std::sin(phase * (c + 1));
        float v = 0;
        switch (kind) {
          case 0: v = float(0.2 + 0.3 * tone); break;                      // tone on an offset
          case 1: v = 0; break;                                            // silence
          case 2: v = float((c ? -1 : 1) * 2.5e-5 + 5e-6 * tone); break;  // silent words
          case 3: v = float(0.8 + 0.5 * tone); break;                      // clips
          default: v = kEdges[(i + c) % len]; break;
        }
        x[size_t(c)][f] = v;
      }
    }
  }
  return x;
}

::testing::AssertionResult same_bits(const Planar &got, const Planar &want) {
  for (size_t c = 0; c < want.size(); ++c) {
    if (got.size() <= c || got[c].size() != want[c].size())
      return ::testing::AssertionFailure() << "channel " << c << " has a different length";
    for (size_t i = 0; i < want[c].size(); ++i) {
      if (std::memcmp(&got[c][i], &want[c][i], sizeof(float)) != 0)
        return ::testing::AssertionFailure() << "channel " << c << " frame " << i << ": got " << got[c][i]
                                             << ", want " << want[c][i];
    }
  }
  return ::testing::AssertionSuccess();
}

// --- Loading the module as a host does ----------------------------------------------------------

const LV2_Descriptor *descriptor(const char *uri) {
  static void *module = dlopen(DCR_LV2_MODULE, RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) return nullptr;
  LV2_Descriptor_Function fn;
  void *sym = dlsym(module, "lv2_descriptor");
  std::memcpy(&fn, &sym, sizeof fn);
  for (uint32_t i = 0; fn != nullptr; ++i) {
    const LV2_Descriptor *d = fn(i);
    if (d == nullptr) return nullptr;
    if (std::strcmp(d->URI, uri) == 0) return d;
  }
  return nullptr;
}

// A URID map over a fixed list, and the options feature stating a maximum block length.
struct Features {
  static LV2_URID map(LV2_URID_Map_Handle, const char *uri) {
    static const char *const known[] = {LV2_BUF_SIZE__maxBlockLength, LV2_ATOM__Int,
                                        LV2_BUF_SIZE__minBlockLength};
    for (LV2_URID i = 0; i < 3; ++i)
      if (std::strcmp(uri, known[i]) == 0) return i + 1;
    return 100;
  }
  explicit Features(int32_t maxBlock) : maxBlock_(maxBlock) {
    options_[0] = {LV2_OPTIONS_INSTANCE, 0, 3, sizeof(int32_t), 2, &minBlock_};
    options_[1] = {LV2_OPTIONS_INSTANCE, 0, 1, sizeof(int32_t), 2, &maxBlock_};
    options_[2] = {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr};
    list_[0] = &mapFeature_;
    list_[1] = &optionsFeature_;
    list_[2] = nullptr;
  }
  const LV2_Feature *const *list() const { return list_; }

  int32_t minBlock_ = 1;
  int32_t maxBlock_;
  LV2_URID_Map map_{nullptr, map};
  LV2_Options_Option options_[3];
  LV2_Feature mapFeature_{LV2_URID__map, &map_};
  LV2_Feature optionsFeature_{LV2_OPTIONS__options, options_};
  const LV2_Feature *list_[3];
};

// One plugin instance, run the way hosts run it: fresh buffers for every call, sometimes the
// output buffer given as the input too, and guard samples after every output.
class Instance {
 public:
  Instance(const char *uri, double rate, const LV2_Feature *const *features)
      : d_(descriptor(uri)), channels_(std::strcmp(uri, kStereo) == 0 ? 2 : 1) {
    if (d_ != nullptr) h_ = d_->instantiate(d_, rate, DCR_LV2_DIR "/dcr.lv2/", features);
  }
  ~Instance() {
    if (h_ != nullptr) {
      d_->deactivate(h_);
      d_->cleanup(h_);
    }
  }
  bool ok() const { return h_ != nullptr; }
  void activate() { d_->activate(h_); }
  void deactivate() { d_->deactivate(h_); }

  static constexpr size_t kGuard = 16;
  static constexpr float kGuardValue = -12345.0f;

  // Runs frames [first, first + frames) of `in` into `out` as one call.
  void run(const Planar &in, Planar &out, size_t first, uint32_t frames, float path, bool inPlace) {
    path_ = path;
    Planar ins(static_cast<size_t>(channels_)), outs(static_cast<size_t>(channels_));
    for (int c = 0; c < channels_; ++c) {
      outs[c].assign(frames + kGuard, kGuardValue);
      ins[c].assign(in[c].begin() + long(first), in[c].begin() + long(first + frames));
      if (inPlace) std::copy(ins[c].begin(), ins[c].end(), outs[c].begin());
      // A zero-length call may come with no buffers at all.
      d_->connect_port(h_, uint32_t(c), frames == 0 ? nullptr : inPlace ? outs[c].data() : ins[c].data());
      d_->connect_port(h_, uint32_t(channels_ + c), frames == 0 ? nullptr : outs[c].data());
    }
    d_->connect_port(h_, uint32_t(2 * channels_), &path_);
    d_->run(h_, frames);
    for (int c = 0; c < channels_; ++c) {
      std::copy(outs[c].begin(), outs[c].begin() + frames, out[c].begin() + long(first));
      for (size_t g = 0; g < kGuard; ++g) ASSERT_EQ(outs[c][frames + g], kGuardValue) << "wrote past the block";
    }
  }

 private:
  const LV2_Descriptor *d_;
  LV2_Handle h_ = nullptr;
  int channels_;
  float path_ = 0;
};

TEST(Lv2Module, ListsTheMonoAndStereoPlugins) {
  ASSERT_NE(descriptor(kMono), nullptr) << dlerror();
  ASSERT_NE(descriptor(kStereo), nullptr);
  void *module = dlopen(DCR_LV2_MODULE, RTLD_NOW | RTLD_LOCAL);
  void *sym = dlsym(module, "lv2_descriptor");
  LV2_Descriptor_Function fn;
  std::memcpy(&fn, &sym, sizeof fn);
  EXPECT_STREQ(fn(0)->URI, kMono);
  EXPECT_STREQ(fn(1)->URI, kStereo);
  EXPECT_EQ(fn(2), nullptr);
  EXPECT_EQ(fn(0)->extension_data(LV2_OPTIONS__interface), nullptr);
  dlclose(module);
}

TEST(Lv2Module, RefusesRatesItCannotPassOn) {
  for (double rate : {0.0, -48000.0, 0.5, double(NAN), 1e10}) {
    Instance i(kMono, rate, nullptr);
    EXPECT_FALSE(i.ok()) << rate;
  }
}

// The block lengths the direct runs use, over and over: 0, 1 and 8192 frames, odd lengths, and one
// longer than the stereo plugin's default work buffer.
const uint32_t kBlocks[] = {0, 1, 8192, 1, 0, 37, 480, 8192, 4097, 1, 2, 999};

struct Case {
  const char *uri;
  int channels;
  uint32_t rate;
  int32_t maxBlock;  // the host's maxBlockLength option, 0 for none
};

const Case kCases[] = {
    {kMono, 1, 48000, 0},      {kMono, 1, 96000, 0},        {kMono, 1, 44100, 8192},
    {kStereo, 2, 48000, 8192}, {kStereo, 2, 192000, 8192},  {kStereo, 2, 48000, 0},
    {kStereo, 2, 96000, 0},    {kStereo, 2, 32000, 1000},
};

// The stereo plugin makes one library call per block up to the length it allocated for (the host's
// maximum, or 4096 frames), and pieces of that length beyond; the mono plugin one call per block.
uint32_t library_piece(const Case &k) {
  if (k.channels == 1) return UINT32_MAX;
  return k.maxBlock > 0 ? uint32_t(k.maxBlock) : kStereoDefaultFrames;
}

void reference_block(Reference &ref, const Planar &in, Planar &out, size_t first, uint32_t frames,
                     uint32_t piece) {
  for (uint32_t done = 0; done < frames;) {
    const uint32_t n = std::min(frames - done, piece);
    ref.block(in, out, first + done, n);
    done += n;
  }
}

TEST(Lv2Plugin, EqualsTheLibraryInTheHostsBlocks) {
  for (const Case &k : kCases) {
    for (int path = kAuto; path <= kHighPrecision; ++path) {
      SCOPED_TRACE(std::string(k.uri) + " at " + std::to_string(k.rate) + " Hz, path " +
                   std::to_string(path) + ", maxBlockLength " + std::to_string(k.maxBlock));
      Features features(k.maxBlock);
      Instance plugin(k.uri, k.rate, k.maxBlock > 0 ? features.list() : nullptr);
      ASSERT_TRUE(plugin.ok());
      plugin.activate();
      const Planar in = test_audio(k.channels, 60000, k.rate);
      Planar got(in.size(), std::vector<float>(in[0].size())), want = got;
      Reference ref(k.channels, k.rate, path);
      size_t first = 0;
      for (size_t b = 0; first < in[0].size(); ++b) {
        const uint32_t n = uint32_t(std::min<size_t>(kBlocks[b % std::size(kBlocks)], in[0].size() - first));
        plugin.run(in, got, first, n, float(path), b % 3 == 1);
        reference_block(ref, in, want, first, n, library_piece(k));
        first += n;
      }
      ASSERT_TRUE(same_bits(got, want));
    }
  }
}

TEST(Lv2Plugin, ReopensWhenThePathChangesTheCall) {
  // Per block: the control value. At 48000 Hz auto is first-order, so 2 -> 0 -> 2 keeps the
  // history while 2 -> 3 and 3 -> 1 re-open; values between steps go to the nearest, others to auto.
  const float kPaths[] = {2, 2, 0, 2, 3, 3, 1, 1.2f, 0, 3, 2.6f, 7, NAN, 1, 2};
  for (const char *uri : {kMono, kStereo}) {
    SCOPED_TRACE(uri);
    const int channels = std::strcmp(uri, kStereo) == 0 ? 2 : 1;
    Instance plugin(uri, 48000, nullptr);
    ASSERT_TRUE(plugin.ok());
    plugin.activate();
    const Planar in = test_audio(channels, 15 * 1500, 48000);
    Planar got(in.size(), std::vector<float>(in[0].size())), want = got;
    Reference ref(channels, 48000, 2);
    for (size_t b = 0; b < std::size(kPaths); ++b) {
      const float p = kPaths[b];
      ref.set_path(p >= 0.5f && p < 3.5f ? int(p + 0.5f) : kAuto);
      plugin.run(in, got, b * 1500, 1500, p, false);
      ref.block(in, want, b * 1500, 1500);
    }
    ASSERT_TRUE(same_bits(got, want));
  }
}

TEST(Lv2Plugin, ActivateStartsAfresh) {
  for (const char *uri : {kMono, kStereo}) {
    SCOPED_TRACE(uri);
    const int channels = std::strcmp(uri, kStereo) == 0 ? 2 : 1;
    Instance plugin(uri, 44100, nullptr);
    ASSERT_TRUE(plugin.ok());
    const Planar in = test_audio(channels, 8000, 44100);
    Planar got(in.size(), std::vector<float>(in[0].size()));
    plugin.activate();
    plugin.run(in, got, 0, 3000, kAuto, false);  // leaves history and a tail in progress
    plugin.deactivate();
    plugin.activate();
    plugin.run(in, got, 0, 8000, kAuto, false);
    Reference ref(channels, 44100, kAuto);
    ASSERT_TRUE(same_bits(got, ref.run(in, 8000)));
  }
}

#ifdef DCR_LV2_COUNT_ALLOCATIONS
// The stereo plugin's work buffer holds the host's maxBlockLength of frames up to 2^20 (8 MiB of
// words); a host that announces more gets that and its blocks in pieces, not a buffer of its size.
TEST(Lv2Realtime, TheStereoWorkBufferIsBoundedWhateverTheHostAnnounces) {
  if (!allocations_are_seen()) GTEST_SKIP() << "the allocator is not this program's (valgrind's takes its calls)";
  const size_t most = (size_t(1) << 20) * 2 * sizeof(int32_t);
  struct Case {
    int32_t maxBlock;
    size_t largest;  // the largest allocation instantiate makes
  } const cases[] = {{4096, 4096 * 2 * sizeof(int32_t)}, {1 << 20, most}, {(1 << 20) + 1, most}, {1 << 24, most}, {INT32_MAX, most}};
  const LV2_Descriptor *d = descriptor(kStereo);
  ASSERT_NE(d, nullptr);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.maxBlock);
    Features features(c.maxBlock);
    g_largest_allocation = 0;
    g_counting = true;
    LV2_Handle h = d->instantiate(d, 48000, DCR_LV2_DIR "/dcr.lv2/", features.list());
    g_counting = false;
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(g_largest_allocation, c.largest);
    d->cleanup(h);
  }
}

TEST(Lv2Realtime, RunAndConnectPortAllocateNothing) {
  for (const char *uri : {kMono, kStereo}) {
    SCOPED_TRACE(uri);
    const int channels = std::strcmp(uri, kStereo) == 0 ? 2 : 1;
    const LV2_Descriptor *d = descriptor(uri);
    ASSERT_NE(d, nullptr);
    Features features(2048);
    LV2_Handle h = d->instantiate(d, 48000, DCR_LV2_DIR "/dcr.lv2/", features.list());
    ASSERT_NE(h, nullptr);
    d->activate(h);
    const Planar in = test_audio(channels, 20000, 48000);
    Planar out(in.size(), std::vector<float>(in[0].size()));
    float path = 0;
    const float kPaths[] = {0, 1, 2, 3};
    size_t first = 0;
    g_allocator_calls = 0;
    g_counting = true;
    for (size_t b = 0; first < in[0].size(); ++b) {
      const uint32_t n = uint32_t(std::min<size_t>(kBlocks[b % std::size(kBlocks)], in[0].size() - first));
      for (int c = 0; c < channels; ++c) {
        d->connect_port(h, uint32_t(c), const_cast<float *>(in[c].data() + first));
        d->connect_port(h, uint32_t(channels + c), out[c].data() + first);
      }
      path = kPaths[b % 4];
      d->connect_port(h, uint32_t(2 * channels), &path);
      d->run(h, n);
      first += n;
    }
    g_counting = false;
    EXPECT_EQ(g_allocator_calls, 0);
    d->deactivate(h);
    d->cleanup(h);
  }
}
#endif

// --- Through real hosts, on WAV files ----------------------------------------------------------

#if defined(DCR_LV2_HAVE_SNDFILE) && defined(DCR_LV2_HOST_TOOLS)
std::string work_file(const std::string &name) { return std::string(DCR_LV2_WORK) + "/" + name; }

void write_wav(const std::string &path, const Planar &x, uint32_t rate) {
  SF_INFO info{};
  info.samplerate = int(rate);
  info.channels = int(x.size());
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE *f = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(f, nullptr) << path << ": " << sf_strerror(nullptr);
  std::vector<float> frames(x[0].size() * x.size());
  for (size_t i = 0; i < x[0].size(); ++i)
    for (size_t c = 0; c < x.size(); ++c) frames[i * x.size() + c] = x[c][i];
  ASSERT_EQ(sf_writef_float(f, frames.data(), sf_count_t(x[0].size())), sf_count_t(x[0].size()));
  sf_close(f);
}

Planar read_wav(const std::string &path) {
  SF_INFO info{};
  SNDFILE *f = sf_open(path.c_str(), SFM_READ, &info);
  if (f == nullptr) {
    ADD_FAILURE() << path << ": " << sf_strerror(nullptr);
    return {};
  }
  EXPECT_EQ(info.format & SF_FORMAT_SUBMASK, SF_FORMAT_FLOAT) << path;
  std::vector<float> frames(size_t(info.frames) * size_t(info.channels));
  EXPECT_EQ(sf_readf_float(f, frames.data(), info.frames), info.frames);
  sf_close(f);
  Planar x(size_t(info.channels), std::vector<float>(size_t(info.frames)));
  for (size_t i = 0; i < size_t(info.frames); ++i)
    for (size_t c = 0; c < x.size(); ++c) x[c][i] = frames[i * x.size() + c];
  return x;
}

int shell(const std::string &command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs `host` over a fixture for each plugin and path, and compares with the library in blocks
// of `hostBlock` frames.
template <typename Host>
void through_host(const char *name, size_t hostBlock, Host command) {
  struct Fixture {
    const char *uri;
    int channels;
    uint32_t rate;
  };
  for (const Fixture &fx : {Fixture{kMono, 1, 44100}, Fixture{kStereo, 2, 96000}}) {
    const std::string stem = std::string(name) + (fx.channels == 1 ? "-mono" : "-stereo");
    const std::string input = work_file(stem + "-in.wav");
    write_wav(input, test_audio(fx.channels, 30000, fx.rate), fx.rate);
    const Planar in = read_wav(input);  // what the host reads
    for (int path = kAuto; path <= kHighPrecision; ++path) {
      SCOPED_TRACE(stem + ", path " + std::to_string(path));
      const std::string output = work_file(stem + "-out" + std::to_string(path) + ".wav");
      std::remove(output.c_str());
      ASSERT_EQ(shell(command(fx.uri, path, input, output)), 0);
      Reference ref(fx.channels, fx.rate, path);
      ASSERT_TRUE(same_bits(read_wav(output), ref.run(in, hostBlock)));
    }
  }
}

std::string quoted(const std::string &s) { return "'" + s + "'"; }

TEST(Lv2Hosts, Lv2applyEqualsTheLibraryFrameByFrame) {
  if (shell("command -v lv2apply >/dev/null") != 0) GTEST_SKIP() << "lv2apply (lilv-utils) is not installed";
  // lv2apply runs the plugin one frame per call.
  through_host("lv2apply", 1, [](const char *uri, int path, const std::string &in, const std::string &out) {
    return "LV2_PATH=" + quoted(DCR_LV2_DIR) + " lv2apply -i " + quoted(in) + " -o " + quoted(out) +
           " -c path " + std::to_string(path) + " " + uri;
  });
}

TEST(Lv2Hosts, FfmpegEqualsTheLibraryInItsFrames) {
  if (shell("command -v ffmpeg >/dev/null") != 0) GTEST_SKIP() << "ffmpeg is not installed";
  if (shell("ffmpeg -hide_banner -filters 2>/dev/null | grep -q ' lv2 '") != 0)
    GTEST_SKIP() << "this ffmpeg has no lv2 filter";
  // asetnsamples fixes ffmpeg's frames, and so the blocks the plugin sees, at 1000 frames.
  through_host("ffmpeg", 1000, [](const char *uri, int path, const std::string &in, const std::string &out) {
    std::string escaped;
    for (const char *c = uri; *c != '\0'; ++c) escaped += *c == ':' ? std::string("\\:") : std::string(1, *c);
    return "LV2_PATH=" + quoted(DCR_LV2_DIR) + " ffmpeg -nostdin -v error -y -i " + quoted(in) +
           " -af \"asetnsamples=n=1000:p=0,lv2=p='" + escaped + "':c='path=" + std::to_string(path) +
           "'\" -c:a pcm_f32le " + quoted(out);
  });
}
#else
TEST(Lv2Hosts, NeedLibsndfileAndAPlainBuild) {
  GTEST_SKIP() << "lv2apply and ffmpeg are not run: they need libsndfile here and a module built "
                  "without sanitizers, whose runtimes they do not load";
}
#endif

}  // namespace
