// SPDX-License-Identifier: Apache-2.0
// Sizing, opening and reconfiguring instances.
#include <gtest/gtest.h>

#include "support.h"

using dcr_test::Instance;

TEST(Instance, BufferSizeIs128AndNullIsIgnored) {
  int32_t size = -1;
  DCR_GetBufferSize(&size);
  EXPECT_EQ(size, 128);
  DCR_GetBufferSize(nullptr);
}

TEST(Instance, NullBlockOrHandleGivesNull) {
  EXPECT_EQ(DCR_Open(nullptr, 2, 48000, 0), nullptr);
  EXPECT_EQ(DCR_ReConfig(nullptr, 2, 48000, 0), nullptr);
  DCR_Close(nullptr);
  dump_buf();
}

struct RateCase {
  uint32_t rate;
  int32_t row;
};

class RateRow : public ::testing::TestWithParam<RateCase> {};

// Every rate with settings of its own, and unlisted rates on both sides of 48000 Hz.
INSTANTIATE_TEST_SUITE_P(Rates, RateRow,
                         ::testing::Values(RateCase{192000, 0}, RateCase{96000, 1},
                                           RateCase{48000, 2}, RateCase{44100, 3},
                                           RateCase{32000, 4}, RateCase{24000, 5},
                                           RateCase{22050, 6}, RateCase{16000, 7},
                                           RateCase{12000, 8}, RateCase{11025, 9},
                                           RateCase{8000, 10}, RateCase{0, 10},
                                           RateCase{48001, 10}, RateCase{88200, 10},
                                           RateCase{0xFFFFFFFFu, 10}));

TEST_P(RateRow, OpenConfiguresAndClears) {
  // Start from a block full of garbage: the open must not leave any of it in the record.
  alignas(8) unsigned char block[DCR_INSTANCE_BYTES];
  memset(block, 0xA5, sizeof block);
  DCR_State *h = DCR_Open(block, 3, GetParam().rate, -7);
  ASSERT_EQ(h, reinterpret_cast<DCR_State *>(block));
  EXPECT_EQ(h->channels, 3);
  EXPECT_EQ(h->reserved, -7);
  EXPECT_EQ(h->sampleRate, GetParam().rate);
  EXPECT_EQ(h->rateIndex, GetParam().row);
  for (int c = 0; c < 2; ++c) {
    EXPECT_EQ(h->x1[c], 0);
    EXPECT_EQ(h->x2[c], 0);
    EXPECT_EQ(h->acc16[c], 0);
    EXPECT_EQ(h->acc[c], 0);
    EXPECT_EQ(h->y2[c], 0);
  }
  EXPECT_EQ(h->idle, 1);
  EXPECT_EQ(h->tailCount, 0);
  EXPECT_EQ(h->tailGain, 32767);
  // Both coefficient sets are written whatever the rate.
  EXPECT_EQ(h->b0, 32766);
  EXPECT_EQ(h->b1, -32766);
  EXPECT_EQ(uint32_t(h->b1), 0xFFFF8002u);
  EXPECT_EQ(h->a1, 32764);
  EXPECT_EQ(h->hpA1, 2147448863);
  EXPECT_EQ(h->hpGain, 2147448863);
  EXPECT_EQ(h->hpA2, -1073707040);
}

TEST(Instance, ReConfigMidTailClearsHistoryAndTail) {
  Instance inst(1, 48000);
  dcr_test::process(inst, dcr_test::Path::Pcm16, dcr_test::constant(240, 20000));
  dcr_test::process(inst, dcr_test::Path::Pcm16, dcr_test::constant(600, 0));
  ASSERT_EQ(inst.st().idle, 0);
  ASSERT_EQ(inst.st().tailCount, 600);
  ASSERT_NE(inst.st().tailGain, 32767);

  ASSERT_EQ(DCR_ReConfig(inst.h, 2, 96000, 5), inst.h);
  EXPECT_EQ(inst.st().channels, 2);
  EXPECT_EQ(inst.st().sampleRate, 96000u);
  EXPECT_EQ(inst.st().reserved, 5);
  EXPECT_EQ(inst.st().rateIndex, 1);
  EXPECT_EQ(inst.st().idle, 1);
  EXPECT_EQ(inst.st().tailCount, 0);
  EXPECT_EQ(inst.st().tailGain, 32767);
  EXPECT_EQ(inst.st().acc16[0], 0);
  EXPECT_EQ(inst.st().x1[0], 0);
  // 48000 Hz to 96000 Hz: the first-order set keeps its values beside the second-order set.
  EXPECT_EQ(inst.st().b0, 32766);
  EXPECT_EQ(inst.st().b1, -32766);
  EXPECT_EQ(inst.st().a1, 32764);
  EXPECT_EQ(inst.st().hpA1, 2147448863);
}
