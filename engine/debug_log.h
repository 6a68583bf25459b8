// The engine's own diagnostics: one line per call, appended to the file that
// the environment variable IDXLIB_ENGINE_LOG names; nothing at all when it is
// unset or empty. Thread-safe.
#ifndef ENGINE_DEBUG_LOG_H_
#define ENGINE_DEBUG_LOG_H_

namespace dtss {

// printf-style; the line end is added. Failures to write are ignored: the
// log never changes what a job does.
void DebugLog(const char* format, ...)
#if defined(__MINGW32__)
    // The build takes the C library's standard printf (%zu and the like).
    __attribute__((format(gnu_printf, 1, 2)))
#elif defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

}  // namespace dtss

#endif  // ENGINE_DEBUG_LOG_H_
