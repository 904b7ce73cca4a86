// SPDX-License-Identifier: Apache-2.0
// The one parse of a WAV (RIFF, RIFX, RF64, BW64), Wave64 or AIFF/AIFC container: its format
// (every field of the format chunk), where the audio starts and how long the header declares it,
// and every other chunk as the bytes it holds, in order, so that the output can carry them over
// byte for byte; and, for the containers libsndfile reads, what the tool cannot carry.
//
// The chunks before the audio are read from the header (at offsets from a file, or from the
// front of a stream, past the audio only where the format chunk follows it); the chunks after it
// come from a file at once, or from a stream once its audio has gone by.
#ifndef DCR_FILTER_CHUNKS_H
#define DCR_FILTER_CHUNKS_H

#include <stddef.h>
#include <stdint.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "declared.h"

namespace dcr_filter {

struct Layout {
  enum Family { kNone, kRiff, kWave64, kAiff } family = kNone;
  std::string form;         // "RIFF", "RIFX", "RF64", "BW64"; "AIFF", "AIFC"; "W64"
  bool bigEndian = false;   // the samples' byte order
  // The chunks before the audio in the file's order, each whole (header, body and pad bytes as
  // they are in the file), the format chunk (fmt, or COMM) among them. An RF64 ds64 is not among
  // them (the writer makes its own).
  std::vector<std::string> head;
  // 0 when the first of `head` is a 28-byte JUNK, which can become a ds64 (-1: none is).
  long reserve = -1;
  // The audio chunk: for AIFF, the SSND offset and block size fields and the `offset` bytes.
  std::string dataPrefix;
  uint64_t dataStart = 0;        // the first byte of audio
  uint64_t dataBytes = 0;        // as declared, when lengthKnown
  bool lengthKnown = false;      // false: a placeholder size, the audio runs to the end
  // Where the audio ends and its pad bytes and the chunks after it begin (UINT64_MAX: the audio
  // runs to the end), and where the container ends by its own size field (UINT64_MAX: unknown).
  uint64_t audioEnd = UINT64_MAX, end = UINT64_MAX;
  bool endInsideAudio = false;   // the container's own size ended inside the audio (end: audioEnd)
  std::vector<std::string> tail; // the chunks after the audio, whole, in order
  std::vector<std::string> lost; // what the output will not carry, in words for the warning
  // From the format chunk, every field of it: the WAV format tag (for WAVE_FORMAT_EXTENSIBLE,
  // 0xFFFE, the tag its sub-format GUID begins with is `subFormat`), channels, rate, the bytes of
  // one frame as stored (nBlockAlign; for AIFF the channels times the bytes its sample size
  // takes), the sample size (wBitsPerSample, AIFF's sampleSize), and `validBits`: how many of
  // those bits the samples hold, wherever the format says fewer than its stored bytes have room
  // for (an extensible WAV's wValidBitsPerSample, a format-1 WAV's or an AIFF's sample size that
  // is not a whole number of bytes or leaves a wider container); 0 where they hold all of them.
  // AIFC's compression type is `compression` ("NONE", "sowt", "fl32", ...; empty for AIFF).
  int formatTag = 0, subFormat = 0;
  int channels = 0, blockAlign = 0, bits = 0, validBits = 0;
  double rate = 0;
  std::string compression;
  bool haveFormat = false;
  // What the header declares of the audio's length, and where the audio starts (the one parse of
  // the container gives both; declared.h describes the kinds).
  Declared declared;
  // A format chunk after the audio (legal, and read from a file): where it sits, so that the
  // chunks taken from after the audio leave it out (it is carried before the audio). 0: none.
  uint64_t formatAfterAudioAt = 0;
  // Set where the container is one this reader takes apart (`form` is set) but its header cannot
  // be read as audio: why, in words for a one-line refusal.
  std::string refusal;
  // FLAC's Vorbis comments ("KEY=value"), to check against what libsndfile carries.
  std::vector<std::string> comments;

  // What the reader of the audio made of its size (the one rule for placeholders): `bytes` of
  // audio, or to the end of the stream.
  void set_audio_bytes(uint64_t bytes);
  void run_to_end();
};

// Wave64's chunk ids are GUIDs; those of its header and of its fmt, data and fact chunks begin
// with the name, and the rest is the same for all.
extern const unsigned char kWave64Riff[16];
std::string wave64_guid(const char *name);

// Reads the container's header up to the audio (and, where the format chunk follows the audio,
// on to it). A container the tool does not write itself gets
// family kNone, with what it knows cannot be carried (FLAC pictures and comments, CAF chunks).
Layout read_layout(const ReadAt &read);

// Takes the chunks after the audio from `bytes`, which begin at audioEnd with the pad bytes (a
// missing pad byte is allowed for). `complete` is false when the stream ended early or the
// bytes were too many to hold.
void read_tail(Layout &layout, const std::string &bytes, bool complete);

// The same from a file of `fileSize` bytes, up to the container's own end.
void read_file_tail(Layout &layout, const ReadAt &read, uint64_t fileSize);

// How the samples of a parsed container are stored, from its format chunk: fills `form` and
// returns true, or returns false with the reason in `why` (a sample layout the tool does not read).
struct PcmLayout;
bool stored_form(const Layout &layout, PcmLayout &form, std::string &why);

// How many bytes after the audio the tool holds for its chunks; past this they are not carried.
constexpr uint64_t kMaxTailBytes = uint64_t(64) << 20;

// The bytes of a stream that come after its audio, taken aside as the stream passes by, from a
// thread that copies the stream (the pump) to one that waits for them at the end.
class Trailer {
 public:
  // Bytes from `from` to `to` are the chunks after the audio (`to` UINT64_MAX: to the end).
  void expect(uint64_t from, uint64_t to);
  // `n` bytes at stream offset `at` go by: returns how many of them (from the front) belong to
  // the audio and before it; the rest are kept.
  size_t pass(uint64_t at, const char *p, size_t n);
  // Whether nothing past offset `at` is wanted any more, and how much to read from `at` on (at
  // most `cap`) so as not to wait for bytes past the container's end.
  bool done_at(uint64_t at) const;
  size_t want(uint64_t at, size_t cap) const;
  // The stream ended (or failed): no more bytes will come.
  void finish(bool ok);
  // Waits for the end of the chunks, then hands them over (once).
  std::string take(bool &complete);

 private:
  mutable std::mutex m_;
  std::condition_variable cv_;
  uint64_t from_ = UINT64_MAX, to_ = UINT64_MAX;
  std::string bytes_;
  bool over_ = false, finished_ = false, ok_ = true;
};

}  // namespace dcr_filter

#endif
