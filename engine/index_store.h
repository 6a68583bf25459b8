// One index on disk: the SQLite database "index.ix" in the index folder, in
// WAL mode, with the settings fixed at its creation, a table of files and a
// contentless full-text table over their extracted text, the text itself
// kept compressed beside it (the full-text table needs it to forget a file).
// One IndexStore per connection, used by one thread at a time.
#ifndef ENGINE_INDEX_STORE_H_
#define ENGINE_INDEX_STORE_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "file_system.h"
#include "messages.h"
#include "text_codec.h"
#include "tokenizer.h"
#include "word_files.h"
#include "word_files_gatherer.h"
#include "word_list_maker.h"
#include "word_row_runs.h"
#include "word_grams.h"

struct sqlite3;
struct sqlite3_stmt;

namespace dtss {

constexpr const char* kIndexFileName = "index.ix";
// Beside it: the paths the last index job passed over, one a line, each
// "reason<TAB>path" (reasons "unreachable", "unreadable", "over-limit"; a
// backslash, tab, line feed or carriage return in a path written as \\,
// \t, \n, \r). Absent when the last job passed over nothing.
constexpr const char* kPassedOverFileName = "index-passed-over.txt";
// Beside it too: the figures of the last index job that changed the index,
// one "name<TAB>number" a line: files (what the index holds), seen (files
// selected), new, changed, removed, unreadable (files and folders not read).
// Written anew in one step after each such job; a reader takes the names
// it knows and passes over the others.
constexpr const char* kSummaryFileName = "index-summary.txt";
// The form of the index files. 1: pages without checksums; 2: every page of
// index.ix and of its parts carries its checksum (page_checksums.h); 3: the
// word list is kept in small uncompressed blocks with an index of the
// blocks holding each three-byte piece of a word (word_grams.h); 4: as 3,
// with the word streams of table texts in the zstd form (text_codec.h); 5:
// as 4, with the files of each word and its hits in each (word_files.h);
// 6: as 5, the word list's grams also of four bytes, the word's end counted
// (word_grams.h). Indexes of every form are read and updated, each in its
// own form; a create or rebuild makes version 6.
constexpr int kSchemaVersion = 6;
constexpr int kOldestSchemaVersion = 1;

std::string IndexPath(const std::string& folder);

// An index built by a create job keeps its full-text data in `shards` parts:
// part 0 in index.ix, part k in "index-<tag>-<k>.ix" beside it, the tag
// telling one build's parts from another's. A build with more than one part
// writes the words of file id n (n up to its last id) into part
// 1 + (n - 1) % (shards - 1), each part on a thread of its own, while index.ix
// takes the rows; files stored by later updates go to part 0. File ids are
// never reused.
std::string ShardPath(const std::string& folder, int64_t tag, int part);
// True for the name of a part file ("index-<tag>-<k>.ix", with its
// journals); *tag receives its tag.
bool IsShardName(const std::string& name, int64_t* tag);

struct ShardLayout {
  int shards = 1;
  int64_t tag = 0;
  int64_t limit = 0;  // last id of the build
  int PartOf(int64_t id) const {
    return (shards > 1 && id >= 1 && id <= limit)
               ? 1 + static_cast<int>((id - 1) % (shards - 1))
               : 0;
  }
};

// Until its build is complete, a part file made by a create job whose
// words did not stay in memory (IndexStore::KeepsCreatedWords) also holds
// the sorted list of its words in this table (term TEXT PRIMARY KEY), made
// on the part's own thread, so that the index's word list is made without
// reading the parts' full-text data again; DropPartWordLists removes it.
constexpr const char* kPartWordsTable = "words";

// The SQL name of part k's full-text table on a connection to index.ix.
std::string FullTextTable(int part);

// Makes an empty full-text part (journal off, as a scratch file).
JobError CreateShardFile(const std::string& path, FoldSettings fold,
                         sqlite3** out);

class GramListBuilder;

// Maps an SQLite result to the engine's error numbers (1 busy, 3 damaged,
// 5 write failure, 6 memory, 9 other).
int ErrorNumberFor(int sqliteResult);

class IndexStore {
 public:
  ~IndexStore();

  // Makes a new, empty index in the file `path` (which must not exist),
  // built without a journal: a half-built file is scratch and is thrown
  // away. Call Finish() before the file is taken into use.
  static JobError Create(const std::string& path, FoldSettings fold,
                         std::unique_ptr<IndexStore>* out);
  // Opens the index of a folder. Errors: 2 none there, 3 damaged, 8 another
  // schema version. A store opened for reading (a search's) has a connection
  // without a mutex of its own: it must never be used by two threads at
  // once, which the search job and StoreCache guarantee. One opened for
  // writing may be shared with a job's helper threads and keeps its mutex.
  static JobError Open(const std::string& folder, bool forWriting,
                       std::unique_ptr<IndexStore>* out);

  // True while the folder's index file is the one this store opened.
  bool StillCurrent() const;
  // True once a search has given the store back to be kept open for the
  // searches after (StoreCache): its page cache holds what it read.
  bool SearchedBefore() const { return searchedBefore_; }
  void SetSearchedBefore() { searchedBefore_ = true; }

  sqlite3* db() const { return db_; }
  FoldSettings fold() const { return fold_; }
  const ShardLayout& layout() const { return layout_; }
  // The form in which this index keeps the `packed` word streams that
  // StoreFile and StoreListed take.
  TextForm wordStreamForm() const { return WordStreamForm(version_); }

  // Records the layout of a build in the settings (inside its transaction).
  int SetLayout(const ShardLayout& layout);
  // The device that location `folder` was on when an index job last walked
  // it, kept in the settings as "device:<folder>" (inside the job's
  // transaction). False when none is recorded.
  bool LocationDevice(const std::string& folder, uint64_t* device);
  int SetLocationDevice(const std::string& folder, uint64_t device);
  // Attaches the part files of a finished build at the given paths (in the
  // order of the parts, part 1 first) as s1, s2, ...
  int AttachParts(const std::vector<std::string>& paths);
  int DetachParts();
  // Drops the word tables of the attached parts (kPartWordsTable) and gives
  // their pages back to the file system. Outside a transaction.
  int DropPartWordLists();
  // Applies the removals of files whose words lie in other parts: first
  // their rows go from index.ix (committed), then their words from the
  // part. A kill between the two leaves words of an id no file has, which
  // no search reports. Run outside a transaction.
  int ApplyPendingRemovals();

  // SQL without results; returns an SQLite result code.
  int Exec(const char* sql);
  std::string LastError() const;

  // The stored text of a file, uncompressed: SQLITE_OK, SQLITE_NOTFOUND
  // when the file has none, SQLITE_CORRUPT when it does not decode, or the
  // error of the read.
  int StoredText(int64_t id, std::string* text);
  // Drops a file from the full-text table and the file table.
  int RemoveFile(int64_t id);
  // Stores a file anew (replacing the row of `oldId` when non-zero). With
  // `fullText` false the words are left to the caller (for another part):
  // only the rows are written. *idOut receives the file's id.
  // `text` is what the full-text table takes (a word stream, see
  // MakeWordStream), `packed` the same compressed in wordStreamForm(),
  // `counts` its words counted (WordCounter; taken from; null: counted
  // here). `hook` (may
  // be null) is asked every few thousand words whether to go on;
  // SQLITE_INTERRUPT when it said stop. Run inside a savepoint: a failure
  // leaves partial rows behind.
  int StoreFile(int64_t oldId, const std::string& path, uint64_t size,
                int64_t mtime, uint16_t type, const std::string& text,
                const std::string& packed, int64_t words, TokenHook* hook,
                bool fullText = true, int64_t* idOut = nullptr,
                CountedWords* counts = nullptr);
  // A create job lists each walked file first: a row without words (type
  // and word count 0) in the order walked, so that the job keeps no list
  // of its own. A path listed again is left as it is (*added false).
  int ListFile(const std::string& path, uint64_t size, int64_t mtime, bool* added);
  // Up to `limit` listed rows with ids above `after`, in id order.
  struct ListedFile {
    int64_t id = 0;
    std::string path;
    uint64_t size = 0;
    int64_t mtime = 0;
  };
  int ListedFiles(int64_t after, size_t limit, std::vector<ListedFile>* out);
  // Completes the row of a listed file and stores its words as StoreFile
  // does (with `fullText` false only its stored text).
  int StoreListed(int64_t id, uint16_t type, const std::string& text,
                  const std::string& packed, int64_t words, TokenHook* hook,
                  bool fullText, CountedWords* counts = nullptr);
  // Drops the row of a listed file that is not indexed after all.
  int UnlistFile(int64_t id);

  // Updates only the size, time and type of a file whose text did not
  // change.
  int TouchFile(int64_t id, uint64_t size, int64_t mtime, uint16_t type);

  // The index's word list: every word of the full-text data (and, after
  // updates, some that are no longer there), sorted, one a line, kept in
  // chunks numbered 1, 2, ... in word order, with a random generation
  // number in the settings that changes with every write. Run inside the
  // job's transaction. RebuildWordList reads the words of index.ix and its
  // attached parts. From version 3 on a chunk is a block of about a page,
  // uncompressed, and for each gram the blocks holding it are kept beside.
  // While the store keeps the words of the files it created
  // (KeepsCreatedWords) the list is made from those alone, and no part
  // needs to be attached or listed.
  int RebuildWordList();
  int MergeWordList(const std::vector<std::string>& words);
  // The whole list as one text. False when the index has none.
  bool LoadWordList(std::string* list, int64_t* generation);
  int64_t WordListGeneration();
  // True when the word list is kept in blocks with their grams (version 3).
  bool KeepsWordBlocks() const { return version_ >= 3; }
  // True when its grams are also of four bytes (version 6): the grams
  // AppendWordGrams and PatternGrams give with `longGrams`.
  bool KeepsLongGrams() const { return version_ >= 6; }
  // The number of the last block (0 for none); false when it cannot be read.
  bool WordBlockCount(int64_t* count);
  // The words of block `id` (one a line): false when it is missing or
  // does not decode.
  bool ReadWordBlock(int64_t id, std::string* words);
  // The blocks holding gram `gram`, ascending (none when no word has it);
  // false when the list cannot be read or does not decode.
  bool GramBlocks(Gram gram, std::vector<int64_t>* blocks);
  int64_t FreePages();

  // True when the index keeps the files of each word (version 5). Files
  // stored through StoreFile and StoreListed then get their words' rows
  // (gathered in memory, written at the latest by RebuildWordList or
  // MergeWordList, which every job that stored files runs before it
  // commits), and RemoveFile takes them out again.
  bool KeepsWordFiles() const { return version_ >= 5; }
  // True while a store that made a new index keeps, in memory, every word
  // of the rows it wrote (which are then the words of the full-text data):
  // from its creation until a file is removed or the words outgrow 16 MB.
  bool KeepsCreatedWords() const { return keepsCreatedWords_; }
  // Appends the files holding `word`, in id order, with its hits in each.
  // False when its rows cannot be read or do not decode.
  bool WordFiles(const std::string& word, FileHits* out);
  // Appends the files of every word that begins with `prefix` (not empty)
  // and for which `keep` says true, word by word (each in id order). False
  // when the rows cannot be read or do not decode.
  bool PrefixWordFiles(const std::string& prefix,
                       const std::function<bool(const std::string&)>& keep, FileHits* out);
  // Writes the rows gathered in memory (and, in a new index, the batches
  // set aside before). Inside the job's transaction.
  int FlushWordFiles();
  // The same for a create's last rows; while the store keeps the created
  // words, their word list is being made meanwhile, on a thread of its own
  // (WordListMaker), and RebuildWordList stores it.
  int FlushLastWordFiles();
  // The gathered rows are written once they take about this many bytes of
  // memory (32 MiB unless set).
  void SetWordFilesBatchBytes(size_t bytes) { batchBytes_ = bytes; }

  // Makes a finished scratch index ready for use under its final name, with
  // a rollback journal (see ReturnToRollbackJournal).
  int Finish();

  // Returns an index and its parts that an older job left with a write-ahead
  // log to a rollback journal, folding the log in: a search then reads them
  // without making any file beside them. Waits for no one; an index that
  // another connection of this process still reads keeps its log, which that
  // connection's close removes.
  void ReturnToRollbackJournal();

 private:
  IndexStore() = default;
  int Prepare(sqlite3_stmt** stmt, const char* sql);
  int ReadSettings(int* version);
  // Error 3 unless attached part `part` (file `path`) is a part file of
  // this index's form.
  JobError CheckPartForm(int part, const std::string& path);
  int StorePacked(int64_t id, const std::string& packed);
  int InsertWords(int64_t id, const std::string& text, TokenHook* hook);
  int WriteChunk(int64_t id, const std::string& text);  // id 0: a new chunk
  bool ReadChunk(int64_t id, std::string* text);
  // Writes the lists that `grams` built (the table empty before).
  int WriteGramLists(GramListBuilder* grams);
  // Adds block numbers to the grams' lists (each list kept ascending).
  int AddGramBlocks(const std::vector<std::pair<Gram, int64_t>>& grams);
  int NewWordListGeneration();
  // Gathers the rows of a file being stored (ids rise from file to file
  // within a job: new ids lie above every stored one).
  int AddWordFiles(int64_t id, const std::string& text, CountedWords* counts);
  // FlushWordFiles; with `beginList`, the word list is begun as soon as the
  // last words are known (BeginCreatedWordList).
  int WriteGatheredRows(bool beginList);
  // Starts making the word list of the created words, if the store keeps
  // them in the blocked form.
  void BeginCreatedWordList();
  // Stores the word list that listMaker_ made (the tables empty before).
  int StoreMadeWordList();
  // Writes what the gatherer holds (FlushWordFiles), its words in `order`.
  int WriteWordFiles(const WordFilesGatherer::Gathered& gathered,
                     const std::vector<uint32_t>& order);
  // Merges the words written into createdWords_ (KeepsCreatedWords).
  void KeepCreatedWords(const WordFilesGatherer::Gathered& gathered,
                        const std::vector<uint32_t>& order);
  void ForgetCreatedWords();
  // Calls `add` for each word of the list to be made, ascending, until it
  // fails; the result is the first failure. From createdWords_, or from
  // the full-text data of index.ix and its attached parts.
  int ForEachCreatedWord(const std::function<int(std::string_view)>& add);
  int ForEachFullTextWord(const std::function<int(std::string_view)>& add);
  // Takes file `id` out of the rows of its words (the words of `text`).
  int RemoveWordFiles(int64_t id, const std::string& text);
  // Appends `files` (ids above every stored one of the word) to its rows;
  // `none` when the table holds no rows at all.
  int AppendWordFiles(std::string_view word, const FileHits& files, bool none);
  // The gathered rows of a new index, in word order, as one batch of its
  // set-aside rows (see WordRowRuns).
  int SetAsideWordFiles();
  // The word's row that holds file `at` or, short of one, the last row
  // before it: *first and *list of that row. SQLITE_ROW when there is one,
  // SQLITE_DONE when the word has no row at or below `at`, else an error.
  int ReadWordFilesRowAt(std::string_view word, int64_t at, int64_t* first, std::string* list);
  int WriteWordFilesRow(std::string_view word, int64_t first, const std::string& list);
  int DeleteWordFilesRow(const std::string& word, int64_t first);
  bool HasTable(const std::string& schema, const char* table);

  sqlite3* db_ = nullptr;
  FoldSettings fold_;
  ShardLayout layout_;
  int attached_ = 0;
  int version_ = kSchemaVersion;
  std::string path_;
  FileInfo identity_;
  sqlite3_stmt* insertFile_ = nullptr;
  sqlite3_stmt* insertText_ = nullptr;
  sqlite3_stmt* insertPacked_ = nullptr;
  sqlite3_stmt* deleteText_ = nullptr;
  sqlite3_stmt* deleteFile_ = nullptr;
  sqlite3_stmt* selectText_ = nullptr;
  sqlite3_stmt* listFile_ = nullptr;
  sqlite3_stmt* completeListed_ = nullptr;
  sqlite3_stmt* selectBlock_ = nullptr;
  sqlite3_stmt* selectGram_ = nullptr;
  sqlite3_stmt* selectWordFiles_ = nullptr;
  sqlite3_stmt* selectPrefixFiles_ = nullptr;
  sqlite3_stmt* selectWordFilesAt_ = nullptr;
  sqlite3_stmt* writeWordFiles_ = nullptr;
  sqlite3_stmt* deleteWordFiles_ = nullptr;
  // The files stored by this job whose rows are not written yet, and the
  // lowest of their ids (0 for none).
  WordFilesGatherer pendingFiles_;
  int64_t pendingFirst_ = 0;
  bool freshWordFiles_ = false;  // a new index: no rows before this job's
  bool keepsCreatedWords_ = false;
  bool searchedBefore_ = false;
  std::string createdWords_;  // sorted, each followed by a line end
  // The word list being made of createdWords_, which stay as they are
  // while it lives.
  std::unique_ptr<WordListMaker> listMaker_;
  size_t batchBytes_ = size_t{32} << 20;
  // A new index's batches of rows, written to the table at the last flush.
  std::unique_ptr<WordRowRuns> setAside_;
};

}  // namespace dtss

#endif  // ENGINE_INDEX_STORE_H_
