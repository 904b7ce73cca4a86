/* SPDX-License-Identifier: Apache-2.0 */
/* Loads the shared library at run time and resolves every public name, as the platform's dynamic
 * linker does for a client; then drives one call through the resolved pointers. */
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>

typedef void (*GetBufferSizeFn)(int32_t *);

int main(int argc, char **argv) {
  static const char *const names[] = {
      "DCR_GetBufferSize", "DCR_Open", "DCR_ReConfig", "DCR_Close", "dump_buf", "DCR_Process",
      "DCR_Process_24", "DCR_Process_24_High_Precision", "DC_Removal_Hold_Sample_Count_Table",
      "DC_Removal_Ramp_Sample_Count_Table", "DC_Removal_Gain_Step_Table"};
  void *lib;
  unsigned i;
  int32_t size = 0;
  const int32_t *hold;
  union {
    void *object;
    GetBufferSizeFn fn;
  } sym;

  if (argc != 2) return 2;
  lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (lib == NULL) {
    fprintf(stderr, "dlopen: %s\n", dlerror());
    return 1;
  }
  for (i = 0; i < sizeof names / sizeof names[0]; ++i) {
    if (dlsym(lib, names[i]) == NULL) {
      fprintf(stderr, "dlsym %s: %s\n", names[i], dlerror());
      return 1;
    }
  }
  /* Internal routines stay hidden. */
  if (dlsym(lib, "DCR_Reset") != NULL || dlsym(lib, "DCR_SplitTail") != NULL) {
    fprintf(stderr, "an internal routine is visible\n");
    return 1;
  }
  sym.object = dlsym(lib, "DCR_GetBufferSize");
  sym.fn(&size);
  hold = (const int32_t *)dlsym(lib, "DC_Removal_Hold_Sample_Count_Table");
  if (size != 128 || hold[0] != 1920 || hold[10] != 80) return 1;
  dlclose(lib);
  puts("dlopen: all public names resolved");
  return 0;
}
