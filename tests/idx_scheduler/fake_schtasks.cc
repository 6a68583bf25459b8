// A stand-in for schtasks.exe: writes each word of its command line, as the
// C runtime splits it, on a line of its own to the file $FAKE_SCHTASKS_LOG
// (appended), and copies the file named after /XML to that path with
// ".xml" added. /Query prints a status line. Exits with $FAKE_SCHTASKS_EXIT
// (default 0), saying so on stderr when that is not 0.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool CopyFile(const char* from, const std::string& to) {
  std::FILE* in = std::fopen(from, "rb");
  if (in == nullptr) return false;
  std::FILE* out = std::fopen(to.c_str(), "wb");
  if (out == nullptr) {
    std::fclose(in);
    return false;
  }
  char buffer[4096];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof(buffer), in)) > 0) std::fwrite(buffer, 1, got, out);
  std::fclose(in);
  return std::fclose(out) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const char* log_path = std::getenv("FAKE_SCHTASKS_LOG");
  if (log_path == nullptr) return 99;
  std::FILE* log = std::fopen(log_path, "ab");
  if (log == nullptr) return 98;
  for (int i = 1; i < argc; ++i) std::fprintf(log, "%s\n", argv[i]);
  std::fprintf(log, "--\n");
  std::fclose(log);
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "/XML") == 0 && !CopyFile(argv[i + 1], std::string(log_path) + ".xml")) {
      return 97;
    }
  }
  const char* exit_text = std::getenv("FAKE_SCHTASKS_EXIT");
  const int status = exit_text != nullptr ? std::atoi(exit_text) : 0;
  if (status != 0) {
    std::fprintf(stderr, "ERROR: the fake task scheduler refuses\n");
    return status;
  }
  if (argc > 1 && std::strcmp(argv[1], "/Query") == 0) std::printf("Status:        Ready\n");
  return 0;
}
