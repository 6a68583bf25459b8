// Test fixtures for everything driven through the test engine: a temporary
// folder with its own registry store and index base directory, the engine
// variant selected by the library search path, the engine's script file and
// its log. Header only; each fixture object belongs to its test.
#ifndef IDXLIB_CORE_TEST_ENGINE_FIXTURE_H_
#define IDXLIB_CORE_TEST_ENGINE_FIXTURE_H_

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "../../tests/test_engine/test_engine_log.h"
#include "idxlib/cidxdef.h"
#include "idxlib/cidxreg.h"
#include "idxlib/cindex.h"
#include "tests/test_support.h"

namespace idxlib_test {

namespace fs = std::filesystem;

// Folder of the test engine variants in the build tree: the test programs
// live in <build>/bin, the engines in <build>/tests/test_engine/<variant>.
inline std::string EngineFolder(const std::string& variant) {
  fs::path program = idxlib_testing::ProgramPath();
  return (program.parent_path().parent_path() / "tests" / "test_engine" / variant).string();
}

class EngineTest : public ::testing::Test {
 protected:
  // The engine variant of the fixture; a test class may choose another.
  virtual const char* Variant() const { return "complete"; }

  void SetUp() override {
    ASSERT_FALSE(temp_.path().empty());
    root_ = temp_.path();
    base_ = root_ + "/base";
    script_ = root_ + "/script.txt";
    fs::create_directories(base_);
    registry_ = std::make_unique<idxlib_testing::ScopedRegistryRoot>(root_ + "/registry.db");
    data_home_.Set(root_ + "/data");
    script_variable_.Set(script_);
    WriteFileBytes(script_, "");
    SelectEngine(Variant());
    ASSERT_TRUE(CIDXREG().SetIndexBaseDir(base_.c_str()));
  }

  // Lets go of the engine the fixture loaded, after every handle of the test
  // is gone (on Windows the next test's variant can load only then).
  ~EngineTest() override {
    if (engine_module_ != nullptr) idxlib_testing::ReleaseModule(engine_module_);
  }

  // Puts the variant first on the library search path and keeps it loaded
  // for the test, so that its log outlives the handles that use it (on
  // Windows the loaded module is the one the library's load by bare name
  // gets).
  void SelectEngine(const std::string& variant) {
    std::string folder = EngineFolder(variant);
    library_path_.Set(folder);
    std::string why;
    void* module =
        idxlib_testing::LoadModule(folder + "/" + idxlib_testing::ModuleFileName("dtsdll"), &why);
    ASSERT_NE(module, nullptr) << why;
    if (engine_module_ != nullptr) idxlib_testing::ReleaseModule(engine_module_);
    engine_module_ = module;
    auto log = reinterpret_cast<TestEngineLogFn>(idxlib_testing::ModuleFunction(module, "TestEngine_Log"));
    auto reset =
        reinterpret_cast<TestEngineResetFn>(idxlib_testing::ModuleFunction(module, "TestEngine_Reset"));
    ASSERT_NE(log, nullptr);
    ASSERT_NE(reset, nullptr);
    reset();
    log_ = log();
  }

  void Script(const std::string& text) { WriteFileBytes(script_, text); }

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

  TempFolder temp_{"idxlib_engine"};
  std::string root_;
  std::string base_;
  std::string script_;
  test_engine::Log* log_ = nullptr;

 private:
  // Each is given back as it was when the test ends.
  void* engine_module_ = nullptr;
  std::unique_ptr<idxlib_testing::ScopedRegistryRoot> registry_;
  ScopedEnv data_home_{"XDG_DATA_HOME", std::getenv("XDG_DATA_HOME")};
  ScopedEnv script_variable_{"TEST_ENGINE_SCRIPT", std::getenv("TEST_ENGINE_SCRIPT")};
  ScopedEnv library_path_{"LD_LIBRARY_PATH", std::getenv("LD_LIBRARY_PATH")};
};

// EngineTest with a handle of the test's own whose engine runs, made before
// the test and deleted after it, before the folder goes.
class StartedHandleTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    if (HasFatalFailure()) return;
    index_ = new CINDEX;
    ASSERT_EQ(index_->IsEngineInitialized(), 1);
  }
  void TearDown() override {
    delete index_;
    index_ = nullptr;
    EngineTest::TearDown();
  }

  CINDEX* index_ = nullptr;
};

}  // namespace idxlib_test

#endif  // IDXLIB_CORE_TEST_ENGINE_FIXTURE_H_
