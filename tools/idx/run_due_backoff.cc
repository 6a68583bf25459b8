/*
 * Keeps, per index name, how many times its job failed in a row and when it last did, and derives
 * from these whether the index must still wait. Load and Save carry the state between runs as
 * text: call Load first, then ask Waiting and report each outcome with Failed or Succeeded, and
 * Save at the end, as nothing is written before that.
 */
#include "run_due_backoff.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace idx {
namespace {

constexpr LocalMinute kFirstDelayMinutes = 10;
constexpr LocalMinute kLongestDelayMinutes = 24 * 60;
// Far more than a day's doubling needs; keeps a damaged count from
// overflowing anything.
constexpr int kMostFailures = 1000000;

// A whole decimal number of `text`, within [low, high].
bool ReadNumber(const std::string& text, long long low, long long high, long long* value) {
  if (text.empty()) return false;
  // strtoll sets errno on overflow but never resets it, so an older error would otherwise reject a
  // good number.
  errno = 0;
  char* end = nullptr;
  const long long number = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || number < low || number > high) return false;
  *value = number;
  return true;
}

}  // namespace

LocalMinute RetryDelayMinutes(int failures) {
  LocalMinute delay = kFirstDelayMinutes;
  // Stops as soon as the limit is reached, so even a count of a million takes only eight
  // doublings: 10 grows to 1280 at the eighth failure, then to 2560, which is returned as 1440.
  for (int i = 1; i < failures && delay < kLongestDelayMinutes; ++i) delay *= 2;
  return delay < kLongestDelayMinutes ? delay : kLongestDelayMinutes;
}

void RunDueBackoff::Parse(const std::string& text) {
  entries_.clear();
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t first = line.find('\t');
    const size_t second = first == std::string::npos ? first : line.find('\t', first + 1);
    // Skips lines with an empty name or fewer than two tabs. A third tab lands in the last field,
    // where ReadNumber refuses it.
    if (first == 0 || second == std::string::npos) continue;
    long long failures = 0, last = 0;
    if (!ReadNumber(line.substr(first + 1, second - first - 1), 1, kMostFailures, &failures) ||
        !ReadNumber(line.substr(second + 1), 0, 1LL << 40, &last)) {
      continue;
    }
    // When a name occurs twice, the later line wins.
    entries_[line.substr(0, first)] = Entry{static_cast<int>(failures), last};
  }
}

std::string RunDueBackoff::Text() const {
  std::string text;
  for (const auto& [name, entry] : entries_) {
    text += name + "\t" + std::to_string(entry.failures) + "\t" + std::to_string(entry.last) +
            "\n";
  }
  return text;
}

void RunDueBackoff::Load(const std::string& path) {
  std::string text;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file != nullptr) {
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0) text.append(buffer, got);
    std::fclose(file);
  }
  Parse(text);
}

bool RunDueBackoff::Save(const std::string& path) const {
  // With nothing held, a file that was never there is as good as one removed.
  if (entries_.empty()) return std::remove(path.c_str()) == 0 || errno == ENOENT;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const std::string text = Text();
  bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // Buffered data may reach the disk only at the close, so its result counts too.
  if (std::fclose(file) != 0) written = false;
  return written;
}

bool RunDueBackoff::Waiting(const std::string& name, LocalMinute now, LocalMinute last_job,
                            LocalMinute* until, int* failures) const {
  const auto found = entries_.find(name);
  // A job in the same minute as the failure does not end the wait; only a later one does.
  if (found == entries_.end() || last_job > found->second.last) return false;
  *failures = found->second.failures;
  *until = found->second.last + RetryDelayMinutes(found->second.failures);
  // A failure stamped later than now (a clock set back) holds nothing up:
  // the next failure is stamped anew.
  return found->second.last <= now && now < *until;
}

void RunDueBackoff::Failed(const std::string& name, LocalMinute now) {
  // Names that would break their line are not kept: such an index is
  // tried on every run, as before.
  if (name.empty() || name.find_first_of("\t\r\n") != std::string::npos) return;
  Entry& entry = entries_[name];
  // A new entry starts at 0 and so becomes 1. The cap keeps the saved count within what Parse
  // accepts.
  if (entry.failures < kMostFailures) ++entry.failures;
  entry.last = now;
}

void RunDueBackoff::Succeeded(const std::string& name) { entries_.erase(name); }

void RunDueBackoff::KeepOnly(const std::set<std::string>& names) {
  for (auto it = entries_.begin(); it != entries_.end();) {
    it = names.count(it->first) != 0 ? std::next(it) : entries_.erase(it);
  }
}

}  // namespace idx
