#include "search/found_file_look_ahead.h"

#include <cstring>
#include <system_error>
#include <utility>

#include "win32/errors.h"
#include "win32/files.h"

namespace idxlib {
namespace {

constexpr uint8_t kFree = 0;
constexpr uint8_t kBusy = 1;
constexpr uint8_t kAnswered = 2;

}  // namespace

PathLookUp LookUpPath(const char* path) {
  PathLookUp answer;
  SetLastError(ERROR_SUCCESS);
  answer.attributes = W32_GetPathKindAndTimeA(path, &answer.last_write);
  answer.error = GetLastError();
  return answer;
}

FoundFileLookAhead::FoundFileLookAhead(std::vector<std::string> paths, unsigned threads)
    : paths_(std::move(paths)),
      answers_(paths_.size()),
      states_(new std::atomic<uint8_t>[paths_.size()]) {
  for (size_t i = 0; i < paths_.size(); ++i) states_[i].store(kFree, std::memory_order_relaxed);
  try {
    threads_.reserve(threads);
    for (unsigned t = 0; t < threads; ++t) threads_.emplace_back([this] { LookUpAhead(); });
  } catch (const std::system_error&) {
    // Fewer threads: Take looks up what they leave.
  } catch (const std::bad_alloc&) {
  }
}

FoundFileLookAhead::~FoundFileLookAhead() {
  stop_.store(true);
  for (std::thread& thread : threads_) thread.join();
}

bool FoundFileLookAhead::Claim(size_t i) {
  uint8_t expected = kFree;
  return states_[i].compare_exchange_strong(expected, kBusy, std::memory_order_acquire);
}

void FoundFileLookAhead::LookUpAhead() {
  for (;;) {
    const size_t i = next_ahead_.fetch_add(1);
    if (i >= paths_.size() || stop_.load(std::memory_order_relaxed)) return;
    if (!Claim(i)) continue;  // Take got there first
    answers_[i] = LookUpPath(paths_[i].c_str());
    states_[i].store(kAnswered, std::memory_order_release);
  }
}

bool FoundFileLookAhead::Take(const char* path, PathLookUp* answer) {
  if (next_taken_ >= paths_.size() || std::strcmp(paths_[next_taken_].c_str(), path) != 0) {
    return false;
  }
  const size_t i = next_taken_++;
  // A thread that is on this path may have lost its core on a busy
  // machine: rather than wait for it, the caller looks the path up itself.
  if (Claim(i) || states_[i].load(std::memory_order_acquire) != kAnswered) {
    *answer = LookUpPath(path);
    return true;
  }
  *answer = answers_[i];
  return true;
}

}  // namespace idxlib
