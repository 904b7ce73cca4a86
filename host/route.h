// SPDX-License-Identifier: Apache-2.0
// Which library call a host's samples take: the one rule from the samples' width, the stream's rate
// and the path a user names, shared by every host (dcr-filter, the ALSA, LV2 and Android plugins),
// and the path names they all accept.
//
//   16-bit samples    path 16: DCR_Process at any rate. auto: DCR_Process up to 48000 Hz (the
//                     rates it is designed for), above that widened to words (s * 2^16) into
//                     DCR_Process_24_High_Precision. first-order, high-precision: widened into
//                     DCR_Process_24 or DCR_Process_24_High_Precision at any rate.
//   wider samples     (24-bit, 32-bit, 8.24, float: all reach the library as 32-bit words)
//                     auto: DCR_Process_24 up to 48000 Hz, DCR_Process_24_High_Precision above;
//                     first-order, high-precision: that call at any rate; path 16 is refused.
//
// Header-only, constexpr where it can be, on nothing but the C library's integer types.
#ifndef DCR_HOST_ROUTE_H
#define DCR_HOST_ROUTE_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

namespace dcr_host {

// A library processing call: DCR_Process on 16-bit samples, DCR_Process_24 or
// DCR_Process_24_High_Precision on 32-bit words.
enum class Call { Pcm16, FirstOrder32, HighPrecision32 };

// Bytes of one sample in the form `call` takes.
constexpr size_t sample_bytes(Call call) { return call == Call::Pcm16 ? 2 : 4; }

// What a user asks for. Auto is the default of every host.
enum class Path { Auto, Pcm16, FirstOrder, HighPrecision };

// The samples a host holds, as far as the rule cares: 16-bit samples, or anything the host turns
// into 32-bit words (24-bit in any container, 32-bit, 8.24, float).
enum class Samples { Pcm16, Words };

// The highest rate the first-order calls are designed for; auto takes the high-precision call above.
constexpr uint32_t kFirstOrderTopRate = 48000;

// The library call, and whether 16-bit samples travel to it widened to words (s * 2^16) and are
// narrowed back after it (pcm16_of_word in samples.h).
struct Route {
  Call call;
  bool widened;
  constexpr bool operator==(const Route &o) const { return call == o.call && widened == o.widened; }
  constexpr bool operator!=(const Route &o) const { return !(*this == o); }
};

// The rule. false (and *route untouched) only for path 16 on samples that are not 16-bit.
constexpr bool choose_route(Samples samples, Path path, uint32_t rate, Route *route) {
  const bool high = path == Path::HighPrecision || (path == Path::Auto && rate > kFirstOrderTopRate);
  if (samples == Samples::Pcm16) {
    if (path == Path::Pcm16 || (path == Path::Auto && !high)) {
      *route = Route{Call::Pcm16, false};
    } else {
      *route = Route{high ? Call::HighPrecision32 : Call::FirstOrder32, true};
    }
    return true;
  }
  if (path == Path::Pcm16) return false;
  *route = Route{high ? Call::HighPrecision32 : Call::FirstOrder32, false};
  return true;
}

// The names every host accepts for a path (command line, ALSA configuration, Python), in the
// order of the enum.
constexpr const char *kPathNames[] = {"auto", "16", "first-order", "high-precision"};
constexpr const char *kPathChoices = "auto, 16, first-order or high-precision";

constexpr const char *path_name(Path p) { return kPathNames[int(p)]; }

// The path a name gives; false (and *path untouched) for anything else, NULL included. Exact
// and case-sensitive: "16" but not "016" or "16 ".
inline bool parse_path(const char *name, Path *path) {
  if (name == nullptr) return false;
  for (int i = 0; i < 4; ++i) {
    if (strcmp(name, kPathNames[i]) == 0) {
      *path = Path(i);
      return true;
    }
  }
  return false;
}

}  // namespace dcr_host

#endif
