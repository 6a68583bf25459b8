// Helpers shared by the fuzz programs: a scratch folder of the process's
// own (removed at exit), writing an input to a file there, and a check that
// aborts so that libFuzzer reports the input that broke a guarantee.
// Each fuzz program is single-threaded; none of this is thread-safe.
#ifndef FUZZ_FUZZ_SUPPORT_H_
#define FUZZ_FUZZ_SUPPORT_H_

#include <stdio.h>
#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

namespace fuzz {

// Prints what broke and aborts.
#define FUZZ_CHECK(condition)                                                       \
  do {                                                                              \
    if (!(condition)) {                                                             \
      fprintf(stderr, "%s:%d: broken guarantee: %s\n", __FILE__, __LINE__, #condition); \
      abort();                                                                      \
    }                                                                               \
  } while (0)

class ScratchFolder {
 public:
  // A new folder of a random name in the temporary folder; create_directory
  // is false for a name that exists, so no other process's folder is taken.
  ScratchFolder() {
    std::random_device random;
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
      std::filesystem::path candidate = std::filesystem::temp_directory_path() /
                                        ("idxlib-fuzz-" + std::to_string(random()));
      std::error_code error;
      if (std::filesystem::create_directory(candidate, error)) path_ = candidate.string();
    }
    if (path_.empty()) {
      fprintf(stderr, "no scratch folder in the temporary folder\n");
      abort();
    }
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  std::string Path(const char* name) const {
    return (std::filesystem::path(path_) / name).string();
  }

 private:
  std::string path_;
};

// The folder lives as long as the process; libFuzzer ends with exit().
inline const ScratchFolder& Scratch() {
  static const ScratchFolder folder;
  return folder;
}

// Sets an environment variable of the process for what it starts or reads
// later.
inline void SetEnvironment(const char* name, const std::string& value) {
#if defined(_WIN32)
  _putenv_s(name, value.c_str());
#else
  setenv(name, value.c_str(), 1);
#endif
}

// Replaces the file at path with the bytes.
inline void WriteWholeFile(const std::string& path, const uint8_t* data, size_t size) {
  FILE* file = fopen(path.c_str(), "wb");
  FUZZ_CHECK(file != nullptr);
  FUZZ_CHECK(size == 0 || fwrite(data, 1, size, file) == size);
  FUZZ_CHECK(fclose(file) == 0);
}

}  // namespace fuzz

#endif  // FUZZ_FUZZ_SUPPORT_H_
