/* SPDX-License-Identifier: Apache-2.0 */
/*
 * The platform's audio-effect interface as an effect library meets it: effect control API 2.0,
 * effect library API 3.0. Field order, types and values are the platform's (the names too, so that
 * integrators recognise them); the sizes are checked below for 32-bit (armeabi-v7a) and 64-bit
 * (arm64-v8a) builds. Valid C11 and C++ (the buffer union is anonymous).
 */
#ifndef DCR_ANDROID_EFFECT_API_H
#define DCR_ANDROID_EFFECT_API_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Plain C structures, function tables and constants that the platform and an effect library
   exchange as raw memory. The platform looks up AELI, an audio_effect_library_t, and passes
   create_effect a uuid; the handle it gets back leads to an effect_interface_s, through which
   commands and audio then go until release_effect. SET_CONFIG carries an effect_config_t that
   settles how the audio_buffer_t samples are to be read. Both sides are built separately, so field
   order, widths and values must stay as they are. The assertions at the end compare total sizes,
   so swapping two fields of equal size would still compile. */
typedef struct effect_uuid_s {
  uint32_t timeLow;
  uint16_t timeMid;
  uint16_t timeHiAndVersion;
  uint16_t clockSeq;
  uint8_t node[6];
} effect_uuid_t;

/* 16 + 16 + 4 + 4 + 2 + 2 + 64 + 64 = 172 bytes, with no padding. library.cpp initialises it by
   position, so the order matters there too. */
typedef struct effect_descriptor_s {
  effect_uuid_t type;     /* the kind of effect */
  effect_uuid_t uuid;     /* this implementation */
  uint32_t apiVersion;    /* effect control API, (major << 16) | minor */
  uint32_t flags;         /* EFFECT_FLAG_* */
  uint16_t cpuLoad;       /* 0.1 MIPS units */
  uint16_t memoryUsage;   /* KB */
  char name[64];
  char implementor[64];
} effect_descriptor_t;

typedef struct audio_buffer_s {
  /* Counts frames, not samples or bytes: 256 frames of 16-bit stereo are 512 samples, or 1024
     bytes. */
  size_t frameCount;
  union {
    void *raw;
    float *f32;
    int32_t *s32;
    int16_t *s16;
    uint8_t *u8;
  };
} audio_buffer_t;

typedef struct buffer_provider_s {
  int32_t (*getBuffer)(void *cookie, audio_buffer_t *buffer);
  int32_t (*releaseBuffer)(void *cookie, audio_buffer_t *buffer);
  void *cookie;
} buffer_provider_t;

/* On 64-bit, 16 + 4 + 4 + 24 + 1 + 1 + 2 = 52 bytes, padded to 56 for the pointers' alignment; on
   32-bit, 8 + 8 + 12 + 4 = 32 without padding. */
typedef struct buffer_config_s {
  audio_buffer_t buffer;
  uint32_t samplingRate;
  uint32_t channels;      /* a channel mask */
  buffer_provider_t bufferProvider;
  uint8_t format;         /* AUDIO_FORMAT_* */
  uint8_t accessMode;     /* EFFECT_BUFFER_ACCESS_* */
  /* merge() in config.cpp copies just the fields whose bit is set here; the others keep the values
     of the last accepted configuration. */
  uint16_t mask;          /* EFFECT_CONFIG_*: which fields are valid */
} buffer_config_t;

typedef struct effect_config_s {
  buffer_config_t inputCfg;
  buffer_config_t outputCfg;
} effect_config_t;

/* The parameter (psize bytes), padded up to a multiple of 4, then the value (vsize bytes). */
typedef struct effect_param_s {
  int32_t status;
  uint32_t psize;
  /* Not padded: a SET_PARAM with psize 4 and the value "auto" (vsize 4) must be exactly 12 + 4 + 4
     = 20 bytes. */
  uint32_t vsize;
  /* A flexible array adds nothing to sizeof, which therefore gives the header alone. The value's
     offset depends on psize: it starts at byte 16 for psize 4 and at byte 20 for psize 5. */
  char data[];
} effect_param_t;

struct effect_interface_s;
/* Points to the instance's pointer to its function table. effect_of() compares that pointer with
   the library's own table, then casts the handle to Effect, which is why itfe must be Effect's
   first member. */
typedef const struct effect_interface_s **effect_handle_t;

/* Each returns 0 or a negative errno. */
struct effect_interface_s {
  int32_t (*process)(effect_handle_t self, audio_buffer_t *in, audio_buffer_t *out);
  /* replySize goes both ways: the room in pReplyData on entry, the bytes written on return, such
     as 4 after a status. */
  int32_t (*command)(effect_handle_t self, uint32_t cmdCode, uint32_t cmdSize, void *pCmdData,
                     uint32_t *replySize, void *pReplyData);
  int32_t (*get_descriptor)(effect_handle_t self, effect_descriptor_t *pDescriptor);
  /* NULL in this library's table, which has no reverse stream. */
  int32_t (*process_reverse)(effect_handle_t self, audio_buffer_t *in, audio_buffer_t *out);
};

typedef struct audio_effect_library_s {
  uint32_t tag;           /* AUDIO_EFFECT_LIBRARY_TAG */
  uint32_t version;       /* effect library API, (major << 16) | minor */
  const char *name;
  const char *implementor;
  /* lib_create writes pHandle on success alone; an unknown uuid gives -ENOENT and a failed
     allocation -ENOMEM. */
  int32_t (*create_effect)(const effect_uuid_t *uuid, int32_t sessionId, int32_t ioId,
                           effect_handle_t *pHandle);
  int32_t (*release_effect)(effect_handle_t handle);
  int32_t (*get_descriptor)(const effect_uuid_t *uuid, effect_descriptor_t *pDescriptor);
} audio_effect_library_t;

/* The name of the one symbol the platform looks up in an effect library. */
#define AUDIO_EFFECT_LIBRARY_INFO_SYM_AS_STR "AELI"

/* Version 3.0 becomes 0x00030000, and shifting right by 16 gives back 3. */
#define EFFECT_MAKE_API_VERSION(major, minor) ((((uint32_t)(major)) << 16) | ((uint32_t)(minor)))
#define EFFECT_API_VERSION_MAJOR(v) ((uint32_t)(v) >> 16)
#define EFFECT_CONTROL_API_VERSION EFFECT_MAKE_API_VERSION(2, 0)
#define EFFECT_LIBRARY_API_VERSION EFFECT_MAKE_API_VERSION(3, 0)
#define AUDIO_EFFECT_LIBRARY_TAG \
  ((((uint32_t)'A') << 24) | (((uint32_t)'E') << 16) | (((uint32_t)'L') << 8) | ((uint32_t)'T'))

/* Commands (cmdCode). */
enum {
  EFFECT_CMD_INIT = 0,
  EFFECT_CMD_SET_CONFIG = 1,
  EFFECT_CMD_RESET = 2,
  EFFECT_CMD_ENABLE = 3,
  EFFECT_CMD_DISABLE = 4,
  EFFECT_CMD_SET_PARAM = 5,
  /* Keeps the value pending until SET_PARAM_COMMIT applies it. Its status is the command's return
     value, as no reply carries one. */
  EFFECT_CMD_SET_PARAM_DEFERRED = 6,
  EFFECT_CMD_SET_PARAM_COMMIT = 7,
  EFFECT_CMD_GET_PARAM = 8,
  EFFECT_CMD_SET_DEVICE = 9,
  EFFECT_CMD_SET_VOLUME = 10,
  EFFECT_CMD_SET_AUDIO_MODE = 11,
  EFFECT_CMD_SET_CONFIG_REVERSE = 12,
  EFFECT_CMD_SET_INPUT_DEVICE = 13,
  EFFECT_CMD_GET_CONFIG = 14,
  EFFECT_CMD_GET_CONFIG_REVERSE = 15,
  EFFECT_CMD_GET_FEATURE_SUPPORTED_CONFIGS = 16,
  EFFECT_CMD_GET_FEATURE_CONFIG = 17,
  EFFECT_CMD_SET_FEATURE_CONFIG = 18,
  EFFECT_CMD_SET_AUDIO_SOURCE = 19,
  EFFECT_CMD_OFFLOAD = 20,
  EFFECT_CMD_FIRST_PROPRIETARY = 0x10000
};

/* The command data of EFFECT_CMD_OFFLOAD. */
typedef struct effect_offload_param_s {
  bool isOffload;
  int ioHandle;
} effect_offload_param_t;

/* effect_descriptor_t.flags */
#define EFFECT_FLAG_TYPE_INSERT 0x0u
/* The types are numbers in bits 0-2, not separate flags: PRE_PROC (3) contains the bits of
   AUXILIARY and REPLACE, so compare the whole field. */
#define EFFECT_FLAG_TYPE_AUXILIARY 0x1u
#define EFFECT_FLAG_TYPE_REPLACE 0x2u
#define EFFECT_FLAG_TYPE_PRE_PROC 0x3u
#define EFFECT_FLAG_TYPE_POST_PROC 0x4u
#define EFFECT_FLAG_INSERT_ANY 0x0u
/* The position is likewise a number, in bits 3-4: EXCLUSIVE (0x18) equals FIRST | LAST. */
#define EFFECT_FLAG_INSERT_FIRST 0x8u
#define EFFECT_FLAG_INSERT_LAST 0x10u
#define EFFECT_FLAG_INSERT_EXCLUSIVE 0x18u
#define EFFECT_FLAG_VOLUME_CTRL 0x40u
#define EFFECT_FLAG_VOLUME_IND 0x80u
#define EFFECT_FLAG_DEVICE_IND 0x200u
#define EFFECT_FLAG_INPUT_DIRECT 0x1000u
#define EFFECT_FLAG_INPUT_PROVIDER 0x2000u
#define EFFECT_FLAG_OUTPUT_DIRECT 0x4000u
#define EFFECT_FLAG_OUTPUT_PROVIDER 0x8000u
#define EFFECT_FLAG_HW_ACC_SIMPLE 0x10000u
#define EFFECT_FLAG_HW_ACC_TUNNEL 0x20000u
#define EFFECT_FLAG_AUDIO_MODE_IND 0x40000u
#define EFFECT_FLAG_AUDIO_SOURCE_IND 0x100000u
#define EFFECT_FLAG_OFFLOAD_SUPPORTED 0x400000u
#define EFFECT_FLAG_NO_PROCESS 0x800000u

/* buffer_config_t.accessMode */
enum { EFFECT_BUFFER_ACCESS_WRITE = 0, EFFECT_BUFFER_ACCESS_READ = 1, EFFECT_BUFFER_ACCESS_ACCUMULATE = 2 };

/* buffer_config_t.mask */
#define EFFECT_CONFIG_BUFFER 0x1u
#define EFFECT_CONFIG_SMP_RATE 0x2u
#define EFFECT_CONFIG_CHANNELS 0x4u
#define EFFECT_CONFIG_FORMAT 0x8u
#define EFFECT_CONFIG_ACC_MODE 0x10u
#define EFFECT_CONFIG_PROVIDER 0x20u
#define EFFECT_CONFIG_ALL 0x3Fu

/* buffer_config_t.format: the PCM audio formats. */
enum {
  /* format_taken() accepts 16-bit, 32-bit, 8.24 and float. The last three all occupy 32-bit words,
     so samples_of() treats them alike. */
  AUDIO_FORMAT_PCM_16_BIT = 1,
  AUDIO_FORMAT_PCM_8_BIT = 2,
  AUDIO_FORMAT_PCM_32_BIT = 3,        /* Q0.31 */
  /* 1.0 is 1 << 23 = 8388608, which leaves room above full scale that Q0.31 lacks. */
  AUDIO_FORMAT_PCM_8_24_BIT = 4,      /* Q8.23 */
  AUDIO_FORMAT_PCM_FLOAT = 5,
  AUDIO_FORMAT_PCM_24_BIT_PACKED = 6
};

/* Channel masks. Bits 31-30 give the representation: 0 positional, 2 index. */
#define AUDIO_CHANNEL_OUT_FRONT_LEFT 0x1u
#define AUDIO_CHANNEL_OUT_FRONT_RIGHT 0x2u
#define AUDIO_CHANNEL_OUT_FRONT_CENTER 0x4u
#define AUDIO_CHANNEL_OUT_LOW_FREQUENCY 0x8u
#define AUDIO_CHANNEL_OUT_BACK_LEFT 0x10u
#define AUDIO_CHANNEL_OUT_BACK_RIGHT 0x20u
#define AUDIO_CHANNEL_OUT_SIDE_LEFT 0x200u
#define AUDIO_CHANNEL_OUT_SIDE_RIGHT 0x400u
#define AUDIO_CHANNEL_OUT_MONO 0x1u
#define AUDIO_CHANNEL_OUT_STEREO 0x3u
#define AUDIO_CHANNEL_OUT_QUAD 0x33u
#define AUDIO_CHANNEL_OUT_5POINT1 0x3Fu
/* 0x3F | 0x200 | 0x400: eight bits, so eight channels. */
#define AUDIO_CHANNEL_OUT_7POINT1 0x63Fu
/* Input masks reuse output bits for other positions: 0x10 is mono here but back left for output.
   set_config() therefore compares channel counts, not masks, so 0xC in and 0x3 out agree on 2. */
#define AUDIO_CHANNEL_IN_LEFT 0x4u
#define AUDIO_CHANNEL_IN_RIGHT 0x8u
#define AUDIO_CHANNEL_IN_FRONT 0x10u
#define AUDIO_CHANNEL_IN_BACK 0x20u
#define AUDIO_CHANNEL_IN_MONO 0x10u
#define AUDIO_CHANNEL_IN_STEREO 0xCu
#define AUDIO_CHANNEL_REPRESENTATION_SHIFT 30
#define AUDIO_CHANNEL_REPRESENTATION_POSITION 0u
#define AUDIO_CHANNEL_REPRESENTATION_INDEX 2u
/* n = 2 gives 0x80000003: the top two bits read 2 (index) and the low 30 bits count two channels.
   Keep n at 30 or less, since a larger one runs into the representation bits. */
#define AUDIO_CHANNEL_INDEX_MASK(n) (0x80000000u | ((1u << (n)) - 1u))

/* Sessions */
#define AUDIO_SESSION_OUTPUT_MIX 0
#define AUDIO_SESSION_OUTPUT_STAGE (-1)
#define AUDIO_SESSION_DEVICE (-2)

/* The platform's sizes, 32-bit / 64-bit. */
#if defined(__cplusplus) && __cplusplus >= 201103L
#define DCR_EFFECT_API_ASSERT(cond, what) static_assert(cond, what)
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define DCR_EFFECT_API_ASSERT(cond, what) _Static_assert(cond, what)
#else
/* Before C11 there is no static assertion, so the sizes go unchecked in such builds. */
#define DCR_EFFECT_API_ASSERT(cond, what)
#endif
#define DCR_EFFECT_API_LP64 (sizeof(void *) == 8)
DCR_EFFECT_API_ASSERT(sizeof(effect_uuid_t) == 16, "effect_uuid_t is 16 bytes");
DCR_EFFECT_API_ASSERT(sizeof(effect_descriptor_t) == 172, "effect_descriptor_t is 172 bytes");
DCR_EFFECT_API_ASSERT(sizeof(audio_buffer_t) == (DCR_EFFECT_API_LP64 ? 16 : 8), "audio_buffer_t is 8 / 16 bytes");
DCR_EFFECT_API_ASSERT(sizeof(buffer_provider_t) == (DCR_EFFECT_API_LP64 ? 24 : 12),
                      "buffer_provider_t is 12 / 24 bytes");
DCR_EFFECT_API_ASSERT(sizeof(buffer_config_t) == (DCR_EFFECT_API_LP64 ? 56 : 32), "buffer_config_t is 32 / 56 bytes");
DCR_EFFECT_API_ASSERT(sizeof(effect_config_t) == (DCR_EFFECT_API_LP64 ? 112 : 64), "effect_config_t is 64 / 112 bytes");
/* commands.cpp takes sizeof(effect_param_t) as the offset of the parameter bytes, so this size is
   also part of the command layout. */
DCR_EFFECT_API_ASSERT(sizeof(effect_param_t) == 12, "effect_param_t's header is 12 bytes");
/* 1 byte of bool, 3 of padding and 4 of int; OFFLOAD refuses any other cmdSize. */
DCR_EFFECT_API_ASSERT(sizeof(effect_offload_param_t) == 8, "effect_offload_param_t is 8 bytes");

#ifdef __cplusplus
}
#endif

#endif
