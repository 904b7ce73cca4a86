// SPDX-License-Identifier: Apache-2.0
// The library's face and the effect's commands as applications can send them: AELI, the
// descriptors, creating and releasing; every command with sizes, pointers and replies that do not
// fit (-EINVAL, nothing touched outside the buffers given, the reply left alone); the parameters.
#include <errno.h>
#include <gtest/gtest.h>
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "server.h"

namespace {

using dcr_android_test::kInsert;
using dcr_android_test::kPreProcessing;
using dcr_android_test::library;
using dcr_android_test::Server;

// Drives the effect from outside, as a client would: the library's function table for descriptors
// and handles, and the Server helper for commands, parameters and configurations. Most tests walk
// a table of rows, and the tests of refused input give each row a new Server, so one refusal
// cannot hide behind the state another left. A refusal is checked twice, by its return code and by
// what must not have changed: the bytes of the buffers, the reply size, the call in use or the off
// state. The parameter tests instead keep one Server and follow its state from step to step, so
// their statements depend on their order.
bool same(const effect_uuid_t &a, const effect_uuid_t &b) { return memcmp(&a, &b, sizeof a) == 0; }

TEST(EffectLibrary, AeliDescribesTwoEffectsOfOneType) {
  const audio_effect_library_t *lib = library();
  ASSERT_NE(lib, nullptr);
  // The four letters are packed with the first in the highest byte: 0x41, 0x45, 0x4C, 0x54 give
  // 0x41454C54, whatever the byte order of the machine.
  EXPECT_EQ(lib->tag, uint32_t('A') << 24 | uint32_t('E') << 16 | uint32_t('L') << 8 | uint32_t('T'));
  EXPECT_EQ(lib->version, 0x30000u);
  const effect_uuid_t type = DCR_EFFECT_TYPE_UUID_INIT;
  // The flags are compared for equality, so an extra flag fails the test just as a missing one
  // does.
  struct Want {
    effect_uuid_t uuid;
    uint32_t flags;
  } const wants[] = {{kInsert, EFFECT_FLAG_TYPE_INSERT | EFFECT_FLAG_INSERT_FIRST},
                     {kPreProcessing, EFFECT_FLAG_TYPE_PRE_PROC}};
  for (const Want &w : wants) {
    effect_descriptor_t d;
    // The descriptor starts without a single zero byte, so the NULs looked for below can only have
    // been written by get_descriptor.
    memset(&d, 0x55, sizeof d);
    ASSERT_EQ(lib->get_descriptor(&w.uuid, &d), 0);
    EXPECT_TRUE(same(d.type, type));
    EXPECT_TRUE(same(d.uuid, w.uuid));
    EXPECT_EQ(d.apiVersion, 0x20000u);
    EXPECT_EQ(d.flags, w.flags);
    // The search stops at the end of the array: a name that filled it completely would have no
    // terminator, and a caller printing it would run into the next field.
    EXPECT_NE(memchr(d.name, '\0', sizeof d.name), nullptr);
    EXPECT_NE(memchr(d.implementor, '\0', sizeof d.implementor), nullptr);
    // The instance's descriptor is the library's.
    effect_handle_t h = nullptr;
    ASSERT_EQ(lib->create_effect(&w.uuid, 7, 3, &h), 0);
    effect_descriptor_t e;
    ASSERT_EQ((*h)->get_descriptor(h, &e), 0);
    // `e` is uninitialised and `d` began as 0x55, so comparing the whole structures also expects
    // both calls to fill every byte, those behind a name's NUL included.
    EXPECT_EQ(memcmp(&d, &e, sizeof d), 0);
    EXPECT_EQ((*h)->get_descriptor(h, nullptr), -EINVAL);
    // There is no reverse stream. The two _REVERSE configuration commands are refused to match, in
    // the table of CommandsThatDoNotFitAreRefusedAndTouchNothing.
    EXPECT_EQ((*h)->process_reverse, nullptr);
    EXPECT_EQ(lib->release_effect(h), 0);
  }
}

// Two kinds of refusal are kept apart: a well-formed UUID that names no effect gives -ENOENT, a
// missing pointer or a foreign handle gives -EINVAL.
TEST(EffectLibrary, UnknownAndNullUuidsAndHandlesAreRefused) {
  const audio_effect_library_t *lib = library();
  ASSERT_NE(lib, nullptr);
  const effect_uuid_t type = DCR_EFFECT_TYPE_UUID_INIT;  // a type, not an implementation
  const effect_uuid_t none = {0xec7178ec, 0xe5e1, 0x4432, 0xa3f4, {0x46, 0x57, 0xe6, 0x79, 0x52, 0x10}};
  effect_uuid_t near = kInsert;
  // One flipped bit in the last byte: a lookup that compared less than the whole UUID would take
  // this one for kInsert.
  near.node[5] ^= 1;
  for (const effect_uuid_t &u : {type, none, near}) {
    effect_descriptor_t d;
    memset(&d, 0x55, sizeof d);
    EXPECT_EQ(lib->get_descriptor(&u, &d), -ENOENT);
    EXPECT_EQ(reinterpret_cast<unsigned char *>(&d)[0], 0x55);
    // The handle starts as a recognisable address that is compared but never used as a handle. A
    // refused create that stored null would show as clearly as one that stored an instance.
    effect_handle_t h = reinterpret_cast<effect_handle_t>(&d);
    EXPECT_EQ(lib->create_effect(&u, 0, 0, &h), -ENOENT);
    EXPECT_EQ(h, reinterpret_cast<effect_handle_t>(&d));  // untouched
  }
  effect_descriptor_t d;
  EXPECT_EQ(lib->get_descriptor(nullptr, &d), -EINVAL);
  EXPECT_EQ(lib->get_descriptor(&kInsert, nullptr), -EINVAL);
  effect_handle_t h = nullptr;
  EXPECT_EQ(lib->create_effect(nullptr, 0, 0, &h), -EINVAL);
  EXPECT_EQ(lib->create_effect(&kInsert, 0, 0, nullptr), -EINVAL);
  EXPECT_EQ(lib->release_effect(nullptr), -EINVAL);
  // The handle passed below is a valid address, but the interface pointer behind it is null, so
  // release_effect has to look one level down to see that it is not one of its own.
  const struct effect_interface_s *stranger = nullptr;
  EXPECT_EQ(lib->release_effect(&stranger), -EINVAL);
}

// A command's data and reply inside guard bytes.
struct Buffers {
  // Each vector holds 64 guard bytes, 512 usable bytes and 64 guard bytes. data() and answer()
  // point behind the front guard, so a write up to 64 bytes outside either end stays in the vector
  // and shows when the whole vector is compared.
  static constexpr size_t kGuard = 64;
  // Command and reply have different fills, so bytes copied from one to the other are noticed.
  std::vector<unsigned char> cmd = std::vector<unsigned char>(512 + 2 * kGuard, 0xA5);
  std::vector<unsigned char> reply = std::vector<unsigned char>(512 + 2 * kGuard, 0x5A);
  unsigned char *data() { return cmd.data() + kGuard; }
  unsigned char *answer() { return reply.data() + kGuard; }
};

// A row with this value passes no replySize pointer at all, so the table cannot also use it as a
// real size.
enum : uint32_t { kNull = 0xFFFFFFFFu };  // replySize: a NULL pointer

// Size and pointer are separate fields so that a row can make them disagree: bytes announced with
// a NULL pointer, or a valid pointer with size 0.
struct Bad {
  const char *what;
  uint32_t code;
  uint32_t cmdSize;
  bool cmdNull;
  uint32_t replySize;  // kNull for a NULL replySize
  bool replyNull;
};

// The sizes are taken as given and not checked against the command, since some rows need a header
// that lies about them.
effect_param_t param_header(uint32_t psize, uint32_t vsize) { return {0, psize, vsize}; }

TEST(EffectCommands, CommandsThatDoNotFitAreRefusedAndTouchNothing) {
  // The rows with cfg - 1 and cfg + 1 close in on the configuration's size from both sides: only
  // exactly sizeof(effect_config_t) may pass.
  const uint32_t cfg = sizeof(effect_config_t), par = sizeof(effect_param_t);
  const Bad table[] = {
      {"INIT with data", EFFECT_CMD_INIT, 4, false, 4, false},
      {"INIT without reply", EFFECT_CMD_INIT, 0, true, 4, true},
      {"INIT with a small reply", EFFECT_CMD_INIT, 0, true, 3, false},
      {"INIT with a NULL replySize", EFFECT_CMD_INIT, 0, true, kNull, false},
      {"SET_CONFIG too small", EFFECT_CMD_SET_CONFIG, cfg - 1, false, 4, false},
      {"SET_CONFIG too large", EFFECT_CMD_SET_CONFIG, cfg + 1, false, 4, false},
      {"SET_CONFIG NULL", EFFECT_CMD_SET_CONFIG, cfg, true, 4, false},
      {"SET_CONFIG without reply", EFFECT_CMD_SET_CONFIG, cfg, false, 0, false},
      {"SET_CONFIG_REVERSE", EFFECT_CMD_SET_CONFIG_REVERSE, cfg, false, 4, false},
      {"GET_CONFIG small reply", EFFECT_CMD_GET_CONFIG, 0, true, cfg - 1, false},
      {"GET_CONFIG NULL reply", EFFECT_CMD_GET_CONFIG, 0, true, cfg, true},
      {"GET_CONFIG with data", EFFECT_CMD_GET_CONFIG, 4, false, cfg, false},
      {"GET_CONFIG_REVERSE", EFFECT_CMD_GET_CONFIG_REVERSE, 0, true, cfg, false},
      {"RESET with data", EFFECT_CMD_RESET, 1, false, 4, false},
      {"ENABLE with data", EFFECT_CMD_ENABLE, 4, false, 4, false},
      {"ENABLE small reply", EFFECT_CMD_ENABLE, 0, true, 2, false},
      {"DISABLE NULL reply", EFFECT_CMD_DISABLE, 0, true, 4, true},
      {"SET_PARAM shorter than its header", EFFECT_CMD_SET_PARAM, par - 1, false, 4, false},
      {"SET_PARAM NULL", EFFECT_CMD_SET_PARAM, par + 8, true, 4, false},
      {"SET_PARAM without reply", EFFECT_CMD_SET_PARAM, par + 8, false, kNull, false},
      {"SET_PARAM_DEFERRED NULL", EFFECT_CMD_SET_PARAM_DEFERRED, par + 8, true, 0, true},
      {"SET_PARAM_COMMIT with data", EFFECT_CMD_SET_PARAM_COMMIT, 4, false, 4, false},
      {"SET_PARAM_COMMIT without reply", EFFECT_CMD_SET_PARAM_COMMIT, 0, true, 0, false},
      {"GET_PARAM NULL", EFFECT_CMD_GET_PARAM, par + 4, true, 64, false},
      {"GET_PARAM shorter than its header", EFFECT_CMD_GET_PARAM, par - 1, false, 64, false},
      {"GET_PARAM NULL reply", EFFECT_CMD_GET_PARAM, par + 4, false, 64, true},
      {"GET_PARAM NULL replySize", EFFECT_CMD_GET_PARAM, par + 4, false, kNull, false},
      {"SET_DEVICE too small", EFFECT_CMD_SET_DEVICE, 3, false, 4, false},
      {"SET_DEVICE too large", EFFECT_CMD_SET_DEVICE, 8, false, 4, false},
      {"SET_DEVICE NULL", EFFECT_CMD_SET_DEVICE, 4, true, 4, false},
      {"SET_INPUT_DEVICE NULL", EFFECT_CMD_SET_INPUT_DEVICE, 4, true, 4, false},
      {"SET_AUDIO_MODE too small", EFFECT_CMD_SET_AUDIO_MODE, 0, false, 4, false},
      {"SET_VOLUME empty", EFFECT_CMD_SET_VOLUME, 0, false, 8, false},
      {"SET_VOLUME partial", EFFECT_CMD_SET_VOLUME, 6, false, 8, false},
      {"SET_VOLUME too many", EFFECT_CMD_SET_VOLUME, 33 * 4, false, 8, false},
      {"SET_VOLUME NULL", EFFECT_CMD_SET_VOLUME, 8, true, 8, false},
      {"SET_AUDIO_SOURCE too large", EFFECT_CMD_SET_AUDIO_SOURCE, 5, false, 0, false},
      {"SET_AUDIO_SOURCE NULL", EFFECT_CMD_SET_AUDIO_SOURCE, 4, true, 0, false},
      {"OFFLOAD too small", EFFECT_CMD_OFFLOAD, 4, false, 4, false},
      {"OFFLOAD without reply", EFFECT_CMD_OFFLOAD, 8, false, 0, false},
      {"feature configs", EFFECT_CMD_GET_FEATURE_SUPPORTED_CONFIGS, 8, false, 64, false},
      {"feature config", EFFECT_CMD_GET_FEATURE_CONFIG, 8, false, 64, false},
      {"set feature config", EFFECT_CMD_SET_FEATURE_CONFIG, 8, false, 64, false},
      {"a vendor's command", EFFECT_CMD_FIRST_PROPRIETARY, 4, false, 4, false},
      {"an unknown command", 21, 0, true, 4, false},
  };
  for (const Bad &b : table) {
    Server s;
    ASSERT_TRUE(s.ok());
    Buffers buf;
    // A plausible command body, so that only the named fault is wrong.
    const effect_param_t h = param_header(4, b.cmdSize >= par + 4 ? b.cmdSize - par - 4 : 0);
    // For a command of par + 8 bytes the header says psize 4 and vsize 4, which adds up. Below par
    // + 4 the value size is set to 0, because the unsigned subtraction would wrap to a huge
    // number.
    memcpy(buf.data(), &h, sizeof h);
    const std::vector<unsigned char> cmdBefore = buf.cmd, replyBefore = buf.reply;
    uint32_t replySize = b.replySize;
    const int32_t r = s.command(b.code, b.cmdSize, b.cmdNull ? nullptr : buf.data(),
                                b.replySize == kNull ? nullptr : &replySize, b.replyNull ? nullptr : buf.answer());
    EXPECT_EQ(r, -EINVAL) << b.what;
    // For kNull rows the variable was never handed over and is trivially equal; for the others
    // this shows that a refusal does not rewrite the caller's size.
    EXPECT_EQ(replySize, b.replySize) << b.what;
    EXPECT_TRUE(buf.reply == replyBefore) << b.what << ": the reply was written";
    EXPECT_TRUE(buf.cmd == cmdBefore) << b.what << ": the command was written";
    // The instance is as it was: still off.
    std::vector<float> x(2);
    // process() asks whether the effect is off and faded out before it asks for a configuration,
    // so an untouched instance answers -ENODATA. Had a refused ENABLE switched it on, the missing
    // configuration would give -EINVAL instead.
    EXPECT_EQ(s.process(x.data(), x.data(), 1), -ENODATA) << b.what;
  }
}

TEST(EffectCommands, ParameterCommandsWhoseSizesReachPastTheCommandAreRefused) {
  struct Case {
    const char *what;
    uint32_t code;
    // psize and vsize are what the header claims, cmdSize is what is delivered. The value starts
    // at psize rounded up to a multiple of 4, so psize 9 already needs 12 bytes where the second
    // row delivers 8.
    uint32_t psize, vsize, cmdSize, replySize;
  };
  const uint32_t par = sizeof(effect_param_t);
  // The wrapping rows are chosen so that 32-bit sums look right. 0xFFFFFFFD rounded up to a
  // multiple of 4 becomes 0, and with vsize 4 the total is par + 4, exactly cmdSize. With psize 4
  // and vsize 0xFFFFFFF8 the total wraps to par - 4, less than was delivered. Sizes must therefore
  // be compared without adding them in 32 bits first.
  const Case table[] = {
      {"vsize past the end", EFFECT_CMD_SET_PARAM, 4, 5, par + 4 + 4, 4},
      {"psize past the end", EFFECT_CMD_SET_PARAM, 9, 0, par + 8, 4},
      {"bytes after the value", EFFECT_CMD_SET_PARAM, 4, 4, par + 4 + 4 + 1, 4},
      {"psize wrapping", EFFECT_CMD_SET_PARAM, 0xFFFFFFFDu, 4, par + 4, 4},
      {"vsize wrapping", EFFECT_CMD_SET_PARAM, 4, 0xFFFFFFF8u, par + 4, 4},
      {"deferred, vsize past the end", EFFECT_CMD_SET_PARAM_DEFERRED, 4, 8, par + 4 + 4, 0},
      {"GET: psize past the end", EFFECT_CMD_GET_PARAM, 8, 64, par + 4, 128},
      {"GET: more than the padded parameter", EFFECT_CMD_GET_PARAM, 4, 64, par + 8, 128},
      {"GET: psize wrapping", EFFECT_CMD_GET_PARAM, 0xFFFFFFFFu, 64, par + 4, 128},
      {"GET: reply too small for the value", EFFECT_CMD_GET_PARAM, 4, 64, par + 4, par + 4 + 3},
      {"GET: reply too small for the parameter", EFFECT_CMD_GET_PARAM, 4, 64, par + 4, par + 2},
  };
  for (const Case &c : table) {
    Server s;
    ASSERT_TRUE(s.ok());
    Buffers buf;
    const effect_param_t h = param_header(c.psize, c.vsize);
    memcpy(buf.data(), &h, sizeof h);
    // The id and the name are valid ones, so the sizes alone are the reason for a refusal: psize 4
    // and vsize 4 in a command of par + 8 bytes would set the path.
    const uint32_t id = DCR_EFFECT_PARAM_PATH;
    memcpy(buf.data() + sizeof h, &id, 4);
    memcpy(buf.data() + sizeof h + 4, "auto", 4);
    const std::vector<unsigned char> cmdBefore = buf.cmd, replyBefore = buf.reply;
    // In the GET rows this is the room for the answer. The path of a new instance is "auto", four
    // characters, so par + 4 + 3 is one byte short and par + 2 cannot even hold the parameter.
    uint32_t replySize = c.replySize;
    EXPECT_EQ(s.command(c.code, c.cmdSize, buf.data(), &replySize, buf.answer()), -EINVAL) << c.what;
    EXPECT_EQ(replySize, c.replySize) << c.what;
    EXPECT_TRUE(buf.reply == replyBefore) << c.what;
    EXPECT_TRUE(buf.cmd == cmdBefore) << c.what;
  }
}

TEST(EffectCommands, ConfigurationsTheEffectDoesNotTakeAreRefused) {
  struct Case {
    const char *what;
    uint8_t inFormat, outFormat;
    uint32_t inRate, outRate, inMask, outMask;
    // Input and output have their own fields because several rows are wrong only in that the two
    // sides differ.
    uint8_t access;
  };
  const uint32_t st = AUDIO_CHANNEL_OUT_STEREO;
  const uint8_t fl = AUDIO_FORMAT_PCM_FLOAT, w = EFFECT_BUFFER_ACCESS_WRITE;
  // The channel limit is tried in both ways of naming channels: 0x1FF sets nine position bits, the
  // index mask counts nine channels. 0x40000003 has just two low bits set, so its refusal comes
  // from the representation in the top two bits and not from the count. 0x80000000 is 2^31, the
  // first rate that no longer fits a signed 32-bit number.
  const Case table[] = {
      {"8-bit", AUDIO_FORMAT_PCM_8_BIT, AUDIO_FORMAT_PCM_8_BIT, 48000, 48000, st, st, w},
      {"packed 24", AUDIO_FORMAT_PCM_24_BIT_PACKED, AUDIO_FORMAT_PCM_24_BIT_PACKED, 48000, 48000, st, st, w},
      {"unknown format", 0, 0, 48000, 48000, st, st, w},
      {"unequal formats", fl, AUDIO_FORMAT_PCM_16_BIT, 48000, 48000, st, st, w},
      {"unequal rates", fl, fl, 48000, 44100, st, st, w},
      {"rate 0", fl, fl, 0, 0, st, st, w},
      {"rate past 2^31 - 1", fl, fl, 0x80000000u, 0x80000000u, st, st, w},
      {"unequal channel counts", fl, fl, 48000, 48000, st, AUDIO_CHANNEL_OUT_MONO, w},
      {"no channels", fl, fl, 48000, 48000, 0, 0, w},
      {"9 channels", fl, fl, 48000, 48000, 0x1FF, 0x1FF, w},
      {"9 indexed channels", fl, fl, 48000, 48000, AUDIO_CHANNEL_INDEX_MASK(9), AUDIO_CHANNEL_INDEX_MASK(9), w},
      {"representation 1", fl, fl, 48000, 48000, 0x40000003u, 0x40000003u, w},
      {"output access READ", fl, fl, 48000, 48000, st, st, EFFECT_BUFFER_ACCESS_READ},
  };
  for (const Case &c : table) {
    Server s;
    ASSERT_TRUE(s.ok());
    effect_config_t cfg = Server::config(c.inFormat, c.inMask, c.inRate, 256, nullptr, nullptr, c.access);
    // config() fills both sides from one set of values; the output side is overwritten here with
    // the row's own.
    cfg.outputCfg.format = c.outFormat;
    cfg.outputCfg.samplingRate = c.outRate;
    cfg.outputCfg.channels = c.outMask;
    EXPECT_EQ(s.set_config(cfg), -EINVAL) << c.what;
    // "none" is what call_name gives while `configured` is false, so a refused first configuration
    // has not left the instance half configured.
    EXPECT_EQ(s.get_param(DCR_EFFECT_PARAM_CALL), "none") << c.what;
  }
  // Path 16 takes 16-bit audio only, so the server falls back to it.
  Server s;
  ASSERT_EQ(s.set_param(DCR_EFFECT_PARAM_PATH, "16"), 0);
  EXPECT_EQ(s.join(AUDIO_FORMAT_PCM_FLOAT, AUDIO_CHANNEL_OUT_STEREO, 48000, 256, nullptr, nullptr), -EINVAL);
  // At 96000 Hz the "auto" path would choose DCR_Process_24_High_Precision for 16-bit audio.
  // DCR_Process therefore shows that the named path decides, and that the refused float
  // configuration did not disturb it.
  EXPECT_EQ(s.join(AUDIO_FORMAT_PCM_16_BIT, AUDIO_CHANNEL_OUT_STEREO, 96000, 256, nullptr, nullptr), 0);
  EXPECT_EQ(s.get_param(DCR_EFFECT_PARAM_CALL), "DCR_Process");
}

TEST(EffectCommands, GetConfigReportsTheLastAcceptedConfiguration) {
  Server s;
  ASSERT_TRUE(s.ok());
  // Only the two addresses matter here. The configuration announces 160 frames, far more than this
  // array holds, so process must not be called in this test.
  float buf[8];
  effect_config_t want =
      Server::config(AUDIO_FORMAT_PCM_FLOAT, AUDIO_CHANNEL_IN_STEREO, 16000, 160, buf, buf + 4, EFFECT_BUFFER_ACCESS_ACCUMULATE);
  ASSERT_EQ(s.set_config(want), 0);
  effect_config_t bad = want;
  // Changing the input side alone makes the rates unequal, 8000 against 16000, which is refused.
  // GET_CONFIG below must still return `want`.
  bad.inputCfg.samplingRate = 8000;
  ASSERT_EQ(s.set_config(bad), -EINVAL);
  unsigned char got[sizeof(effect_config_t) + 8];
  memset(got, 0x33, sizeof got);
  // The size goes in as the room available, 8 bytes more than needed, and must come back as the
  // bytes written. The 0x33 behind the structure shows that the spare room was not used.
  uint32_t size = sizeof got;
  ASSERT_EQ(s.command(EFFECT_CMD_GET_CONFIG, 0, nullptr, &size, got), 0);
  EXPECT_EQ(size, sizeof(effect_config_t));
  EXPECT_EQ(memcmp(got, &want, sizeof want), 0);
  EXPECT_EQ(got[sizeof want], 0x33);
  // Only the fields a side's mask names valid change: a new rate, the format's byte ignored.
  effect_config_t rate = want;
  for (buffer_config_t *b : {&rate.inputCfg, &rate.outputCfg}) {
    b->mask = EFFECT_CONFIG_SMP_RATE;
    b->samplingRate = 96000;
    // The 8-bit format would be refused if it were read, so the success below depends on the mask
    // being respected.
    b->format = AUDIO_FORMAT_PCM_8_BIT;
  }
  ASSERT_EQ(s.set_config(rate), 0);
  // The new rate has also chosen the call again, without the path being set anew: "auto" with
  // float audio at 96000 Hz takes the high-precision call.
  EXPECT_EQ(s.get_param(DCR_EFFECT_PARAM_CALL), "DCR_Process_24_High_Precision");
  effect_config_t now;
  size = sizeof now;
  ASSERT_EQ(s.command(EFFECT_CMD_GET_CONFIG, 0, nullptr, &size, &now), 0);
  EXPECT_EQ(now.inputCfg.samplingRate, 96000u);
  // Format, access mode and buffer were not named in the mask, so they must still be those of
  // `want`.
  EXPECT_EQ(now.outputCfg.format, AUDIO_FORMAT_PCM_FLOAT);
  EXPECT_EQ(now.outputCfg.accessMode, EFFECT_BUFFER_ACCESS_ACCUMULATE);
  EXPECT_EQ(now.inputCfg.buffer.raw, static_cast<void *>(buf));
}

TEST(EffectCommands, NotificationsAreAcceptedWithoutEffect) {
  Server s;
  ASSERT_TRUE(s.ok());
  uint32_t v[2] = {1u << 24, 1u << 23};
  EXPECT_EQ(s.command(EFFECT_CMD_SET_VOLUME, sizeof v, v, nullptr, nullptr), 0);  // NULL reply
  uint32_t rs = 8;
  // The 7s are markers: a volume written into the reply would replace them.
  uint32_t r[2] = {7, 7};
  EXPECT_EQ(s.command(EFFECT_CMD_SET_VOLUME, sizeof v, v, &rs, r), 0);
  EXPECT_EQ(r[0], 7u);  // no volume returned
  for (uint32_t code : {EFFECT_CMD_SET_DEVICE, EFFECT_CMD_SET_INPUT_DEVICE, EFFECT_CMD_SET_AUDIO_MODE}) {
    uint32_t arg = 2;
    EXPECT_EQ(s.status(code, 4, &arg), 0);
    // The same command without any reply must be accepted too, unlike INIT or ENABLE, which are
    // refused when the reply is missing.
    EXPECT_EQ(s.command(code, 4, &arg, nullptr, nullptr), 0);
  }
  uint32_t source = 1;
  EXPECT_EQ(s.command(EFFECT_CMD_SET_AUDIO_SOURCE, 4, &source, nullptr, nullptr), 0);
  effect_offload_param_t off = {true, 5};
  EXPECT_EQ(s.status(EFFECT_CMD_OFFLOAD, sizeof off, &off), 0);
  std::vector<float> x(2);
  EXPECT_EQ(s.process(x.data(), x.data(), 1), -ENODATA);  // still off
}

TEST(EffectParameters, PathAndCallByName) {
  Server s;
  ASSERT_TRUE(s.ok());
  EXPECT_EQ(s.get_param(DCR_EFFECT_PARAM_PATH), "auto");
  EXPECT_EQ(s.get_param(DCR_EFFECT_PARAM_CALL), "none");
  struct Case {
    const char *path;
    uint8_t format;
    uint32_t rate;
    const char *call;
  };
  // One Server goes through the rows in order, so each path is set while the previous row's
  // configuration is still in force. The row before "16" is a 16-bit one, the format that path
  // needs; keep this in mind when adding or moving rows.
  const Case table[] = {
      {"auto", AUDIO_FORMAT_PCM_FLOAT, 48000, "DCR_Process_24"},
      {"auto", AUDIO_FORMAT_PCM_FLOAT, 96000, "DCR_Process_24_High_Precision"},
      {"auto", AUDIO_FORMAT_PCM_16_BIT, 48000, "DCR_Process"},
      {"auto", AUDIO_FORMAT_PCM_16_BIT, 96000, "DCR_Process_24_High_Precision"},
      {"first-order", AUDIO_FORMAT_PCM_16_BIT, 96000, "DCR_Process_24"},
      {"16", AUDIO_FORMAT_PCM_16_BIT, 192000, "DCR_Process"},
      {"high-precision", AUDIO_FORMAT_PCM_8_24_BIT, 16000, "DCR_Process_24_High_Precision"},
  };
  for (const Case &c : table) {
    ASSERT_EQ(s.set_param(DCR_EFFECT_PARAM_PATH, c.path), 0) << c.path;
    ASSERT_EQ(s.join(c.format, AUDIO_CHANNEL_OUT_STEREO, c.rate, 64, nullptr, nullptr), 0) << c.path;
    EXPECT_EQ(s.get_param(DCR_EFFECT_PARAM_PATH), c.path);
    EXPECT_EQ(s.get_param(DCR_EFFECT_PARAM_CALL), c.call) << c.path << " " << c.rate;
  }
  // With a terminating NUL too; nothing else. Names as long as the effect's buffer for them (15
  // and 16 bytes, with and without a NUL) are refused, and nothing is written past it.
  EXPECT_EQ(s.set_param(DCR_EFFECT_PARAM_PATH, std::string("auto", 5)), 0);
  // set_param strips one trailing NUL and refuses any other: "auto" with two NULs shrinks to 5
  // bytes and memchr finds the one left. 15 letters still fit the 16-byte buffer with their
  // terminator and fail only in parse_path; 16 letters, with or without a NUL behind them, are
  // stopped by the length check before anything is copied.
  for (const std::string &bad : std::vector<std::string>{"Auto", "auto ", "", std::string("au\0to", 5), std::string("auto\0\0", 6),
                                std::string(40, 'a'), "first_order", std::string(15, 'a'), std::string(16, 'a'),
                                std::string(16, 'a') + '\0', "high-precision\n\n"})
    EXPECT_EQ(s.set_param(DCR_EFFECT_PARAM_PATH, bad), -EINVAL) << bad;
  EXPECT_EQ(s.get_param(DCR_EFFECT_PARAM_PATH), "auto");
  // The id is checked before the value, so even the name of a real call is answered with -EPERM.
  EXPECT_EQ(s.set_param(DCR_EFFECT_PARAM_CALL, "DCR_Process"), -EPERM);  // read-only
  EXPECT_EQ(s.set_param(7, "auto"), -EINVAL);
  // get_param in params.cpp returns null for an id it does not know; the helper turns the
  // resulting status into text that cannot be mistaken for a name.
  EXPECT_EQ(s.get_param(7), "error " + std::to_string(-EINVAL));
}

TEST(EffectParameters, DeferredTakesEffectAtCommit) {
  Server s;
  ASSERT_TRUE(s.ok());
  ASSERT_EQ(s.join(AUDIO_FORMAT_PCM_FLOAT, AUDIO_CHANNEL_OUT_STEREO, 48000, 64, nullptr, nullptr), 0);
  // 4 bytes for the parameter id and 14 for "high-precision", sent without a terminating NUL.
  std::vector<unsigned char> cmd(sizeof(effect_param_t) + 4 + 14);
  const effect_param_t h = {0, 4, 14};
  const uint32_t id = DCR_EFFECT_PARAM_PATH;
  memcpy(cmd.data(), &h, sizeof h);
  memcpy(cmd.data() + sizeof h, &id, 4);
  memcpy(cmd.data() + sizeof h + 4, "high-precision", 14);
  // The name is parsed at once, so a wrong one would be refused here and not at the commit; only
  // the call of set_path waits.
  EXPECT_EQ(s.command(EFFECT_CMD_SET_PARAM_DEFERRED, uint32_t(cmd.size()), cmd.data(), nullptr, nullptr), 0);
  EXPECT_EQ(s.get_param(DCR_EFFECT_PARAM_PATH), "auto");
  EXPECT_EQ(s.status(EFFECT_CMD_SET_PARAM_COMMIT), 0);
  EXPECT_EQ(s.get_param(DCR_EFFECT_PARAM_PATH), "high-precision");
  // Float audio at 48000 Hz runs through DCR_Process_24 on "auto", so the commit has changed the
  // call of the running configuration without a new join.
  EXPECT_EQ(s.get_param(DCR_EFFECT_PARAM_CALL), "DCR_Process_24_High_Precision");
  EXPECT_EQ(s.status(EFFECT_CMD_SET_PARAM_COMMIT), 0);  // nothing pending
}

TEST(EffectParameters, GetParamAnswersWithTheParameterPaddedAndAnUnknownOneWithAStatus) {
  Server s;
  ASSERT_TRUE(s.ok());
  // A 6-byte parameter: not one of the effect's; its bytes come back, padded to 8, with a status.
  unsigned char buf[64];
  memset(buf, 0xEE, sizeof buf);
  const effect_param_t h = {0, 6, 16};
  memcpy(buf, &h, sizeof h);
  memcpy(buf + sizeof h, "abcdef", 6);
  // The request asks for a 12-byte header, 6 parameter bytes padded to 8 and up to 16 value bytes,
  // 36 in all, so 40 is enough and the reply size is not what goes wrong.
  uint32_t rs = 40;
  // Command and reply share one buffer, so the effect must not lose the parameter while it writes
  // the answer. The command itself succeeds; that the parameter is unknown is told only by the
  // status in the reply.
  ASSERT_EQ(s.command(EFFECT_CMD_GET_PARAM, sizeof h + 6, buf, &rs, buf), 0);
  effect_param_t got;
  memcpy(&got, buf, sizeof got);
  EXPECT_EQ(got.status, -EINVAL);
  EXPECT_EQ(got.psize, 6u);
  EXPECT_EQ(got.vsize, 0u);
  // Header and padded parameter, 12 + 8 = 20 bytes: without a value nothing more is counted.
  EXPECT_EQ(rs, sizeof h + 8);
  // The two padding bytes were 0xEE before the call, so they must have been written as zeros and
  // not just skipped.
  EXPECT_EQ(memcmp(buf + sizeof h, "abcdef\0\0", 8), 0);
  EXPECT_EQ(buf[sizeof h + 8], 0xEE);
}

}  // namespace
