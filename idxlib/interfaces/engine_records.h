// The records, callbacks and entry points shared by the indexing library and
// the text-retrieval engine (libdtsdll). Both sides include this one header;
// it depends on nothing but the C++ standard library, so the engine builds
// without the platform layer. Declarations only: no state, thread-safe.
//
// Layout rules. Every record is packed (no padding) and zero-filled by its
// maker; all but the file selection record carry their own size in bytes in
// their first field. On a 32-bit target every offset and size is the fixed
// one written beside each field and checked at compile time. On a 64-bit
// target the address fields are pointer-sized, so the fields after them move
// down and the size field holds the record's real size (also checked below).
// Integers are little-endian. Text fields are NUL-terminated single-byte
// (UTF-8 on POSIX) strings; a reader never relies on the terminator and
// reads at most the field's width.
#ifndef IDXLIB_INTERFACES_ENGINE_RECORDS_H_
#define IDXLIB_INTERFACES_ENGINE_RECORDS_H_

#include <cstddef>
#include <cstdint>

namespace idxengine {

struct EngineStatusMessage;

// ---------------------------------------------------------------------------
// Callbacks.

// The engine's error and warning texts. The 4th to 7th characters of the
// text hold the error number ("ERR2    index not found: ..."); the library
// keeps only the number of the last message of a job. Called by the engine
// on the thread of the running entry point; the text is valid only during
// the call.
using EngineMessageHandler = void (*)(void* userData, const char* text);

// Asks the host to confirm a step. The library's function answers 6 (go
// ahead) whatever it is asked; the engine never blocks on it.
using EngineConfirmCallback = int32_t (*)(void* userData, const char* text);

// Tells the host of something without asking. The library's functions do
// nothing.
using EngineNotifyCallback = void (*)(void* userData, const char* text);

// Status of a running job (codes below). Returns 0 to go on and -2 to stop;
// the library also writes its answer into the message's `answer` field.
using EngineStatusCallback = int32_t (*)(void* userData,
                                         EngineStatusMessage* message);

// ---------------------------------------------------------------------------
// Status message codes sent through EngineStatusCallback.

constexpr int32_t kStatusJobStarted = 1000;     // a job begins
constexpr int32_t kStatusContinueQuery = 1001;  // "go on?", between steps
constexpr int32_t kStatusSearchingIndex = 2003; // text: index folder or
                                                // location searched, value 0
constexpr int32_t kStatusFileFound = 2004;      // text: path, value: hits
constexpr int32_t kStatusIndexProgress = 3000;  // progress record attached;
                                                // 3000 + stage (1 to 8)

// An answer of kAnswerStop to any status message ends the job within the
// file being worked on.
constexpr int32_t kAnswerGoOn = 0;
constexpr int32_t kAnswerStop = -2;

// Stages of an index job, in progress records and message codes.
constexpr int32_t kStageStarting = 1;
constexpr int32_t kStageCreatingIndex = 2;
constexpr int32_t kStageCheckingFiles = 3;
constexpr int32_t kStageReadingFiles = 4;
constexpr int32_t kStageStoringWords = 5;
constexpr int32_t kStageMerging = 6;
constexpr int32_t kStageCompressing = 7;
constexpr int32_t kStageComplete = 8;
// Notices of an index job: progress messages (code 3000 + the notice, its
// number also in the record's stage) that name one path the job passed
// over, a folder in fileFolder with an empty fileName, a file in both. They
// do not move the job on; the record's counts and percentage stay as they
// were.
constexpr int32_t kNoticeUnreachable = 9;  // a location that is missing, not
                                           // a folder, cannot be listed, or
                                           // (in an update) empty on another
                                           // device than before: its
                                           // indexed files are kept
constexpr int32_t kNoticeUnreadable = 12;  // a file or folder that cannot be
                                           // read: a file keeps what was
                                           // indexed of it, a folder the
                                           // indexed files below it
constexpr int32_t kNoticeOverLimit = 13;   // a path longer than the system
                                           // takes (passed over), or a file
                                           // larger than the engine reads
                                           // (indexed up to that point)

// Error numbers carried in message texts.
constexpr int kErrIndexBusy = 1;        // another writer holds the index
constexpr int kErrNoIndex = 2;          // no index in the folder
constexpr int kErrIndexDamaged = 3;     // the index cannot be read
constexpr int kErrFilesUnreadable = 4;  // some files were passed over; success
constexpr int kErrWriteFailed = 5;      // disk full or write error
constexpr int kErrOutOfMemory = 6;
constexpr int kErrBadRequest = 7;       // request or filter does not parse
constexpr int kErrIndexVersion = 8;     // index of another schema version
constexpr int kErrOther = 9;            // any other failure

// File type codes reported in progress records.
constexpr uint16_t kTypeAnsi = 202;         // single-byte text (Windows-1252)
constexpr uint16_t kTypeAscii = 203;        // 7-bit, UTF-8 or UTF-16 text
constexpr uint16_t kTypeBinaryText = 207;   // text runs of a binary file
constexpr uint16_t kTypeHyperText = 208;    // HTML and XML
constexpr uint16_t kTypeRichText = 212;     // RTF
constexpr uint16_t kTypeCompressed = 223;   // gzip, indexed by its content

#pragma pack(push, 1)

// ---------------------------------------------------------------------------
// Engine init record, handed to _dtssDoInit. Filled by the library; the
// engine copies what it needs and keeps no pointer into the record.
struct EngineInitRecord {
  uint32_t size;                 // 0: 1092 (32-bit); the record's size
  uint32_t reserved4;            // 4: 0
  char indexBaseDir[512];        // 8: the base directory; the engine keeps its
                                 //    scratch files under its "XTMP" folder
  char libraryDir[512];          // 520: folder of the library's own file
  EngineMessageHandler messageHandler;  // 1032: error and warning texts
  EngineConfirmCallback confirm;        // 1036: answers 6
  EngineNotifyCallback notify1;         // 1040: does nothing
  EngineNotifyCallback notify2;         // 1044: does nothing
  void* userData;                // 1048: first argument of the four above
  uint8_t reserved[40];          // 1052: 0
};

// ---------------------------------------------------------------------------
// Engine options, read with _dtssGetOptions and written back with
// _dtssSetOptions. The engine keeps them from _dtssDoInit to _dtssDoShutDown;
// they apply to every later job. Before each index job the library reads
// them, sets skipUnchanged to 1 and minTextRun to 3, and writes them back.
struct EngineOptionsRecord {
  uint32_t size;          // 0: 2832; the record's size
  // 4: non-zero: an add job takes a file whose size and modification time
  // equal the indexed ones as unchanged and does not read it (one stat per
  // file). 0: every selected file is read again and re-indexed when its text
  // differs. Engine default 1.
  uint32_t skipUnchanged;
  // 8: threads that read and extract files during an index job; 0: as many
  // as the machine allows (at most 8). Engine default 0.
  uint32_t readerThreads;
  // 12: threads that store words during a create job, 1 to 8. With 1 the
  // job's own thread stores everything; with n > 1 the words go into n
  // part files written side by side (faster builds, and each search looks
  // into each part). 0: as the machine allows (1 or 2). Engine default 0.
  uint32_t writerParts;
  // 16: the most of a file that an index job or a search without an index
  // reads, in MiB, and the most a compressed file is expanded to; the rest
  // of a larger file is not indexed and the job names the file as over a
  // limit. 0: the engine default, 256; values above 2048 count as 2048.
  uint32_t maxFileMiB;
  uint8_t reserved20[244];  // 20: 0
  // 264: the shortest run of text characters kept from a binary file (type
  // 207); shorter runs between binary bytes are noise and are dropped. Values
  // below 1 count as 1, above 255 as 255. Engine default 4.
  uint32_t minTextRun;
  uint8_t reserved268[2564];  // 268: 0
};

// ---------------------------------------------------------------------------
// File selection record, inside both job records. Filled by the library;
// the engine only reads it, and only during the job.
struct FileSelectionRecord {
  // 0: include name list: names with DOS wildcards, each NUL-terminated, the
  // list ended by an empty name. Null or an empty list: every file.
  const char* includeNames;
  const char* excludeNames;  // 4: the same form; null: no exclusion
  // 8: index jobs: folder name patterns in the same form; a folder below a
  // location whose name matches one is not walked, at any depth (a
  // location itself always is). Null: none.
  const char* excludeFolders;
  uint8_t reserved12[508];   // 12: 0
  // 520: path of the location list file: one location a line, each line
  // ended by LF CR (0x0A 0x0D); a line ending in the three characters "+"
  // (quote, plus, quote) takes its folder with subfolders.
  char locationListFile[512];
  uint8_t reserved1032[512];  // 1032: 0
  uint32_t listState;         // 1544: 0, kept by the library; not read
  uint8_t reserved1548[20];   // 1548: 0
};

// ---------------------------------------------------------------------------
// Index job record, handed to _dtssDoIndexJob. Filled by the library.
struct IndexJobRecord {
  uint32_t size;                        // 0: 2728; the record's size
  EngineStatusCallback statusCallback;  // 4: status messages of the job
  void* userData;                       // 8: first argument of the callback
  uint8_t reserved12[24];               // 12: 0
  char indexName[40];                   // 36: short name, for progress texts
  char indexFolder[512];                // 76: folder that holds the index
  uint16_t reportProgress;  // 588: non-zero: send progress messages (3000
                            //      series); 0: only start, continue queries
                            //      and errors. The library sets 1.
  uint16_t create;          // 590: 1: a new index replaces any there; 0: the
                            //      existing index is brought up to date
  uint16_t askContinue;     // 592: non-zero: send continue queries (1001)
                            //      after each file and every 50 ms inside a
                            //      large one. The library sets 1.
  // 594: non-zero: check the index in indexFolder instead of indexing
  // (nothing is written to it): its database files, full-text data, file
  // table, word list and page checksums. Each problem found is a line of
  // reportFile; the deciding message is error 3 when there is any, 8 for an
  // index of another version, 2 for none. Only the status callback,
  // indexName, indexFolder and reportFile are read. The library sets 0 but
  // for CINDEX::CheckIndexFile.
  uint16_t checkOnly;
  uint16_t codeWords;       // 596: create only: non-zero makes '_' a letter
                            //      of words for the index (O_NONBLOCK is
                            //      one word); its searches read requests
                            //      the same way
  uint8_t reserved598[2];   // 598: 0
  uint16_t caseSensitive;   // 600: create only: non-zero makes the index
                            //      case-sensitive
  uint16_t accentSensitive; // 602: create only: non-zero makes the index
                            //      accent-sensitive
  uint16_t optimize;        // 604: non-zero: merge the index's word data into
                            //      one segment at the end (stage 6); the
                            //      library sets it on create jobs
  uint16_t skipBinary;      // 606: non-zero: binary files are passed over; 0:
                            //      their text runs are indexed (type 207)
  FileSelectionRecord selection;  // 608: what to index
  // 2176: check jobs: the file that receives the problems found, one a
  // line (written anew, empty when the index is sound); empty: none.
  char reportFile[512];
  uint8_t reserved2688[40];       // 2688: 0
};

// ---------------------------------------------------------------------------
// Search job record, handed to _dtssDoSearchJob. Filled by the library; the
// engine writes only the two totals at the end.
struct SearchJobRecord {
  uint32_t size;                        // 0: 3206; the record's size
  EngineStatusCallback statusCallback;  // 4: status messages of the job
  void* userData;                       // 8: first argument of the callback
  uint8_t reserved12[24];               // 12: 0
  char request[256];                    // 36: the request text
  // 292: filter expression xfilter(name "pat" excl "pat" ...): found files
  // must match a `name` pattern (none given: any name) and no `excl` one.
  char filterExpression[256];
  uint16_t writeListing;      // 548: non-zero: write the listing and results
                              //      files. The library sets 1.
  uint8_t reserved550[4];     // 550: 0
  uint16_t restrictResults;   // 554: non-zero: apply the filter expression
                              //      and the location list of `selection`
  uint16_t useIndexList;      // 556: non-zero: search the indexes of
                              //      indexFolderList; 0: search the files
                              //      under the location list without an index
  FileSelectionRecord selection;  // 558: only locationListFile is used
  // 2126: folders of the indexes to search, each NUL-terminated, ended by an
  // empty string.
  const char* indexFolderList;
  char resultsFile[512];      // 2130: "path\thits\tscore" line per file
  char listingFile[512];      // 2642: "path -> hits" line per file, best first
  uint8_t reserved3154[4];    // 3154: 0
  int32_t foundCount;         // 3158: written by the engine: files found
  int32_t totalHits;          // 3162: written by the engine: hits in them
  uint8_t reserved3166[40];   // 3166: 0
};

// ---------------------------------------------------------------------------
// Progress record of an index job, attached to progress messages. Filled by
// the engine and valid during the callback only; the library copies values
// out of it and never writes it.
struct EngineProgressRecord {
  uint32_t size;              // 0: the record's size (224 on 32-bit)
  int32_t stage;              // 4: kStage... (1 to 8)
  const char* indexName;      // 8: the job's index name
  uint8_t reserved12[8];      // 12: 0
  uint32_t percentDone;       // 20: of the whole job, 0 to 100
  uint32_t filesTotal;        // 24: files selected so far
  uint32_t bytesDoneKiB;      // 28: bytes read so far, in KiB
  uint32_t filesNew;          // 32: files indexed so far that the index
                              //     did not hold
  uint32_t filesChanged;      // 36: files indexed so far that it held
                              //     with other contents
  uint32_t filesInIndex;      // 40: stage 8 only: files the index holds
                              //     at the end of the job; else 0
  uint32_t filesDone;         // 44: files checked so far
  uint32_t filesFailed;       // 48: files that could not be read
  uint8_t reserved52[4];      // 52: 0
  const char* fileName;       // 56: name of the current file, or ""
  const char* fileFolder;     // 60: its folder, or ""
  uint8_t reserved64[8];      // 64: 0
  uint32_t filesIndexed;      // 72: files (re)indexed so far
  uint32_t filesRemoved;      // 76: files dropped from the index so far
  uint32_t wordCount;         // 80: words of the current file
  int16_t filePercentDone;    // 84: of the current file, 0 to 100
  uint16_t typeCode;          // 86: kType... of the current file, 0: none
  uint8_t reserved88[36];     // 88: 0
  uint32_t elapsedSeconds;    // 124: since the job started
  uint32_t diskSpaceAvailable;  // 128: free bytes of the index's file
                                //      system, 0xFFFFFFFF when more
  uint8_t reserved132[92];    // 132: 0
};

// ---------------------------------------------------------------------------
// Status message, handed to EngineStatusCallback. Filled by the engine; the
// library writes only `answer`.
struct EngineStatusMessage {
  int32_t value;                      // 0: by code (hits for 2004, else 0)
  uint32_t reserved4;                 // 4: 0
  const char* text;                   // 8: by code, or null
  EngineProgressRecord* progress;     // 12: progress messages only, or null
  int32_t answer;                     // 16: the library's answer (0 or -2)
  int32_t code;                       // 20: kStatus...
};

// ---------------------------------------------------------------------------
// File text record, handed to _dtssGetFileMatches: one file's text as an
// index job reads it, with the places where a request matches in it.

// One place where a request term (a word, or a phrase as a whole) stands:
// bytes [start, end) of the text.
struct FileMatchPlace {
  uint32_t start;
  uint32_t end;
};

// Receives the UTF-8 text of the file (`length` bytes, not NUL-terminated)
// and its match places in text order, not overlapping; all valid only
// during the call. `typeCode` is the file's type code as an index job
// reports it.
using FileMatchCallback = void (*)(void* userData, const char* text, uint32_t length,
                                   const FileMatchPlace* places, uint32_t placeCount,
                                   uint16_t typeCode);

struct FileMatchRecord {
  uint32_t size;               // sizeof(FileMatchRecord)
  const char* path;            // the file to read
  const char* request;         // a request in the search's language
  uint16_t caseSensitive;      // words compared as an index with these
  uint16_t accentSensitive;    //   settings compares them
  FileMatchCallback callback;  // called once when the text could be had
  void* userData;              // handed to the callback
};

#pragma pack(pop)

// ---------------------------------------------------------------------------
// Entry points exported by the engine with C linkage. Each reports through
// its last argument, which the caller presets; the values are given with
// each type.

// Reports the engine's version (4.0 or later accepted).
using DtssVersionFn = void (*)(int16_t* major, int16_t* minor);
// Starts the engine: 0 on success; the record's size must match.
using DtssDoInitFn = void (*)(const EngineInitRecord* record, int16_t* result);
// Stops the engine and closes every open index: 0.
using DtssDoShutDownFn = void (*)(int16_t* result);
// Runs an index job to its end; the outcome arrives through the callbacks.
using DtssDoIndexJobFn = void (*)(const IndexJobRecord* record,
                                  int16_t* result);
// Runs a search job to its end; fills the totals and the two list files.
using DtssDoSearchJobFn = void (*)(SearchJobRecord* record, int16_t* result);
// Removes the index files of a folder (none there is no error): 0.
using DtssDeleteIndexFn = void (*)(const char* indexFolder, int16_t* result);
// Fills the options record: 0 when it holds the options.
using DtssGetOptionsFn = void (*)(EngineOptionsRecord* record,
                                  int16_t* result);
// Takes the options record over: 0 when taken.
using DtssSetOptionsFn = void (*)(const EngineOptionsRecord* record,
                                  int16_t* result);
// Writes a text to the engine's diagnostics log (see IDXLIB_ENGINE_LOG): 0.
using DtssDebugLogFn = void (*)(const char* text, int16_t* result);
// Reads one file as index jobs read it and hands its text and the places
// where the record's request matches to the record's callback. 0 when the
// callback was called; else an error number as the message handler reads
// them (7: the request does not parse, 6: out of memory, 9: a record of the
// wrong size, a path or request of 4096 bytes or more, or a file that cannot
// be read). Optional: engines before 4.1 lack it.
using DtssGetFileMatchesFn = void (*)(const FileMatchRecord* record, int16_t* result);

constexpr uint32_t kInitRecordSize = sizeof(EngineInitRecord);
constexpr uint32_t kOptionsRecordSize = sizeof(EngineOptionsRecord);
constexpr uint32_t kIndexJobRecordSize = sizeof(IndexJobRecord);
constexpr uint32_t kSearchJobRecordSize = sizeof(SearchJobRecord);
constexpr uint32_t kProgressRecordSize = sizeof(EngineProgressRecord);

// Layout checks: the fixed layout on 32-bit targets, the computed one on
// 64-bit targets (each address field 4 bytes longer). No field is a `long`,
// so 64-bit Windows, where a long holds 32 bits, and 64-bit Linux share it.
static_assert(sizeof(EngineOptionsRecord) == 2832, "options record");
static_assert(offsetof(EngineOptionsRecord, skipUnchanged) == 4, "");
static_assert(offsetof(EngineOptionsRecord, readerThreads) == 8, "");
static_assert(offsetof(EngineOptionsRecord, writerParts) == 12, "");
static_assert(offsetof(EngineOptionsRecord, maxFileMiB) == 16, "");
static_assert(offsetof(EngineOptionsRecord, minTextRun) == 264, "");

#if UINTPTR_MAX == 0xFFFFFFFF
static_assert(sizeof(EngineInitRecord) == 1092, "init record");
static_assert(offsetof(EngineInitRecord, indexBaseDir) == 8, "");
static_assert(offsetof(EngineInitRecord, libraryDir) == 520, "");
static_assert(offsetof(EngineInitRecord, messageHandler) == 1032, "");
static_assert(offsetof(EngineInitRecord, confirm) == 1036, "");
static_assert(offsetof(EngineInitRecord, notify1) == 1040, "");
static_assert(offsetof(EngineInitRecord, notify2) == 1044, "");
static_assert(offsetof(EngineInitRecord, userData) == 1048, "");

static_assert(sizeof(FileSelectionRecord) == 1568, "file selection record");
static_assert(offsetof(FileSelectionRecord, excludeNames) == 4, "");
static_assert(offsetof(FileSelectionRecord, excludeFolders) == 8, "");
static_assert(offsetof(FileSelectionRecord, locationListFile) == 520, "");
static_assert(offsetof(FileSelectionRecord, listState) == 1544, "");

static_assert(sizeof(IndexJobRecord) == 2728, "index job record");
static_assert(offsetof(IndexJobRecord, statusCallback) == 4, "");
static_assert(offsetof(IndexJobRecord, userData) == 8, "");
static_assert(offsetof(IndexJobRecord, indexName) == 36, "");
static_assert(offsetof(IndexJobRecord, indexFolder) == 76, "");
static_assert(offsetof(IndexJobRecord, reportProgress) == 588, "");
static_assert(offsetof(IndexJobRecord, create) == 590, "");
static_assert(offsetof(IndexJobRecord, askContinue) == 592, "");
static_assert(offsetof(IndexJobRecord, caseSensitive) == 600, "");
static_assert(offsetof(IndexJobRecord, accentSensitive) == 602, "");
static_assert(offsetof(IndexJobRecord, optimize) == 604, "");
static_assert(offsetof(IndexJobRecord, skipBinary) == 606, "");
static_assert(offsetof(IndexJobRecord, checkOnly) == 594, "");
static_assert(offsetof(IndexJobRecord, codeWords) == 596, "");
static_assert(offsetof(IndexJobRecord, selection) == 608, "");
static_assert(offsetof(IndexJobRecord, reportFile) == 2176, "");

static_assert(sizeof(SearchJobRecord) == 3206, "search job record");
static_assert(offsetof(SearchJobRecord, request) == 36, "");
static_assert(offsetof(SearchJobRecord, filterExpression) == 292, "");
static_assert(offsetof(SearchJobRecord, writeListing) == 548, "");
static_assert(offsetof(SearchJobRecord, restrictResults) == 554, "");
static_assert(offsetof(SearchJobRecord, useIndexList) == 556, "");
static_assert(offsetof(SearchJobRecord, selection) == 558, "");
static_assert(offsetof(SearchJobRecord, indexFolderList) == 2126, "");
static_assert(offsetof(SearchJobRecord, resultsFile) == 2130, "");
static_assert(offsetof(SearchJobRecord, listingFile) == 2642, "");
static_assert(offsetof(SearchJobRecord, foundCount) == 3158, "");
static_assert(offsetof(SearchJobRecord, totalHits) == 3162, "");

static_assert(sizeof(EngineProgressRecord) == 224, "progress record");
static_assert(offsetof(EngineProgressRecord, stage) == 4, "");
static_assert(offsetof(EngineProgressRecord, indexName) == 8, "");
static_assert(offsetof(EngineProgressRecord, percentDone) == 20, "");
static_assert(offsetof(EngineProgressRecord, filesTotal) == 24, "");
static_assert(offsetof(EngineProgressRecord, bytesDoneKiB) == 28, "");
static_assert(offsetof(EngineProgressRecord, filesNew) == 32, "");
static_assert(offsetof(EngineProgressRecord, filesChanged) == 36, "");
static_assert(offsetof(EngineProgressRecord, filesInIndex) == 40, "");
static_assert(offsetof(EngineProgressRecord, filesDone) == 44, "");
static_assert(offsetof(EngineProgressRecord, filesFailed) == 48, "");
static_assert(offsetof(EngineProgressRecord, fileName) == 56, "");
static_assert(offsetof(EngineProgressRecord, fileFolder) == 60, "");
static_assert(offsetof(EngineProgressRecord, filesIndexed) == 72, "");
static_assert(offsetof(EngineProgressRecord, filesRemoved) == 76, "");
static_assert(offsetof(EngineProgressRecord, wordCount) == 80, "");
static_assert(offsetof(EngineProgressRecord, filePercentDone) == 84, "");
static_assert(offsetof(EngineProgressRecord, typeCode) == 86, "");
static_assert(offsetof(EngineProgressRecord, elapsedSeconds) == 124, "");
static_assert(offsetof(EngineProgressRecord, diskSpaceAvailable) == 128, "");

static_assert(sizeof(EngineStatusMessage) == 24, "status message");
static_assert(offsetof(EngineStatusMessage, text) == 8, "");
static_assert(offsetof(EngineStatusMessage, progress) == 12, "");
static_assert(offsetof(EngineStatusMessage, answer) == 16, "");
static_assert(offsetof(EngineStatusMessage, code) == 20, "");
#elif UINTPTR_MAX == 0xFFFFFFFFFFFFFFFF
static_assert(sizeof(EngineInitRecord) == 1092 + 5 * 4, "init record");
static_assert(offsetof(EngineInitRecord, messageHandler) == 1032, "");
static_assert(offsetof(EngineInitRecord, userData) == 1032 + 4 * 8, "");
static_assert(sizeof(FileSelectionRecord) == 1568 + 3 * 4, "");
static_assert(offsetof(FileSelectionRecord, locationListFile) == 520 + 12, "");
static_assert(offsetof(FileSelectionRecord, listState) == 1544 + 12, "");
static_assert(sizeof(IndexJobRecord) == 2728 + 5 * 4, "index job record");
static_assert(offsetof(IndexJobRecord, indexName) == 36 + 8, "");
static_assert(offsetof(IndexJobRecord, create) == 590 + 8, "");
static_assert(offsetof(IndexJobRecord, selection) == 608 + 8, "");
static_assert(offsetof(IndexJobRecord, reportFile) == 2176 + 20, "");
static_assert(sizeof(SearchJobRecord) == 3206 + 6 * 4, "search job record");
static_assert(offsetof(SearchJobRecord, request) == 36 + 8, "");
static_assert(offsetof(SearchJobRecord, selection) == 558 + 8, "");
static_assert(offsetof(SearchJobRecord, indexFolderList) == 2126 + 20, "");
static_assert(offsetof(SearchJobRecord, listingFile) == 2642 + 24, "");
static_assert(offsetof(SearchJobRecord, foundCount) == 3158 + 24, "");
static_assert(sizeof(EngineProgressRecord) == 224 + 3 * 4, "progress record");
static_assert(offsetof(EngineProgressRecord, percentDone) == 20 + 4, "");
static_assert(offsetof(EngineProgressRecord, fileName) == 56 + 4, "");
static_assert(offsetof(EngineProgressRecord, wordCount) == 80 + 12, "");
static_assert(offsetof(EngineProgressRecord, typeCode) == 86 + 12, "");
static_assert(offsetof(EngineProgressRecord, diskSpaceAvailable) == 128 + 12,
              "");
static_assert(sizeof(EngineStatusMessage) == 24 + 2 * 4, "status message");
static_assert(offsetof(EngineStatusMessage, progress) == 12 + 4, "");
static_assert(offsetof(EngineStatusMessage, code) == 20 + 8, "");
#endif

}  // namespace idxengine

#endif  // IDXLIB_INTERFACES_ENGINE_RECORDS_H_
