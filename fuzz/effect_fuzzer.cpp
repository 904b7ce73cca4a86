// SPDX-License-Identifier: Apache-2.0
// Fuzz harness for the Android effect (plugins/android): a program of commands, well-formed and
// not (any code, size, NULL data or reply, psize/vsize, reply room; the reply sometimes the command
// itself), and process calls of any length, in place or not, on an instance of either effect.
// After every call: nothing written outside the buffers given (guard bytes), the reply written
// only within the room the caller gave and *replySize never grown, a separate input never written,
// and every result 0 or one of the errors the effect documents.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "dcr_effect.h"
#include "effect_api.h"
#include "fuzz_input.h"

// Drives the effect through its exported library table, as a host would: the entry point creates
// one instance, runs up to 96 operations picked by the fuzz bytes, and releases it. Harness builds
// each operation; everything but audio goes through its command(), which compares the buffers
// before and after the call, while process() makes its own checks. The operations share only the
// instance behind the handle, so a configuration or an enable from one of them shapes how later
// ones behave. The handle must have been created first, since the Harness methods dereference it
// without a test.
extern "C" const audio_effect_library_t AELI;

namespace {

using dcr_fuzz::Reader;

// Also the size of one frame of eight 4-byte samples, the widest that process() leaves room for.
constexpr size_t kGuard = 32;
constexpr unsigned char kFill = 0xA7;

// A buffer of `n` bytes between guard bytes.
struct Guarded {
  std::vector<unsigned char> bytes;
  // The payload starts with the same fill as the guards, so bytes a test doesn't set still have a
  // known value.
  explicit Guarded(size_t n) : bytes(n + 2 * kGuard, kFill) {}
  unsigned char *data() { return bytes.data() + kGuard; }
  size_t size() const { return bytes.size() - 2 * kGuard; }
  bool guards_intact() const {
    // Walks inwards from both ends at once: i = 0 tests the first and the last byte.
    for (size_t i = 0; i < kGuard; ++i)
      if (bytes[i] != kFill || bytes[bytes.size() - 1 - i] != kFill) return false;
    return true;
  }
};

// Table entries are drawn for 224 of the 256 values of b; the others take a further byte as the
// format, whatever it is.
uint8_t pick_format(Reader &r) {
  static const uint8_t k[] = {AUDIO_FORMAT_PCM_FLOAT, AUDIO_FORMAT_PCM_16_BIT, AUDIO_FORMAT_PCM_32_BIT,
                              AUDIO_FORMAT_PCM_8_24_BIT, AUDIO_FORMAT_PCM_8_BIT, AUDIO_FORMAT_PCM_24_BIT_PACKED, 0};
  const uint8_t b = r.u8();
  return b < 224 ? k[b % 7] : r.u8();
}
uint32_t pick_mask(Reader &r) {
  static const uint32_t k[] = {AUDIO_CHANNEL_OUT_STEREO, AUDIO_CHANNEL_OUT_MONO, AUDIO_CHANNEL_OUT_5POINT1,
                               AUDIO_CHANNEL_OUT_7POINT1, AUDIO_CHANNEL_OUT_QUAD, AUDIO_CHANNEL_IN_STEREO,
                               AUDIO_CHANNEL_IN_MONO, AUDIO_CHANNEL_INDEX_MASK(3), AUDIO_CHANNEL_INDEX_MASK(4),
                               AUDIO_CHANNEL_INDEX_MASK(8), AUDIO_CHANNEL_INDEX_MASK(9), 0, 0x40000003u};
  const uint8_t b = r.u8();
  return b < 224 ? k[b % 13] : r.u32();
}
size_t pick_frames(Reader &r) {
  static const size_t k[] = {0, 1, 2, 17, 192, 240, 480, 960, 1024, 1025, 4096};
  const uint8_t b = r.u8();
  return b < 200 ? k[b % 11] : r.u16() % 9000;
}
// Leans towards sizes just below, at and just above those of the structures commands carry, where
// a wrong length check would show.
uint32_t pick_size(Reader &r) {
  static const uint32_t k[] = {0, 1, 3, 4, 5, 8, 12, 16, 20, sizeof(effect_config_t) - 1, sizeof(effect_config_t),
                               sizeof(effect_config_t) + 1, 64, 255};
  const uint8_t b = r.u8();
  return b < 200 ? k[b % 14] : r.u8();
}

struct Harness {
  effect_handle_t h = nullptr;
  // One command with the given pieces; checks what may be written where.
  int32_t command(uint32_t code, uint32_t cmdSize, Guarded &cmd, bool cmdNull, bool replySizeNull, uint32_t room,
                  Guarded &reply, bool replyNull, bool replyIsCmd) {
    // Goes in as the room and comes out as the bytes used, so it is a local copy that can be
    // compared with room afterwards.
    uint32_t replySize = room;
    // A null reply takes precedence over a reply that shares the command's memory.
    void *replyData = replyNull ? nullptr : replyIsCmd ? cmd.data() : reply.data();
    // Whole vectors, guards included, so the comparisons below also cover the bytes around the
    // payload.
    const std::vector<unsigned char> cmdBefore = cmd.bytes, replyBefore = reply.bytes;
    const int32_t r = (*h)->command(h, code, cmdSize, cmdNull ? nullptr : cmd.data(),
                                    replySizeNull ? nullptr : &replySize, replyData);
    EXPECT(cmd.guards_intact());
    EXPECT(reply.guards_intact());
    EXPECT(r == 0 || r == -EINVAL || r == -ENOMEM || r == -EPERM);
    if (!replySizeNull) EXPECT(replySize <= room);
    // Results of -EPERM and failed SET_CONFIG commands are exempt from the nothing-written rule,
    // but their replies are still held to the reported size below.
    if (r != 0 && r != -EPERM && code != EFFECT_CMD_SET_CONFIG) {
      // Refused: nothing written.
      EXPECT(cmd.bytes == cmdBefore);
      EXPECT(reply.bytes == replyBefore);
      EXPECT(replySizeNull || replySize == room);
    }
    if (!replyIsCmd) EXPECT(cmd.bytes == cmdBefore);  // the command is only read
    // The reply only within what *replySize now says.
    if (!replyNull && !replyIsCmd && !replySizeNull)
      for (size_t i = kGuard + replySize; i < reply.bytes.size(); ++i) EXPECT(reply.bytes[i] == replyBefore[i]);
    return r;
  }

  // The result is not looked at: a refused configuration is a fair outcome, and later operations
  // carry on with whatever state the effect is in.
  void set_config(Reader &r) {
    effect_config_t c{};
    for (buffer_config_t *b : {&c.inputCfg, &c.outputCfg}) {
      b->format = pick_format(r);
      b->channels = pick_mask(r);
      b->samplingRate = dcr_fuzz::pick_rate(r);
      b->buffer.frameCount = pick_frames(r);
      b->accessMode = uint8_t(r.u8() % 4);
      const uint8_t m = r.u8();
      // Mostly every field is marked as valid; otherwise a random subset of the low six bits.
      b->mask = m < 200 ? uint16_t(EFFECT_CONFIG_ALL) : uint16_t(m & 0x3F);
    }
    if (r.u8() < 200) {  // mostly equal sides, as the server sends them
      c.outputCfg.format = c.inputCfg.format;
      c.outputCfg.channels = c.inputCfg.channels;
      c.outputCfg.samplingRate = c.inputCfg.samplingRate;
      c.outputCfg.buffer.frameCount = c.inputCfg.buffer.frameCount;
      // Only the input's access mode is settled here; the output keeps its random one, from 0 to
      // 3.
      c.inputCfg.accessMode = EFFECT_BUFFER_ACCESS_READ;
    }
    Guarded cmd(sizeof c), reply(4);
    memcpy(cmd.data(), &c, sizeof c);
    command(EFFECT_CMD_SET_CONFIG, sizeof c, cmd, false, false, 4, reply, false, false);
  }

  // Lays out a parameter command as header, 4-byte id, then value. Bits of kind then spoil single
  // pieces: 4 the id, 8 and 16 the two sizes in the header, 32 the command size and 64 the reply
  // room. The bytes stay where they were, so the header can disagree with what follows it.
  void param(Reader &r) {
    static const char *const kValues[] = {"auto", "16", "first-order", "high-precision", "DCR_Process", ""};
    const uint8_t kind = r.u8();
    const bool get = kind & 1;
    uint32_t id = kind & 2 ? DCR_EFFECT_PARAM_CALL : DCR_EFFECT_PARAM_PATH;
    if (kind & 4) id = r.u32();
    const char *v = kValues[r.u8() % 6];
    uint32_t psize = 4, vsize = uint32_t(strlen(v));
    if (kind & 8) psize = r.u8();
    if (kind & 16) vsize = r.u8();
    Guarded cmd(256), reply(256);
    const effect_param_t hd = {0, psize, vsize};
    memcpy(cmd.data(), &hd, sizeof hd);
    memcpy(cmd.data() + sizeof hd, &id, 4);
    memcpy(cmd.data() + sizeof hd + 4, v, strlen(v));
    // The value starts at the next multiple of 4 after the parameter. For "first-order" with psize
    // 4 that is 12 + 4 + 11 = 27 bytes; a psize of 5 would count as 8.
    uint32_t size = uint32_t(sizeof hd + (psize + 3) / 4 * 4 + vsize);
    // A get carries no value, only the header and the parameter.
    if (get) size = uint32_t(sizeof hd + psize);
    if (kind & 32) size = pick_size(r);
    // Spoiled sizes can add up to more than the buffer (psize and vsize of 255 give 12 + 256 + 255
    // = 523), and a claim beyond it would let the effect rightly read out of bounds.
    if (size > 256) size = 256;
    const uint32_t room = kind & 64 ? pick_size(r) : 256;
    const uint32_t code = get ? EFFECT_CMD_GET_PARAM : kind & 128 ? EFFECT_CMD_SET_PARAM_DEFERRED : EFFECT_CMD_SET_PARAM;
    // The reply shares the command's buffer only for a get, and only then is the extra byte
    // consumed.
    command(code, size, cmd, false, false, room, reply, false, get && (r.u8() & 1));
  }

  void raw(Reader &r) {
    const uint8_t c = r.u8();
    // Mostly codes 0 to 21, now and then the first proprietary one or any 32-bit value.
    const uint32_t code = c < 240 ? c % 22 : c < 248 ? uint32_t(EFFECT_CMD_FIRST_PROPRIETARY) : r.u32();
    const uint32_t size = pick_size(r);
    const uint8_t flags = r.u8();
    Guarded cmd(256), reply(256);
    // Bytes past size keep the fill value.
    for (size_t i = 0; i < size && i < 256; ++i) cmd.data()[i] = r.u8();
    const uint32_t room = pick_size(r);
    command(code, size, cmd, flags & 1, flags & 2, room, reply, flags & 4, flags & 8);
  }

  void simple(Reader &r) {
    static const uint32_t k[] = {EFFECT_CMD_ENABLE, EFFECT_CMD_DISABLE, EFFECT_CMD_RESET, EFFECT_CMD_INIT,
                                 EFFECT_CMD_SET_PARAM_COMMIT, EFFECT_CMD_GET_CONFIG};
    const uint32_t code = k[r.u8() % 6];
    Guarded cmd(4), reply(sizeof(effect_config_t));
    // Each command gets the room its reply needs: a whole configuration, a 4-byte status, or
    // nothing for RESET, which is also sent with null reply pointers.
    const uint32_t room = code == EFFECT_CMD_GET_CONFIG ? sizeof(effect_config_t) : code == EFFECT_CMD_RESET ? 0 : 4;
    command(code, 0, cmd, true, code == EFFECT_CMD_RESET, room, reply, code == EFFECT_CMD_RESET, false);
  }

  void process(Reader &r) {
    const size_t frames = pick_frames(r);
    const uint8_t flags = r.u8();
    const size_t bytes = frames * 32;  // room for 8 channels of 4-byte samples, whatever is configured
    Guarded in(bytes), out(bytes);
    dcr_fuzz::fill(r, in.data(), bytes, 4);
    dcr_fuzz::fill(r, out.data(), bytes, 4);
    const bool inPlace = flags & 1;
    audio_buffer_t a{}, b{};
    a.frameCount = b.frameCount = frames;
    a.raw = in.data();
    b.raw = inPlace ? in.data() : out.data();
    // Mismatched counts. At the widest layout the extra frame would fall exactly on the 32 guard
    // bytes after the output, so writing it shows.
    if (flags & 2) b.frameCount = frames + 1;
    const std::vector<unsigned char> inBefore = in.bytes;
    const int32_t res = (*h)->process(h, &a, &b);
    EXPECT(res == 0 || res == -EINVAL || res == -ENODATA);
    EXPECT(in.guards_intact());
    EXPECT(out.guards_intact());
    // The input may change only when an in-place call succeeds; a failed one must leave it as it
    // was.
    if (!inPlace || res != 0) EXPECT(in.bytes == inBefore);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  Reader r(data, size);
  static const effect_uuid_t kUuids[] = {DCR_EFFECT_INSERT_UUID_INIT, DCR_EFFECT_PRE_PROCESSING_UUID_INIT,
                                         DCR_EFFECT_TYPE_UUID_INIT};
  // 0 and 1 are the two effects that can be created. 2 passes the type's UUID and 3 a null
  // pointer, and both must be refused.
  const uint8_t which = r.u8() % 4;
  Harness hs;
  effect_descriptor_t d;
  const int32_t created = which == 3 ? AELI.create_effect(nullptr, 0, 0, &hs.h)
                                     : AELI.create_effect(&kUuids[which], int32_t(r.u32()), 1, &hs.h);
  EXPECT((which < 2) == (created == 0));
  // Looking up a descriptor must accept and refuse the same UUIDs as creation does.
  EXPECT((which < 2) == (AELI.get_descriptor(which == 3 ? nullptr : &kUuids[which], &d) == 0));
  // Nothing was created, so there is nothing to drive or release.
  if (created != 0) return 0;
  for (int ops = 0; ops < 96 && !r.empty(); ++ops) {
    // Four in ten operations process audio, two each configure or send a simple command, and one
    // each sends a parameter or a raw command.
    switch (r.u8() % 10) {
      case 0:
      case 1: hs.set_config(r); break;
      case 2:
      case 3: hs.simple(r); break;
      case 4: hs.param(r); break;
      case 5: hs.raw(r); break;
      default: hs.process(r); break;
    }
  }
  EXPECT(AELI.release_effect(hs.h) == 0);
  return 0;
}
