// Test fixture for everything driven through the test engine: a temporary
// folder with its own registry store and index base directory, the engine
// variant selected by the library search path, the engine's script file and
// its log. Header only; included by the tests of the index handle.
#ifndef IDXLIB_CORE_TEST_ENGINE_FIXTURE_H_
#define IDXLIB_CORE_TEST_ENGINE_FIXTURE_H_

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "../../tests/test_engine/test_engine_log.h"
#include "idxlib/cidxdef.h"
#include "idxlib/cidxreg.h"

namespace idxlib_test {

namespace fs = std::filesystem;

// Folder of the test engine variants in the build tree: the test programs
// live in <build>/bin, the engines in <build>/tests/test_engine/<variant>.
inline std::string EngineFolder(const std::string& variant) {
  fs::path program = fs::read_symlink("/proc/self/exe");
  return (program.parent_path().parent_path() / "tests" / "test_engine" / variant).string();
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class EngineTest : public ::testing::Test {
 protected:
  // The engine variant of the fixture; a test class may choose another.
  virtual const char* Variant() const { return "complete"; }

  void SetUp() override {
    char pattern[] = "/tmp/idxlib_h8_XXXXXX";
    const char* made = mkdtemp(pattern);
    ASSERT_NE(made, nullptr);
    root_ = made;
    base_ = root_ + "/base";
    script_ = root_ + "/script.txt";
    fs::create_directories(base_);
    setenv("IDXLIB_REGISTRY", (root_ + "/registry.db").c_str(), 1);
    setenv("XDG_DATA_HOME", (root_ + "/data").c_str(), 1);
    setenv("TEST_ENGINE_SCRIPT", script_.c_str(), 1);
    WriteFile(script_, "");
    SelectEngine(Variant());
    ASSERT_TRUE(CIDXREG().SetIndexBaseDir(base_.c_str()));
  }

  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  // Puts the variant first on the library search path and keeps it loaded,
  // so that its log outlives the handles that use it.
  void SelectEngine(const std::string& variant) {
    std::string folder = EngineFolder(variant);
    setenv("LD_LIBRARY_PATH", folder.c_str(), 1);
    void* module = dlopen((folder + "/libdtsdll.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    auto log = reinterpret_cast<TestEngineLogFn>(dlsym(module, "TestEngine_Log"));
    auto reset = reinterpret_cast<TestEngineResetFn>(dlsym(module, "TestEngine_Reset"));
    ASSERT_NE(log, nullptr);
    ASSERT_NE(reset, nullptr);
    reset();
    log_ = log();
  }

  void Script(const std::string& text) { WriteFile(script_, text); }

  // A definition of `name` in the base directory, not yet written.
  CIDXDEF Definition(const std::string& name, const char* types = "*.txt",
                     const char* locations = nullptr) {
    CIDXDEF definition;
    std::string dir = base_ + "/" + name;
    definition.ShortIndexName = name.c_str();
    definition.IndexDescription = ("Index " + name).c_str();
    definition.IndexLocation = base_.c_str();
    definition.IndexDir = dir.c_str();
    definition.DataFileName = (dir + "/" + name + ".ini").c_str();
    definition.FileTypeSet = types;
    definition.FileLocationSet = locations != nullptr ? locations : (root_ + "|1").c_str();
    return definition;
  }

  // Writes a definition to the registry and its file.
  void Register(const std::string& name, const char* types = "*.txt",
                const char* locations = nullptr) {
    CIDXDEF definition = Definition(name, types, locations);
    ASSERT_TRUE(definition.Reg_WriteDefinition()) << name;
  }

  std::string root_;
  std::string base_;
  std::string script_;
  test_engine::Log* log_ = nullptr;
};

}  // namespace idxlib_test

#endif  // IDXLIB_CORE_TEST_ENGINE_FIXTURE_H_
