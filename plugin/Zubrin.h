#pragma once
// libzubrin.so: fixes up, after a conversion step, the values that a byte or bit move of the
// step file cannot express. Loaded by the converter by file name; keeps no state.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// `previous`: the image before the step (`previousLength` bytes); `converted`: the image after
// it, the same length, changed in place; `stepName`: the two knot keys, from-knot then to-knot
// ("3010730201"). Images shorter than a fix-up needs are left as they are.
__attribute__((visibility("default"))) void _Kelvix_External(const uint8_t* previous, int previousLength,
                                                             uint8_t* converted, const char* stepName);

#ifdef __cplusplus
}
#endif
