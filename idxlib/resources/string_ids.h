// Names of the library's resource IDs: the string table and the progress
// dialog with its controls, as idxlib.rc defines them. Constants only.
#ifndef IDXLIB_RESOURCES_STRING_IDS_H_
#define IDXLIB_RESOURCES_STRING_IDS_H_

namespace idxlib {

// Translatable texts.
constexpr unsigned kIdsEngineInitFailed = 301;

// Index stages 0 to 8; any other stage shows kIdsStageWorking.
constexpr unsigned kIdsStageWorking = 401;
constexpr unsigned kIdsStageStarting = 402;
constexpr unsigned kIdsStageCreating = 403;
constexpr unsigned kIdsStageChecking = 404;
constexpr unsigned kIdsStageReading = 405;
constexpr unsigned kIdsStageStoring = 406;
constexpr unsigned kIdsStageMerging = 407;
constexpr unsigned kIdsStageCompressing = 408;
constexpr unsigned kIdsStageComplete = 409;

// File types: engine type code c in 201..223 has the text
// kIdsFileTypeFirst + (c - 201); every other code is kIdsFileTypeUnknown.
constexpr unsigned kIdsFileTypeUnknown = 420;
constexpr unsigned kIdsFileTypeAmiPro = 421;
constexpr unsigned kIdsFileTypeAnsi = 422;
constexpr unsigned kIdsFileTypeAscii = 423;
constexpr unsigned kIdsFileTypeBinary = 424;
constexpr unsigned kIdsFileTypeOleCompound = 425;
constexpr unsigned kIdsFileTypeDBase = 426;
constexpr unsigned kIdsFileTypeBinaryFiltered = 427;
constexpr unsigned kIdsFileTypeHyperText = 428;
constexpr unsigned kIdsFileTypeWordDos = 429;
constexpr unsigned kIdsFileTypeWorks = 430;
constexpr unsigned kIdsFileTypeMultiMate = 431;
constexpr unsigned kIdsFileTypeRichText = 432;
constexpr unsigned kIdsFileTypeWordStar2000 = 433;
constexpr unsigned kIdsFileTypeWordStar5 = 434;
constexpr unsigned kIdsFileTypeWindowsWrite = 435;
constexpr unsigned kIdsFileTypeWordWindows = 436;
constexpr unsigned kIdsFileTypeWordWindows6 = 437;
constexpr unsigned kIdsFileTypeWordPerfect42 = 438;
constexpr unsigned kIdsFileTypeWordPerfect5 = 439;
constexpr unsigned kIdsFileTypeWordPerfect6 = 440;
constexpr unsigned kIdsFileTypeWordStar = 441;
constexpr unsigned kIdsFileTypeXyWrite = 442;
constexpr unsigned kIdsFileTypeZip = 443;
constexpr unsigned kIdsFileTypeFirst = kIdsFileTypeAmiPro;
constexpr unsigned kIdsFileTypeLast = kIdsFileTypeZip;

// Formats of the progress dialog (printf arguments in brackets).
constexpr unsigned kIdsElapsedTime = 445;    // "%02u:%02u:%02u" [h, m, s]
constexpr unsigned kIdsDiskBytes = 446;      // "%u Bytes" [bytes]
constexpr unsigned kIdsDiskKBytes = 447;     // "%u.%02u KBytes" [whole, hundredths]
constexpr unsigned kIdsDiskMBytes = 448;     // "%u.%02u MBytes"
constexpr unsigned kIdsDiskGBytes = 449;     // "%u.%02u GBytes"

// Not translated: registry key and value names and the definition file's
// section and key names. They are file and registry formats.
constexpr unsigned kIdsKeyIndexing = 501;            // "Indexing"
constexpr unsigned kIdsKeyIndexDefinitions = 502;    // "Index Definitions"
constexpr unsigned kIdsValueShowScheduler = 504;     // "Show Scheduler"
constexpr unsigned kIdsValueBaseDirectory = 505;     // "Base Directory"
constexpr unsigned kIdsIniIndexDescription = 510;    // "Index Description"
constexpr unsigned kIdsIniIndexLocation = 511;       // "Index Location" (also a registry value)
constexpr unsigned kIdsIniSensitivity = 512;         // "Sensitivity"
constexpr unsigned kIdsIniScanBinaryFiles = 513;     // "Scan Binary Files"
constexpr unsigned kIdsIniFileTypeSet = 514;         // "File Type Set"
constexpr unsigned kIdsIniFileLocationSet = 515;     // "File Location Set"
constexpr unsigned kIdsIniScheduledUpdate = 516;     // "Scheduled Update"
constexpr unsigned kIdsIniScheduledRebuild = 517;    // "Scheduled Rebuild"
constexpr unsigned kIdsIniLastUpdate = 518;          // "Last Update"
constexpr unsigned kIdsIniLastRebuild = 519;         // "Last Rebuild"
constexpr unsigned kIdsIniSectionGeneral = 520;      // "General"

// The progress dialog ("Indexing Files") and its value controls.
constexpr unsigned kDialogProgress = 100;
constexpr int kIdcIndexName = 151;
constexpr int kIdcIndexStage = 152;
constexpr int kIdcPercentDone = 153;
constexpr int kIdcFileName = 161;
constexpr int kIdcFileLocation = 162;
constexpr int kIdcFileType = 163;
constexpr int kIdcWordCount = 164;
constexpr int kIdcFilePercentDone = 165;
constexpr int kIdcDiskSpace = 171;
constexpr int kIdcElapsedTime = 172;
constexpr int kIdcCancel = 2;  // the Esc key sends the same command

}  // namespace idxlib

#endif  // IDXLIB_RESOURCES_STRING_IDS_H_
