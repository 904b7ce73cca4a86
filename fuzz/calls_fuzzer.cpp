// SPDX-License-Identifier: Apache-2.0
// Fuzz harness: a program of calls on one or two instances (open, reconfigure and processing on
// any entry point with any counts, in place or not, with null pointers now and then), checking on
// every call what the header promises, then the whole program again on fresh instances, which
// must give the same bytes.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "fuzz_input.h"
#include "instance/state.h"

namespace {

using dcr_fuzz::Reader;

// memcmp that accepts empty ranges (whose pointers may be null).
bool same(const uint8_t *a, const uint8_t *b, size_t n) { return n == 0 || memcmp(a, b, n) == 0; }

// Counts are in bytes, not frames. 112 of the 256 values of b take a table entry, eight values for
// each of the 14, so empty ranges and counts that split a sample or a frame come up often; b = 13
// gives 3840. The rest fall in 0 to 16383.
uint32_t pick_bytes(Reader &r) {
  const uint8_t b = r.u8();
  static const uint32_t kSmall[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 16, 960, 3840};
  if (b < 112) return kSmall[b % 14];
  return r.u16() % 16384;
}

// Looks only at the whole frames in the first n bytes: with n = 7 in 16-bit stereo that is 4
// bytes, and an n below one frame counts as silent. Silence is exactly 0 for 16-bit samples but
// -65536 to 65535 for 32-bit ones. channels must not be 0, as it goes into a divisor; execute()
// calls this only when it is 1 or 2.
bool silent_frames(const uint8_t *in, uint32_t n, int width, int32_t channels) {
  const uint32_t frameBytes = uint32_t(width) * uint32_t(channels);
  const uint32_t whole = n / frameBytes * frameBytes;
  for (uint32_t i = 0; i < whole; i += uint32_t(width)) {
    if (width == 2) {
      int16_t s;
      memcpy(&s, in + i, 2);
      if (s != 0) return false;
    } else {
      int32_t s;
      memcpy(&s, in + i, 4);
      if (s < -65536 || s > 65535) return false;
    }
  }
  return true;
}

void check_record(const DCR_State &st) {
  EXPECT(st.idle == 0 || st.idle == 1);
  // Tested before the tables below are indexed with it.
  EXPECT(st.rateIndex >= 0 && st.rateIndex < DCR_RATE_ROWS);
  const int32_t end = DC_Removal_Hold_Sample_Count_Table[st.rateIndex] +
                      DC_Removal_Ramp_Sample_Count_Table[st.rateIndex];
  // The count stays below hold plus ramp for the current rate, so a reconfiguration to a rate with
  // a shorter total must not leave a larger old count behind.
  EXPECT(st.tailCount >= 0 && st.tailCount < end);
  EXPECT(st.tailGain >= -1 && st.tailGain <= 32767);
  // Being idle fixes the tail as well: the count is 0 and the gain is at its upper limit.
  EXPECT(st.idle == 0 || (st.tailCount == 0 && st.tailGain == 32767));
}

// One FNV-1a pass over the bytes. The hash so far is passed in, so the order of the calls counts
// as well as their data.
uint64_t mix(uint64_t h, const uint8_t *p, size_t n) {
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001b3ull;
  return h;
}

uint64_t execute(const uint8_t *data, size_t size) {
  Reader r(data, size);
  alignas(DCR_INSTANCE_ALIGN) unsigned char blocks[2][DCR_INSTANCE_BYTES];
  memset(blocks, 0xA5, sizeof blocks);  // what a caller's fresh block may hold
  // Null until the first open, so reconfiguring and processing are also tried without an instance.
  DCR_State *handles[2] = {nullptr, nullptr};
  uint64_t hash = 0xcbf29ce484222325ull;
  for (int op = 0; op < 48 && !r.empty(); ++op) {
    const uint8_t code = r.u8();
    const int i = code & 1;
    // Bit 0 picks the instance and the next two bits the operation, where 2 and 3 both mean
    // processing. Code 5, for example, processes on instance 1.
    switch ((code >> 1) % 4) {
      case 0: {
        const int32_t channels = dcr_fuzz::pick_channels(r);
        const uint32_t rate = dcr_fuzz::pick_rate(r);
        // A later open reuses the same block, so the record must come out valid over an earlier
        // instance too, and for odd channel counts and rates.
        handles[i] = DCR_Open(blocks[i], channels, rate, int32_t(r.u8()));
        EXPECT(handles[i] == reinterpret_cast<DCR_State *>(blocks[i]));
        check_record(*handles[i]);
        break;
      }
      case 1: {
        const int32_t channels = dcr_fuzz::pick_channels(r);
        const uint32_t rate = dcr_fuzz::pick_rate(r);
        DCR_State *h = DCR_ReConfig(handles[i], channels, rate, 0);
        // The handle comes back unchanged, which for an instance never opened means null.
        EXPECT(h == handles[i]);
        if (h != nullptr) check_record(*h);
        break;
      }
      default: {
        const int entry = r.u8() % 3;
        const int width = entry == dcr_fuzz::kPcm16 ? 2 : 4;
        const uint32_t inClaim = pick_bytes(r), outClaim = pick_bytes(r);
        const uint8_t flags = r.u8();
        const bool inPlace = flags & 1;
        const bool odd = (flags >> 1) == 0x7F;  // now and then, a null pointer of some kind
        const int nullWhich = odd ? (flags & 0x3) : -1;
        DCR_State *h = handles[i];

        // Buffers of exactly the claimed sizes, so that AddressSanitizer sees any access past them.
        const uint32_t bufBytes = inPlace ? (inClaim > outClaim ? inClaim : outClaim) : inClaim;
        std::vector<uint8_t> inBuf(bufBytes), outBuf(inPlace ? 0 : outClaim);
        dcr_fuzz::fill(r, inBuf.data(), bufBytes, width);
        if (!inPlace && outClaim != 0) memset(outBuf.data(), 0x5A, outClaim);
        uint8_t *in = inBuf.data();
        uint8_t *out = inPlace ? inBuf.data() : outBuf.data();
        // Taken before the call because in-place processing overwrites its own input; the checks
        // below compare against these copies.
        const std::vector<uint8_t> inBefore(inBuf), outBefore(inPlace ? inBuf : outBuf);
        DCR_State before;
        if (h != nullptr) memcpy(&before, h, sizeof before);

        uint32_t inBytes = inClaim, outBytes = outClaim;
        const bool nullIn = nullWhich == 0, nullOut = nullWhich == 1;
        const bool nullInCount = nullWhich == 2, nullOutCount = nullWhich == 3;
        const int32_t result = dcr_fuzz::call(entry, h, nullIn ? nullptr : in, nullInCount ? nullptr : &inBytes,
                                              nullOut ? nullptr : out, nullOutCount ? nullptr : &outBytes);

        uint32_t n = inClaim < outClaim ? inClaim : outClaim;
        // The order matters: before is filled only when h is not null. An instance opened with a
        // channel count other than 1 or 2 still has a handle, but refuses to process.
        const bool refused = h == nullptr || (before.channels != 1 && before.channels != 2) || nullInCount ||
                             nullOutCount || (n != 0 && (nullIn || nullOut));
        if (refused) {
          EXPECT(result == 0);
          EXPECT(inBytes == inClaim && outBytes == outClaim);
          EXPECT((inPlace ? inBuf : outBuf) == outBefore);
          if (h != nullptr) EXPECT(memcmp(&before, h, sizeof before) == 0);
        } else {
          EXPECT(result == int32_t(n));
          // The input count becomes what is left and the output count what was written: claims of
          // 960 and 100 give n = 100, then 860 and 100.
          EXPECT(inBytes == inClaim - n && outBytes == n);
          // Nothing written past n, and the input left alone when not in place.
          EXPECT(same(out + n, outBefore.data() + n, (inPlace ? bufBytes : outClaim) - n));
          if (!inPlace) EXPECT(inBuf == inBefore);
          const uint32_t frameBytes = uint32_t(width) * uint32_t(before.channels);
          const uint32_t whole = n / frameBytes * frameBytes;
          // Bytes after the last whole frame are copied through unprocessed. With n = 7 in 16-bit
          // stereo, the last 3 bytes must equal the input's.
          EXPECT(same(out + whole, inBefore.data() + whole, n - whole));
          const bool silent = silent_frames(inBefore.data(), n, width, before.channels);
          // An idle instance given silence passes it through bit for bit, near-silent 32-bit
          // values included, and its record does not change at all.
          if (silent && before.idle == 1) {
            EXPECT(same(out, inBefore.data(), n));
            EXPECT(memcmp(&before, h, sizeof before) == 0);
          }
          if (!silent) EXPECT(h->idle == 0);
          check_record(*h);
          hash = mix(hash, out, n);
        }
        hash = mix(hash, reinterpret_cast<const uint8_t *>(&result), sizeof result);
        break;
      }
    }
  }
  return hash;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const uint64_t first = execute(data, size);
  // Each run has its own Reader and refilled blocks, so a different hash means the result depended
  // on something other than the fuzz bytes.
  EXPECT(execute(data, size) == first);
  return 0;
}
