#include "index_figures.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "paths.h"

namespace idx {
namespace {

// Beside the index, written by the engine after each job that changed it:
// "name<TAB>number" lines.
constexpr const char* kFigureFile = "index-summary.txt";
// Larger than any figure file the engine writes.
constexpr std::streamsize kMaxBytes = 4096;

}  // namespace

bool ReadFigure(const std::string& folder, const std::string& name, uint64_t* value) {
  std::ifstream file(folder + "/" + kFigureFile, std::ios::binary);
  // Only the head of the file is read: a figure file is a few short lines.
  std::string head(kMaxBytes, '\0');
  file.read(&head[0], kMaxBytes);
  head.resize(static_cast<size_t>(file.gcount()));
  std::istringstream lines(head);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.compare(0, name.size() + 1, name + "\t") != 0) continue;
    const std::string digits = line.substr(name.size() + 1);
    if (digits.empty() || digits.size() > 19 ||
        digits.find_first_not_of("0123456789") != std::string::npos) {
      return false;
    }
    *value = std::stoull(digits);
    return true;
  }
  return false;
}

IndexFigures ReadIndexFigures(const CIDXDEF& definition) {
  IndexFigures figures;
  const std::string folder = static_cast<const char*>(definition.IndexDir);
  figures.files_known = ReadFigure(folder, "files", &figures.files);
  figures.bytes = FilesSizeOnDisk(folder);
  return figures;
}

std::string SizeText(uint64_t bytes) {
  if (bytes < 1024) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
  static const char* const kUnits[] = {"KiB", "MiB", "GiB", "TiB"};
  double value = static_cast<double>(bytes) / 1024;
  size_t unit = 0;
  while (value >= 1024 && unit + 1 < sizeof(kUnits) / sizeof(kUnits[0])) {
    value /= 1024;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof(text), "%.1f %s", value, kUnits[unit]);
  return text;
}

}  // namespace idx
