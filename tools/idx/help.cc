/*
 * Looks up and prints the help texts, which are constant strings built into the program. A request
 * goes from PrintHelp to CommandHelp, which searches the table of subcommand texts; a null from
 * there makes PrintHelp fall back to the general text. The table and the general text both name
 * the subcommands and nothing ties the two together, so a subcommand that is added, renamed or
 * dropped has to be changed in both.
 */
#include "help.h"

#include <cstdio>

namespace idx {
namespace {

// One row of the table below. Both fields point at string literals, which last as long as the
// program, so a row owns nothing and a pointer taken from it stays good after the lookup returns.
struct HelpEntry {
  // The exact name typed after "idx", in lower case and with its hyphen where it has one
  // ("run-due"). It must not be null, because the lookup compares a std::string with it and that
  // reads the characters it points at.
  const char* command;
  // The whole help, final newline included, since it is written out with nothing added. Defaults
  // and limits quoted in it, such as 1500 for --quiet-ms or 255 characters for a request, are
  // plain words tied to no constant, so a change to one of them in the code has to be carried over
  // here by hand.
  const char* text;
};

// Each text is a run of adjacent literals that the compiler joins with nothing between them, so
// every line needs its own "\n" or it runs into the next. The comma after the command matters in
// the same way: without it the name and the text would become one string and the text field would
// be null. Example patterns stand in single quotes because a shell would otherwise expand '*.txt'
// before idx sees it. Double quotes, as around the quoted phrases of search, have to be escaped.
// The order of the rows does not affect the lookup, since no two share a name.
const HelpEntry kHelp[] = {
    {"create",
     "usage: idx create DESCRIPTION --location DIR [--location DIR]... [options]\n"
     "\n"
     "Makes a new index over the files in the given folders and registers its\n"
     "definition. The short name of the index (7 letters and digits) is made from\n"
     "the description; other commands accept either.\n"
     "\n"
     "  --location DIR      a folder to index (several allowed)\n"
     "  --subfolders        take the folders with all their subfolders\n"
     "  --types LIST        file patterns to index, e.g. '*.txt,*.md' (default: all)\n"
     "  --exclude LIST      file patterns to leave out, e.g. '*.tmp,*.log'\n"
     "  --exclude-dir LIST  folder names to leave out at any depth, e.g.\n"
     "                      '.git,node_modules,build'\n"
     "  --words code|text   code: '_' joins words (O_NONBLOCK is one word);\n"
     "                      text (the default): '_' parts them\n"
     "  --case-sensitive    the index tells upper from lower case\n"
     "  --accent-sensitive  the index tells accented letters from plain ones\n"
     "  --no-binary         read no binary files\n"
     "  --index-dir DIR     the existing folder in which the index's own folder is\n"
     "                      made (default: the index base directory, 'idx basedir')\n"
     "  --json              the summary as one JSON object\n"
     "\n"
     "The definition file is kept in the index's own folder. The job ends with one\n"
     "line: files seen, new, changed, removed and unreadable, what the index holds\n"
     "and takes on disk, and the time taken. Ctrl-C stops the job; a stopped create\n"
     "keeps nothing.\n"},
    {"update",
     "usage: idx update NAME [--json]\n"
     "\n"
     "Brings the index up to date: new and changed files are read, deleted files\n"
     "are dropped. NAME is the short name or the description. The files of a\n"
     "location that cannot be reached are kept (exit 8). Ctrl-C stops it; the\n"
     "files read before the stop are kept, the others stay as they were. Refused\n"
     "(exit 5) while another update, rebuild or search uses the index. Ends with\n"
     "the summary line of create (--json: as JSON).\n"},
    {"edit",
     "usage: idx edit NAME [options]\n"
     "\n"
     "Changes what an index takes or how it reads words, then brings it in step:\n"
     "an update when only the files taken change, a rebuild when its words are\n"
     "read another way or a location goes. The definition is written only when\n"
     "that job succeeds; a failed or stopped edit keeps the old one.\n"
     "\n"
     "  --types LIST, --exclude LIST, --exclude-dir LIST\n"
     "                      replace that part of the file types ('' for none;\n"
     "                      no --types: all files)\n"
     "  --location DIR      replaces the folders (several allowed)\n"
     "  --subfolders, --no-subfolders\n"
     "  --case-sensitive, --case-insensitive, --accent-sensitive,\n"
     "  --accent-insensitive, --words code|text   (through a rebuild)\n"
     "  --binary, --no-binary\n"
     "  --json              the summary as one JSON object\n"},
    {"rebuild",
     "usage: idx rebuild NAME [--json]\n"
     "\n"
     "Makes the index anew from its definition, beside the old one, which answers\n"
     "searches until the new one takes its place in one step. NAME is the short\n"
     "name or the description. A stopped, failed or killed rebuild keeps the old\n"
     "index and the definition, so the rebuild can be run again. An index folder\n"
     "that is missing is made again. Refused (exit 8) while a location cannot be\n"
     "reached, and (exit 5) while the index is in use.\n"},
    {"check",
     "usage: idx check [NAME]\n"
     "\n"
     "Checks an index (every index when none is named) without changing it: its\n"
     "database files, full-text data, file table and word list, and the checksum\n"
     "of every page. Prints 'sound' or the problems found and what to run\n"
     "('idx rebuild NAME'). Exit status 0 when every index checked is sound, 7 when\n"
     "one is damaged, of another version or without its files, 5 while another\n"
     "update or rebuild uses one.\n"},
    {"delete",
     "usage: idx delete NAME\n"
     "\n"
     "Deletes the index, its files, its folder (when nothing else is left in it)\n"
     "and its definition. The indexed files are not touched.\n"},
    {"list",
     "usage: idx list [--json]\n"
     "\n"
     "Lists every index: short name, description, folders, last update and rebuild,\n"
     "schedules, the files it holds and its size on disk.\n"},
    {"show",
     "usage: idx show NAME [--json]\n"
     "\n"
     "Shows the whole definition of one index.\n"},
    {"search",
     "usage: idx search REQUEST [-i NAME]... [--prefix|--suffix|--substring]\n"
     "                  [--types LIST] [--in DIR]... [--no-index] [--json]\n"
     "                  [--context N | --files-only] [--color auto|always|never]\n"
     "                  [--context-files N] [--context-matches N]\n"
     "\n"
     "Searches the named indexes (all of them when none is named) and prints the\n"
     "files found, most hits first, with their hit counts, then the totals.\n"
     "An index that is busy, damaged or without index files is left out with a\n"
     "warning, and files gone since an index's last update with a warning to update\n"
     "it. Exit status 1 when nothing was found; when every index was left out, 7\n"
     "(one was damaged or missing) or 5 (busy). Files changed since their index's\n"
     "last update are marked. When no index is named and none covers any --in\n"
     "folder, the files there are read and searched without an index.\n"
     "\n"
     "  -i, --index NAME  an index to search, by short name or description\n"
     "  --prefix          words that begin with each word of the request ('*' after)\n"
     "  --suffix          words that end with each word ('*' before)\n"
     "  --substring       words that hold each word ('*' on both sides)\n"
     "  --types LIST      only files matching these patterns, e.g. '*.txt,*.md'\n"
     "  --in DIR          only files in this folder or below it (several allowed)\n"
     "  --no-index        read the files under the --in folders instead of an index\n"
     "  -C, --context N   under each file, its matching lines with N lines around\n"
     "                    them, numbered as grep -n numbers them (default 1 on a\n"
     "                    terminal, none otherwise)\n"
     "  -l, --files-only  no lines, only the files\n"
     "  --color WHEN      colour the matches: auto (on a terminal), always, never\n"
     "  --context-files N     lines for the first N files only (default 50)\n"
     "  --context-matches N   at most N matching lines per file (default 5)\n"
     "\n"
     "Requests: words (all must occur), \"quoted phrases\", AND, OR, NOT, ( ), and the\n"
     "wildcards * and ? inside words. The match options put '*' around the whole\n"
     "request. At most 255 characters.\n"},
    {"which",
     "usage: idx which PATH [--json]\n"
     "\n"
     "Tells which indexes cover a file or folder: outright (exit 0), only in part\n"
     "(exit 0, e.g. some of a folder's types or subfolders), or none (exit 1).\n"},
    {"basedir",
     "usage: idx basedir [DIR]\n"
     "\n"
     "Prints the index base directory, the library's working folder and the default\n"
     "home of new indexes; with DIR, makes DIR (with missing levels) and stores it.\n"
     "Existing indexes stay where they are.\n"},
    {"scheduler",
     "usage: idx scheduler [install|remove|status]\n"
     "\n"
     "Alone, prints whether the scheduler is to be shown ('on' or 'off'), from the\n"
     "registry switch, which is created off when missing.\n"
     "  install  a systemd user timer runs 'idx run-due' every five minutes at the\n"
     "           lowest CPU and disk priority (without systemd: prints the crontab\n"
     "           line to add; on Windows: a task of the task scheduler); sets the\n"
     "           switch on\n"
     "  remove   takes the timer away; sets the switch off\n"
     "  status   the switch, the timer, and the last line of the run log\n"},
    {"schedule",
     "usage: idx schedule NAME [--update SPEC] [--rebuild SPEC] [--off]\n"
     "\n"
     "Shows or sets when 'idx run-due' updates and rebuilds the index, with the\n"
     "next due time. SPEC is 'off', 'daily HH:MM', 'every N days HH:MM',\n"
     "'weekly DAY HH:MM' (sun .. sat) or 'monthly D HH:MM' (a day the month lacks\n"
     "is its last). --off turns both off. Refused (exit 5) while the index is in\n"
     "use.\n"},
    {"run-due",
     "usage: idx run-due\n"
     "\n"
     "Runs every update and rebuild that the schedules say is due, one at a time,\n"
     "and logs each (see 'idx scheduler status'). A second run-due at the same time\n"
     "does nothing; an index in use is left for the next run. Exit status 0 when\n"
     "nothing failed, else that of the first job that failed. IDXLIB_NOW='YYYY-MM-DD\n"
     "HH:MM' says what time it is (for trials).\n"},
    {"watch",
     "usage: idx watch [NAME]... [--once] [--quiet-ms N] [--fallback-minutes N]\n"
     "                 [--recheck-seconds N]\n"
     "\n"
     "Follows changes in the folders of the named indexes (all when none is named)\n"
     "and updates each index touched once the changes have been quiet for a moment\n"
     "(--quiet-ms, default 1500). Changes inside an index's own folder and files\n"
     "of types the index leaves out start nothing. Folders beyond the system's\n"
     "watch limit are said and updated every --fallback-minutes (default 30)\n"
     "instead. Every --recheck-seconds (default 30) it follows indexes made,\n"
     "deleted or edited since, and looks again for locations that were missing.\n"
     "--once: stop after the first round of updates. Ctrl-C or SIGTERM\n"
     "stops it between jobs or stops the running job cleanly. Linux only.\n"},
};

// The help of one subcommand, or null for a name that is none.
const char* CommandHelp(const std::string& command) {
  // A plain walk over the rows is enough for a table this short that is read once per help
  // request. The loop takes its length from the array, so a new row is found without a count to
  // adjust. Should two rows ever carry the same name, the first one would answer.
  for (const HelpEntry& entry : kHelp) {
    // Compares the characters, not the pointers, and the whole name with case. "schedule" shows
    // why a prefix will not do: "scheduler" stands earlier in the table and begins with the same
    // eight letters, yet it does not match, and the walk goes on to the right row. "Search" with a
    // capital matches no row.
    if (command == entry.command) return entry.text;
  }
  // Reached for an empty command as well, as no row has an empty name. Null keeps "no such
  // subcommand" apart from a real text, and the caller must test for it before printing, because
  // fputs may not be given a null string.
  return nullptr;
}

}  // namespace

// Returns a literal, so the caller must not free it. The descriptions line up at column 40, set by
// the longest synopsis, that of create: 2 blanks, 36 characters and 2 blanks more. A longer
// synopsis would mean moving the whole column. The exit statuses at the end are a contract with
// scripts that call idx, so they have to agree with what the commands return. The last two follow
// the shell's rule of 128 plus the signal number: 130 is 128 + 2 (SIGINT) and 141 is 128 + 13
// (SIGPIPE).
const char* GeneralHelp() {
  return "usage: idx COMMAND [ARGS]...\n"
         "\n"
         "Keeps full-text indexes over folders and searches them.\n"
         "\n"
         "  create DESCRIPTION --location DIR...  make an index\n"
         "  update NAME                           bring an index up to date\n"
         "  rebuild NAME                          make an index anew\n"
         "  edit NAME [options]                   change what an index takes\n"
         "  check [NAME]                          check indexes for damage\n"
         "  delete NAME                           delete an index\n"
         "  list                                  list the indexes\n"
         "  show NAME                             show one index's definition\n"
         "  search REQUEST [-i NAME]...           search indexes\n"
         "  which PATH                            the indexes that cover a path\n"
         "  basedir [DIR]                         show or set the index base directory\n"
         "  scheduler [install|remove|status]     the scheduler switch and timer\n"
         "  schedule NAME [--update SPEC]...      show or set an index's schedules\n"
         "  run-due                               run the updates and rebuilds due\n"
         "  watch [NAME]...                       update indexes as their files change\n"
         "\n"
         "'idx COMMAND --help' tells more. list, show, search and which take --json;\n"
         "'--' ends the options.\n"
         "The registry store is $IDXLIB_REGISTRY when set, else\n"
         "$XDG_CONFIG_HOME/idxlib/registry.db or ~/.config/idxlib/registry.db.\n"
         "\n"
         "Exit status: 0 done, 1 nothing found, 2 usage error, 3 failed, 4 no such\n"
         "index, 5 index busy, 6 engine missing or not started, 7 index damaged,\n"
         "8 done but locations could not be reached, 130 stopped by Ctrl-C\n"
         "(128 + signal), 141 output closed by its reader.\n";
}

// The result does not tell whether the command was known: "search" and a misspelt "serch" both
// give 0, the first with its own text and the second with the general one. A caller that wants to
// treat an unknown name as a usage error has to find that out by itself.
int PrintHelp(const std::string& command) {
  const char* text = CommandHelp(command);
  // The text goes out as it stands, so a percent sign in it needs no doubling, as it would in a
  // printf format. Unlike puts, fputs adds no newline, which is why the texts bring their own.
  // Using stdout lets the help be piped into a pager or grep.
  std::fputs(text != nullptr ? text : GeneralHelp(), stdout);
  return 0;
}

}  // namespace idx
