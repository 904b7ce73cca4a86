// SPDX-License-Identifier: Apache-2.0
// Fuzz harness for block-split invariance: a stream of blocks processed whole on one instance and
// in fuzz-chosen whole-frame pieces that keep each block's silence class on another must give the
// same bytes and the same record. The one difference by design: in the 32-bit formats, once a
// tail ends inside a piece the instance is idle and the rest of the block is copied through,
// where the whole block zeroes it.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "fuzz_input.h"
#include "instance/state.h"

namespace {

using dcr_fuzz::Reader;

[[noreturn]] void fail(const char *what, size_t at) {
  fprintf(stderr, "split invariance broken: %s (sample %zu)\n", what, at);
  abort();
}

bool sounding(int width, const uint8_t *p) {
  if (width == 2) {
    int16_t s;
    memcpy(&s, p, 2);
    return s != 0;
  }
  int32_t s;
  memcpy(&s, p, 4);
  return s < -65536 || s > 65535;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  Reader r(data, size);
  const int entry = r.u8() % 3;
  const int width = entry == dcr_fuzz::kPcm16 ? 2 : 4;
  const int32_t channels = 1 + r.u8() % 2;
  const uint32_t rate = dcr_fuzz::pick_rate(r);
  alignas(DCR_INSTANCE_ALIGN) unsigned char blockA[DCR_INSTANCE_BYTES] = {}, blockB[DCR_INSTANCE_BYTES] = {};
  DCR_State *a = DCR_Open(blockA, channels, rate, 0);
  DCR_State *b = DCR_Open(blockB, channels, rate, 0);
  const size_t frameBytes = size_t(width) * size_t(channels);

  for (int block = 0; block < 8 && !r.empty(); ++block) {
    const size_t frames = r.u16() % 2500;
    const size_t bytes = frames * frameBytes;
    std::vector<uint8_t> in(bytes), outA(bytes), outB(bytes);
    dcr_fuzz::fill(r, in.data(), bytes, width);
    std::vector<bool> frameSound(frames, false);
    bool blockSound = false;
    for (size_t f = 0; f < frames; ++f) {
      for (int c = 0; c < channels; ++c) frameSound[f] = frameSound[f] || sounding(width, &in[f * frameBytes + size_t(c) * size_t(width)]);
      blockSound = blockSound || frameSound[f];
    }

    uint32_t inBytes = uint32_t(bytes), outBytes = uint32_t(bytes);
    dcr_fuzz::call(entry, a, in.data(), &inBytes, outA.data(), &outBytes);

    // Cut points; in a block with sound, a piece without sound joins the next piece.
    std::vector<size_t> cuts;
    size_t start = 0;
    bool pieceSound = false;
    for (size_t f = 0; f < frames; ++f) {
      pieceSound = pieceSound || frameSound[f];
      const bool cutHere = (r.u8() & 7) == 0 && f + 1 < frames;
      if (cutHere && (!blockSound || pieceSound)) {
        cuts.push_back(f + 1 - start);
        start = f + 1;
        pieceSound = false;
      }
    }
    if (frames > start) {
      if (blockSound && !pieceSound && !cuts.empty()) {
        cuts.back() += frames - start;
      } else {
        cuts.push_back(frames - start);
      }
    }

    size_t pos = 0;
    size_t copiedFrom = frames;  // first frame that B copied through after its tail ended
    for (size_t piece : cuts) {
      const bool wasActive = b->idle == 0;
      uint32_t ib = uint32_t(piece * frameBytes), ob = ib;
      dcr_fuzz::call(entry, b, in.data() + pos * frameBytes, &ib, outB.data() + pos * frameBytes, &ob);
      pos += piece;
      if (!blockSound && wasActive && b->idle == 1 && copiedFrom == frames) copiedFrom = pos;
    }

    for (size_t i = 0; i < bytes; i += size_t(width)) {
      if (i / frameBytes >= copiedFrom) {
        // After the tail ended: B copied its input through, the whole block gave zeros.
        if (memcmp(&outB[i], &in[i], size_t(width)) != 0) fail("copied-through piece differs from input", i);
        for (int k = 0; k < width; ++k)
          if (outA[i + size_t(k)] != 0) fail("whole block is not zero after the tail", i);
      } else if (memcmp(&outA[i], &outB[i], size_t(width)) != 0) {
        fail("output differs", i / size_t(width));
      }
    }
    if (memcmp(blockA, blockB, sizeof blockA) != 0) fail("records differ", 0);
  }
  return 0;
}
