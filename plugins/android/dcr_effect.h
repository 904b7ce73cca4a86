/* SPDX-License-Identifier: Apache-2.0 */
/*
 * libdcr_effect.so: DC removal as a platform audio effect. What callers of the effect (an
 * application's AudioEffect, a HAL, audio_effects.xml) need to name it and talk to it.
 *
 * One type, two implementations (generated once for this library; they never change):
 *   type         96fdc35a-9884-4d99-aa29-7fc07f2e38aa  DC removal
 *   insert       0279e09e-526f-42a2-a411-dd1b6cbe3416  playback: output streams and the output mix
 *   pre-process  60408135-2bbc-4dd9-a728-fb701e755235  capture: mic, camcorder, voice_communication...
 *
 * Parameters (SET_PARAM, SET_PARAM_DEFERRED + SET_PARAM_COMMIT, GET_PARAM): the parameter is one
 * uint32_t (psize 4), the value the characters of a name (vsize their count; SET_PARAM also takes
 * one terminating NUL, GET_PARAM returns none).
 *   DCR_EFFECT_PARAM_PATH  read-write: auto, 16, first-order or high-precision. auto (the default)
 *                          takes DCR_Process for 16-bit audio up to 48000 Hz, DCR_Process_24 for
 *                          the other formats up to 48000 Hz and DCR_Process_24_High_Precision above
 *                          (16-bit audio widened); 16 takes 16-bit audio only (float is refused
 *                          so that the platform converts); first-order and high-precision name
 *                          the 32-bit call for every format.
 *   DCR_EFFECT_PARAM_CALL  read-only: the library call in use, DCR_Process, DCR_Process_24 or
 *                          DCR_Process_24_High_Precision, or none before a configuration.
 */
#ifndef DCR_ANDROID_DCR_EFFECT_H
#define DCR_ANDROID_DCR_EFFECT_H

#define DCR_EFFECT_TYPE_UUID "96fdc35a-9884-4d99-aa29-7fc07f2e38aa"
#define DCR_EFFECT_INSERT_UUID "0279e09e-526f-42a2-a411-dd1b6cbe3416"
#define DCR_EFFECT_PRE_PROCESSING_UUID "60408135-2bbc-4dd9-a728-fb701e755235"

/* The same, as effect_uuid_t initialisers. */
#define DCR_EFFECT_TYPE_UUID_INIT {0x96fdc35au, 0x9884u, 0x4d99u, 0xaa29u, {0x7f, 0xc0, 0x7f, 0x2e, 0x38, 0xaa}}
#define DCR_EFFECT_INSERT_UUID_INIT {0x0279e09eu, 0x526fu, 0x42a2u, 0xa411u, {0xdd, 0x1b, 0x6c, 0xbe, 0x34, 0x16}}
#define DCR_EFFECT_PRE_PROCESSING_UUID_INIT \
  {0x60408135u, 0x2bbcu, 0x4dd9u, 0xa728u, {0xfb, 0x70, 0x1e, 0x75, 0x52, 0x35}}

enum { DCR_EFFECT_PARAM_PATH = 0, DCR_EFFECT_PARAM_CALL = 1 };

#endif
