#pragma once
// libkelvix.so: converts a panel parameter image from one firmware version's memory layout to
// another's, driven by the files of a conversion-information folder. Plain C interface; texts are
// NUL-terminated 8-bit strings. One caller at a time: the library keeps process-wide state.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define KELVIX_EXPORT __attribute__((visibility("default")))

// Checks that a conversion from `source` to `target` can be made with the files of the folder
// `infoFolder` (a name below the program folder; null or empty keeps the folder named last, at
// first "ConvInfo"). `target` is in/out: a buffer of at least 9 bytes that receives the version
// actually reached when it differs. `maxKnown` (may be null) receives the highest version the
// folder knows, on success. Results: 0 ok; 1 a step file is missing; 2 a default file is missing;
// 3 a default file cannot be opened; 4 a default file is not a data file; 9 no conversion path;
// 10 bad target version text.
KELVIX_EXPORT int _Kelvix_Check(const char* source, char* target, const char* infoFolder, int* maxKnown);

// Converts an image. `*out` stays owned by the library until the next call of this function.
// Results: 0 ok; 1 the check failed; 4 a default file cannot be opened; 5 a default file is not a
// data file; 7 a step cannot be applied; 11 no memory for the output (or no place to put it).
KELVIX_EXPORT int _Kelvix_BufToBuf(const uint8_t* image, int length, uint8_t** out, int* outLength,
                                   const char* source, const char* target);

// Converts a data file into a new file (never replaces one). Results: 0 ok; 1 the check failed;
// 2 no source name or no such file; 3 no destination name; 4 the source or a default file cannot
// be opened; 5 it is not a data file; 7 a step cannot be applied; 8 the destination cannot be
// created.
KELVIX_EXPORT int _Kelvix_FileToFile(const char* sourceFile, const char* destinationFile, const char* source,
                                     const char* target);

// The new parameters between the two versions as lines ended by CR LF. Returns the length of the
// text with its NUL (1 for an empty text), 0 when memory ran out (`*text` is then null). The text
// stays owned by the library until the next call of this function.
KELVIX_EXPORT int _GetNewParams(const char* source, const char* target, char** text);

// ---- Set-up by the host (the library has no application object of its own)

// Shows the library's one message box ("Wrong File Format"); without a handler nothing is shown.
typedef void (*KelvixMessageHandler)(const char* text, void* context);
KELVIX_EXPORT void Kelvix_SetMessageHandler(KelvixMessageHandler handler, void* context);
// The folder the information folders live in; without it, the folder of the running program.
KELVIX_EXPORT void Kelvix_SetProgramFolder(const char* folder);
// The plug-in's file name ("libzubrin.so" unless set; null restores that), loaded after each step
// from this library's own folder when it is there, else the usual way for a library name.
KELVIX_EXPORT void Kelvix_SetPluginFile(const char* fileName);

#ifdef __cplusplus
}
#endif
