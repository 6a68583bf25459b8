// What the test engine received, kept inside the engine module for the
// tests that drive it: copies of every record, the bytes behind the
// pointers and files that the records name, and the answers of the status
// callback. Tests find it through the module's exported TestEngine_Log.
// Single-threaded, as the engine's callers are.
#ifndef TESTS_TEST_ENGINE_TEST_ENGINE_LOG_H_
#define TESTS_TEST_ENGINE_TEST_ENGINE_LOG_H_

#include <cstdint>

#include "interfaces/engine_records.h"

namespace test_engine {

constexpr int kMaxBytes = 8192;
constexpr int kMaxAnswers = 256;

struct Bytes {
  int size;  // -1: there was nothing (null pointer, missing file)
  char data[kMaxBytes];
};

struct Log {
  int versionCalls;
  int initCalls;
  int shutDownCalls;
  int indexJobCalls;
  int searchJobCalls;
  int deleteIndexCalls;
  int getOptionsCalls;
  int setOptionsCalls;

  idxengine::EngineInitRecord init;
  idxengine::IndexJobRecord indexJob;
  Bytes includeNames;  // through the double NUL
  Bytes excludeNames;
  Bytes locationList;  // the file named by the job, read during the job
  idxengine::SearchJobRecord searchJob;
  Bytes indexFolderList;  // through the ending empty string
  idxengine::EngineOptionsRecord setOptions;
  char deletedFolder[1024];

  // The status callback's return and the message's answer field after the
  // call, per message of the last job (answer field preset to 12345).
  int answerCount;
  int32_t returned[kMaxAnswers];
  int32_t answerField[kMaxAnswers];
};

}  // namespace test_engine

// The module's test interface.
extern "C" {
typedef test_engine::Log* (*TestEngineLogFn)(void);
typedef void (*TestEngineResetFn)(void);
}

#endif  // TESTS_TEST_ENGINE_TEST_ENGINE_LOG_H_
