// Export marker of the engine's entry points (libdtsdll): C names, seen by
// the library that loads the engine and by nothing else.
#ifndef ENGINE_EXPORT_H_
#define ENGINE_EXPORT_H_

#if defined(_WIN32)
#define DTSS_EXPORT extern "C" __declspec(dllexport)
#else
#define DTSS_EXPORT extern "C" __attribute__((visibility("default")))
#endif

#endif  // ENGINE_EXPORT_H_
