// rcgen through its output: the tables generated from testdata/sample.rc at
// build time, and the failures for broken scripts run through the program.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_support.h"
#include "win32/resources.h"

namespace rcgen_sample {
namespace tables {
// Declared here by hand since the definition is in generated source. The nested namespaces show
// that a qualified table name given to rcgen becomes namespaces around the table.
extern const W32_MODULE_RESOURCES kSample;
}  // namespace tables
extern const W32_MODULE_RESOURCES kEmpty;
}  // namespace rcgen_sample

namespace {

using rcgen_sample::tables::kSample;

// Rows are compared position by position, so the expected list, in rising ID order, checks the
// sorting as well as the decoding. ID 4 must have an empty string, not a null pointer, and
// "caf\xe9" must end in the single byte 0xE9, where UTF-8 would need two. 65535 is the largest ID
// that fits in 16 bits.
TEST(RcgenTables, StringsAreSortedAndDecoded) {
  struct Expected {
    UINT id;
    const char* text;
  };
  const Expected expected[] = {
      {3, "say \"hi\" and \"bye\""}, {4, ""},       {5, "tab\there\\back\nline"},
      {6, "caf\xe9"},                {7, "seven"},  {16, "sixteen, no comma"},
      {65535, "last"},
  };
  // A fatal check, because the loop runs to string_count and would read past expected if the table
  // were longer.
  ASSERT_EQ(kSample.string_count, sizeof expected / sizeof expected[0]);
  for (UINT i = 0; i < kSample.string_count; ++i) {
    EXPECT_EQ(kSample.strings[i].id, expected[i].id) << i;
    EXPECT_STREQ(kSample.strings[i].text, expected[i].text) << i;
  }
}

TEST(RcgenTables, DialogHeaders) {
  // Fatal as well, since both dialogs are indexed below.
  ASSERT_EQ(kSample.dialog_count, 2u);
  const W32_DIALOG_RESOURCE& plain = kSample.dialogs[0];
  EXPECT_EQ(plain.id, 200u);
  EXPECT_EQ(plain.language, 0x409);
  // No STYLE statement: the default pop-up with border and system menu.
  EXPECT_EQ(plain.style, DWORD(WS_POPUP | WS_BORDER | WS_SYSMENU));
  EXPECT_EQ(plain.x, 10);
  EXPECT_EQ(plain.y, 20);
  EXPECT_EQ(plain.cx, 300);
  EXPECT_EQ(plain.cy, 150);
  // A dialog without a font has a null name, and its style above has no DS_SETFONT; the second
  // dialog has both the name and the flag.
  EXPECT_EQ(plain.font_name, nullptr);
  EXPECT_EQ(plain.item_count, 5u);

  const W32_DIALOG_RESOURCE& extended = kSample.dialogs[1];
  EXPECT_EQ(extended.id, 201u);
  EXPECT_EQ(extended.language, 0);
  EXPECT_EQ(extended.style, DWORD(WS_POPUP | DS_MODALFRAME | WS_CAPTION | DS_SETFONT));
  EXPECT_STREQ(extended.caption, "Ex");
  EXPECT_STREQ(extended.font_name, "Some Font");
  EXPECT_EQ(extended.font_points, 9);
  EXPECT_EQ(extended.item_count, 0u);
  // With no controls the item pointer is null, not a pointer to an empty array.
  EXPECT_EQ(extended.items, nullptr);
}

TEST(RcgenTables, ControlsGetClassAndStyles) {
  struct Expected {
    const char* class_name;
    const char* text;
    int id;
    DWORD style;
    SHORT x, y, cx, cy;
  };
  // What a control gets unless its statement changes it. The "Generic" row has WS_CHILD alone, so
  // visibility can be taken away, and its x of -5 shows that coordinates keep their sign.
  const DWORD base = WS_CHILD | WS_VISIBLE;
  const Expected expected[] = {
      {"STATIC", "left", -1, base | SS_LEFT, 1, 2, 3, 4},
      {"STATIC", "centre", 11, base | SS_CENTER | WS_TABSTOP | WS_GROUP, 1, 2, 3, 4},
      {"BUTTON", "Push", 1, base | BS_PUSHBUTTON, 5, 6, 7, 8},  // NOT WS_TABSTOP
      {"BUTTON", "Generic", 12, WS_CHILD | BS_GROUPBOX, -5, 0, 40, 20},
      {"STATIC", "Named", 13, base | SS_RIGHT, 0, 0, 1, 1},
  };
  const W32_DIALOG_RESOURCE& dialog = kSample.dialogs[0];
  ASSERT_EQ(dialog.item_count, sizeof expected / sizeof expected[0]);
  for (UINT i = 0; i < dialog.item_count; ++i) {
    const W32_DIALOG_ITEM& item = dialog.items[i];
    EXPECT_STREQ(item.class_name, expected[i].class_name) << i;
    EXPECT_STREQ(item.text, expected[i].text) << i;
    EXPECT_EQ(item.id, expected[i].id) << i;
    EXPECT_EQ(item.style, expected[i].style) << i;
    EXPECT_EQ(item.x, expected[i].x) << i;
    EXPECT_EQ(item.y, expected[i].y) << i;
    EXPECT_EQ(item.cx, expected[i].cx) << i;
    EXPECT_EQ(item.cy, expected[i].cy) << i;
  }
}

// A script that defines nothing still yields a table object, with null pointers and zero counts,
// so code that loops by count needs no special case.
TEST(RcgenTables, ScriptWithoutResources) {
  EXPECT_EQ(rcgen_sample::kEmpty.strings, nullptr);
  EXPECT_EQ(rcgen_sample::kEmpty.string_count, 0u);
  EXPECT_EQ(rcgen_sample::kEmpty.dialogs, nullptr);
  EXPECT_EQ(rcgen_sample::kEmpty.dialog_count, 0u);
}

class RcgenErrors : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so no script is written to a path
  // built from an empty folder name.
  void SetUp() override { ASSERT_FALSE(folder_.empty()); }

  // Runs rcgen with `arguments`; returns its exit status and its error output.
  int RunRcgen(const std::vector<std::string>& arguments, std::string* errors) {
    const std::string log = folder_ + "/stderr.txt";
    // execv takes pointers to non-const char, hence the casts. The pointers refer to the strings
    // in `arguments`, which must stay alive and unchanged until the child has run.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>("rcgen"));
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    // execv finds the end of the list by this null pointer.
    argv.push_back(nullptr);
    // The redirection happens in the child, so the test's own error output stays where it was.
    // execv returns only when it fails; 126 and 127 then differ from the 0, 1 and 2 the tests
    // expect of rcgen, so a program that did not start is not mistaken for one that refused its
    // input.
    const int exit_code = idxlib_testing::RunInChild([&] {
      if (!std::freopen(log.c_str(), "w", stderr)) return 126;
      execv(RCGEN_PATH, argv.data());
      return 127;
    });
    // Read once the child's exit status is known. Mode "w" emptied the file before the run, so the
    // text is that of this run alone, even when one test runs rcgen many times.
    std::ifstream in(log);
    std::ostringstream text;
    text << in.rdbuf();
    *errors = text.str();
    return exit_code;
  }

  // Runs rcgen on `script` with a valid command line.
  int Run(const std::string& script, std::string* errors) {
    const std::string input = folder_ + "/bad.rc";
    // The temporary stream is closed at the end of this statement, so the whole script is on disk
    // before rcgen opens it. Binary mode keeps the line ends as the case wrote them.
    std::ofstream(input, std::ios::binary) << script;
    const std::string output = folder_ + "/out.cc";
    // One test calls this for many scripts in the same folder. An output left by an earlier run
    // would otherwise make output_written_ true for a run that wrote nothing. Removing a file that
    // does not exist is no error.
    std::filesystem::remove(output);
    int status = RunRcgen({input, output, "kTables"}, errors);
    output_written_ = std::filesystem::exists(output);
    return status;
  }

  // Must stay declared before folder_, which is initialised from it: members are initialised in
  // the order of their declaration.
  idxlib_testing::TempFolder temp_{"rcgen_test"};
  const std::string folder_ = temp_.path();
  // Set by Run alone; a direct call of RunRcgen leaves it as it was.
  bool output_written_ = false;
};

TEST_F(RcgenErrors, BrokenScriptsNameFileAndLine) {
  struct Case {
    const char* script;
    int line;
    const char* message;
  };
  const Case cases[] = {
      {"STRINGTABLE\nBEGIN\n 1, \"a\"\n 2, \"b\"\n 1, \"c\"\nEND\n", 5,
       "duplicate string ID 1 (first at line 3)"},
      {"STRINGTABLE BEGIN 1, \"a\"\n 2, \"b\" END\nSTRINGTABLE BEGIN\n2, \"c\" END\n", 4,
       "duplicate string ID 2"},
      {"STRINGTABLE\nBEGIN\n 1, \"open\nEND\n", 3, "unterminated string"},
      {"STRINGTABLE BEGIN\n 1, \"a\\qb\"\nEND\n", 2, "unknown escape"},
      {"STRINGTABLE BEGIN\n 70000, \"a\"\nEND\n", 2, "string ID 70000 out of range"},
      {"STRINGTABLE BEGIN\n 1, \"a\"\n", 3, "expected END"},
      {"STRINGTABLE BEGIN\n 1 2\nEND\n", 2, "expected a string"},
      {"/* never\n closed\n", 1, "unterminated comment"},
      {"#define X 1\n", 1, "unsupported directive '#define'"},
      {"1 DIALOG 0, 0, 10, 10\nSTYLE WS_POPUP | WS_BOGUS\nBEGIN\nEND\n", 2,
       "unknown style 'WS_BOGUS'"},
      {"1 DIALOG 0, 0, 10, 10\nBEGIN\n LTEXT \"a\" 1, 0, 0, 1, 1\nEND\n", 3, "expected ','"},
      {"1 DIALOG 0, 0, 10, 10\nBEGIN\n LTEXT \"a\", 1, 40000, 0, 1, 1\nEND\n", 3,
       "x 40000 out of range"},
      {"1 DIALOG 0, 0, 10, 10\nBEGIN\n LTEXT \"a\", IDC_FOO, 0, 0, 1, 1\nEND\n", 3,
       "unknown name 'IDC_FOO'"},
      {"1 DIALOG 0, 0, 10, 10\nBEGIN\n EDITTEXT 5, 0, 0, 1, 1\nEND\n", 3,
       "unsupported control 'EDITTEXT'"},
      {"1 DIALOG 0, 0, 10, 10\nBEGIN\n CONTROL \"a\", 1, \"EDIT\", 0, 0, 0, 1, 1\nEND\n", 3,
       "unsupported window class"},
      {"1 DIALOG 0, 0, 10, 10\nMENU 5\nBEGIN\nEND\n", 2, "unsupported dialog statement 'MENU'"},
      {"1 DIALOG 0,0,1,1\nBEGIN\nEND\n\n1 DIALOG 0,0,2,2\nBEGIN\nEND\n", 5,
       "duplicate dialog ID 1 (first at line 1)"},
      {"MYDIALOG DIALOG 0, 0, 10, 10\nBEGIN\nEND\n", 1, "must be named by a number"},
      {"1 ICON \"x.ico\"\n", 1, "unsupported resource type 'ICON'"},
      {"\n\nEND\n", 3, "unexpected 'END'"},
      {"LANGUAGE LANG_KLINGON, 1\n", 1, "unknown language"},
      {"STRINGTABLE BEGIN 0x1FFFFFFFF, \"a\" END\n", 1, "number out of range"},
      {"STRINGTABLE BEGIN 12ab, \"a\" END\n", 1, "malformed number"},
      {"STRINGTABLE BEGIN 1, \"a\" END $\n", 1, "unexpected character '$'"},
  };
  for (const Case& c : cases) {
    std::string errors;
    EXPECT_EQ(Run(c.script, &errors), 1) << c.script;
    const std::string prefix = folder_ + "/bad.rc:" + std::to_string(c.line) + ": ";
    // Comparing from position 0 requires the error output to start with the file and line, so
    // nothing may be printed ahead of it. Output shorter than the prefix compares unequal.
    EXPECT_EQ(errors.compare(0, prefix.size(), prefix), 0) << c.script << "\n" << errors;
    EXPECT_NE(errors.find(c.message), std::string::npos) << c.script << "\n" << errors;
    // A failed run must leave no output file, or a build could go on with it.
    EXPECT_FALSE(output_written_) << c.script;
  }
}

TEST_F(RcgenErrors, CommandLine) {
  std::string errors;
  // Besides its own check, this leaves an empty but valid bad.rc in the folder, which the calls
  // below use as input. It has to come first, so that they fail for the reason they test.
  EXPECT_EQ(Run("", &errors), 0) << errors;  // an empty script is valid
  EXPECT_TRUE(output_written_);
  // Status 2 stands for a command line that is wrong in itself: too few arguments here, then table
  // names that are no C++ name. Status 1, further down, is for files that cannot be read or
  // written.
  EXPECT_EQ(RunRcgen({"only-one-argument"}, &errors), 2);
  const std::string input = folder_ + "/bad.rc";
  EXPECT_EQ(RunRcgen({input, folder_ + "/x.cc", "not a name"}, &errors), 2);
  // A qualified name needs an identifier after each "::", so a trailing one is refused.
  EXPECT_EQ(RunRcgen({input, folder_ + "/x.cc", "a::"}, &errors), 2);
  EXPECT_EQ(RunRcgen({folder_ + "/missing.rc", folder_ + "/x.cc", "kX"}, &errors), 1);
  EXPECT_NE(errors.find("missing.rc: cannot open"), std::string::npos) << errors;
  // The input and the name are good here, so only the folder that does not exist can cause the
  // failure.
  EXPECT_EQ(RunRcgen({input, folder_ + "/no/such/folder/x.cc", "kX"}, &errors), 1);
  EXPECT_NE(errors.find("cannot write"), std::string::npos) << errors;
}

}  // namespace
