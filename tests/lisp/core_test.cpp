// The host's functions beyond the language's, through the program: the get functions,
// grread and the dialogs answered by a script's standard input, getcfg and setcfg over their
// file, startapp without a shell, commands loaded when first run, the file functions, and
// every one of them defined.
#include "tests/lisp/run.h"
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using lisptest::lisphost;

struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    std::string out;
    int status = 0;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class Answered : public ::testing::TestWithParam<Case> {};

TEST_P(Answered, ScreenAndStatus) {
    const Case& c = GetParam();
    lisptest::Run r = lisphost(c.args, c.input);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, "");
}

// Each line read from a pipe is echoed after its prompt.
const Case answers[] = {
    // An angle typed in the angular units, or shown by a point from the base or by two points.
    {"GetangleTypedAndPicked",
     {"--no-app", "-e", "(list (getangle \"A: \") (getangle '(1 1) \"B: \") (getangle \"C: \"))"},
     "90\n2,2\n1,1\n1,3\n",
     "A: 90\nB: 2,2\nC: 1,1\nSpecify second point: 1,3\n(1.5708 0.785398 1.5708)\n"},
    {"GetangleInEveryUnit",
     {"--no-app", "-e",
      "(progn (setvar \"AUNITS\" 1) (list (getangle) (getangle) (getangle) (getangle)))"},
     "45d30'\n100g\nN45dE\n0.5r\n",
     "45d30'\n100g\nN45dE\n0.5r\n(0.794125 1.5708 0.785398 0.5)\n"},
    // North as zero and clockwise: the host's own table of typed angles, and a picked one.
    {"GetorientFollowsAngbaseAndAngdir",
     {"--no-app", "-e",
      "(progn (setvar \"ANGBASE\" (/ pi 2)) (setvar \"ANGDIR\" 1) (list (getangle) (getangle) "
      "(getangle) (getangle) (getorient) (getorient) (getorient) (getorient) (getangle '(0 0)) "
      "(getorient '(0 0))))"},
     "0\n-90\n180\n90\n0\n-90\n180\n90\n-1,1\n-1,1\n",
     "0\n-90\n180\n90\n0\n-90\n180\n90\n-1,1\n-1,1\n"
     "(0.0 1.5708 3.14159 4.71239 1.5708 3.14159 4.71239 0.0 0.785398 2.35619)\n"},
    {"GetangleAsksAgain",
     {"--no-app", "-e",
      "(list (progn (initget 1) (getangle \"A: \")) (progn (initget \"Undo\") (getangle)) "
      "(getangle) (progn (initget 2) (getangle \"Z: \")))"},
     "\nabc\n30\nu\n\n0\n15\n",
     "A: \nRequires valid numeric angle or second point.\nA: abc\n"
     "Requires valid numeric angle or second point.\nA: 30\nu\n\nZ: 0\nValue must be nonzero.\n"
     "Z: 15\n(0.523599 \"Undo\" nil 0.261799)\n"},
    // A distance typed in the linear units, or shown by points, in space unless bit 64 says.
    {"Getdist",
     {"--no-app", "-e",
      "(list (getdist \"D: \") (getdist '(0 0 0) \"E: \") (getdist \"F: \") (progn (initget 64) "
      "(getdist '(0 0 0))) (progn (setvar \"LUNITS\" 4) (getdist \"G: \")))"},
     "12.5\n3,4,12\n1,1\n4,5\n3,4,12\n1'6\"\n",
     "D: 12.5\nE: 3,4,12\nF: 1,1\nSpecify second point: 4,5\n3,4,12\nG: 1'6\"\n"
     "(12.5 13.0 5.0 5.0 18.0)\n"},
    {"GetdistSignRules",
     {"--no-app", "-e", "(progn (initget 7) (getdist \"H: \"))"},
     "\n-2\n0\nx\n2\n",
     "H: \nRequires numeric distance or two points.\nH: -2\nValue must be positive.\nH: 0\n"
     "Value must be nonzero.\nH: x\nRequires numeric distance or two points.\nH: 2\n2.0\n"},
    {"Getcorner",
     {"--no-app", "-e",
      "(list (getcorner '(1 1) \"Other corner: \") (getcorner '(1 1 2) \"Other corner: \"))"},
     "5,4\n@2,3\n",
     "Other corner: 5,4\nOther corner: @2,3\n((5.0 4.0 0.0) (3.0 4.0 2.0))\n"},
    {"GetcornerNeedsItsPoint",
     {"--no-app", "-e", "(getcorner \"Other corner: \")"},
     "",
     "; error: bad argument type: 2D/3D point: \"Other corner: \"\n",
     1},
    // grread: a line that reads as a point is a pick, any other its keys and then Enter.
    {"Grread",
     {"--no-app", "-e", "(list (grread) (grread) (grread) (grread t 2) (grread))"},
     "ab\n1,2\n\n",
     "ab\n1,2\n\n((2 97) (2 98) (2 13) (3 (1.0 2.0 0.0)) (2 13))\n"},
    {"GrreadChecksItsArguments",
     {"--no-app", "-e", "(grread t \"all\")"},
     "",
     "; error: bad argument type: fixnump: \"all\"\n",
     1},
    // The colour dialogs take an index, a name, BYBLOCK or BYLAYER where offered, and for
    // true colours red, green and blue; an empty line is Cancel.
    {"ColourDialogs",
     {"--no-app", "-e",
      "(list (acad_colordlg 3) (acad_colordlg 3 nil) (acad_truecolordlg '(62 . 1)) "
      "(acad_truecolordlg '(420 . 0)) (acad_colordlg 7) (acad_truecolordlg '(62 . 1) nil))"},
     "BYLAYER\nbylayer\n0\n12\nRGB:255,128,0\n\nred\nbyblock\n0,0,255\n",
     "Color: BYLAYER\nColor: bylayer\nInvalid color.\nColor: 0\nInvalid color.\nColor: 12\n"
     "Color: RGB:255,128,0\nColor: \nColor: red\nColor: byblock\nInvalid color.\n"
     "Color: 0,0,255\n(256 12 ((62 . 30) (420 . 16744448)) nil 1 ((62 . 5) (420 . 255)))\n"},
    {"ColourDialogsCheckTheirArguments",
     {"--no-app", "-e", "(acad_colordlg 300)", "-e", "(acad_truecolordlg 5)"},
     "",
     "; error: bad argument value: color 300\n",
     1},
    {"TrueColourDialogChecksItsColour",
     {"--no-app", "-e", "(acad_truecolordlg '(8 . \"0\"))"},
     "",
     "; error: bad argument type: color (8 . \"0\")\n",
     1},
};
INSTANTIATE_TEST_SUITE_P(Input, Answered, ::testing::ValuesIn(answers),
                         [](const auto& info) { return std::string(info.param.name); });

// Without an answer left, every function that reads one ends with an error naming itself.
TEST(Input, EndOfInputNamesTheFunction) {
    const char* calls[][2] = {
        {"(getangle)", "getangle"},
        {"(getorient)", "getorient"},
        {"(getdist)", "getdist"},
        {"(getdist \"D: \")", "getdist"},
        {"(getcorner '(0 0))", "getcorner"},
        {"(getpoint)", "getpoint"},
        {"(getint)", "getint"},
        {"(getkword)", "getkword"},
        {"(grread)", "grread"},
        {"(getfiled \"Open\" \"\" \"dwg\" 0)", "getfiled"},
        {"(acad_colordlg 1)", "acad_colordlg"},
        {"(acad_truecolordlg '(62 . 1))", "acad_truecolordlg"},
    };
    for (const auto& call : calls) {
        lisptest::Run r = lisphost({"--no-app", "-e", call[0]});
        std::string error = "; error: " + std::string(call[1]) + ": no answer left in the input\n";
        ASSERT_GE(r.out.size(), error.size()) << call[0] << ": " << r.out;
        EXPECT_EQ(r.out.substr(r.out.size() - error.size()), error) << call[0];
        EXPECT_EQ(r.status, 1) << call[0];
    }
    // The second point of two is an answer too.
    lisptest::Run r = lisphost({"--no-app", "-e", "(getdist)"}, "1,1\n");
    EXPECT_EQ(r.out,
              "1,1\nSpecify second point: \n; error: getdist: no answer left in the input\n");
}

// Every function the scripts of public programs call beside the drawing's: defined, as
// built-in functions (a special form's type is SUBR too).
TEST(Defined, EveryFunctionIsASubr) {
    const std::string names =
        "angle distance polar inters getangle getorient getdist getcorner getfiled getcfg "
        "setcfg initdia acad_colordlg acad_truecolordlg menucmd getcname ver help setfunhelp "
        "startapp grdraw grvecs grclear grtext grread redraw graphscr textscr textpage tablet "
        "command-s vl-cmdf initcommandversion *push-error-using-command* "
        "*push-error-using-stack* *pop-error-mode* acad-push-dbmod acad-pop-dbmod atoms-family "
        "autoload autoarxload defun-q defun-q-list-ref defun-q-list-set trace untrace alloc "
        "expand gc mem vl-bb-ref vl-bb-set vl-doc-ref vl-doc-set vl-doc-import vl-doc-export "
        "vl-propagate vl-acad-defun vl-acad-undefun vl-list-exported-functions "
        "vl-list-loaded-vlx vl-vlx-loaded-p vl-load-all vl-file-systime vl-string-elt "
        "vl-get-resource findtrustedfile";
    lisptest::Run r =
        lisphost({"--no-app", "-e",
                  "(vl-remove-if '(lambda (s) (eq (type (eval s)) 'SUBR)) '(" + names + "))", "-e",
                  "(list (type pause) pause)"});
    EXPECT_EQ(r.out, "nil\n(STR \"\\\\\")\n");
    EXPECT_EQ(r.status, 0);
}

// mem shows the cells in use, which vary with what ran before, and the segment size.
TEST(Memory, MemShowsTheCellsInUse) {
    lisptest::Run r = lisphost({"--no-app", "-e", "(alloc 250)", "-e", "(mem)"});
    const std::string head = "1000\n; GC calls: 0; GC run time: 0 ms\nCells in use: ";
    const std::string tail = "\nSegment size: 250\nnil\n";
    ASSERT_GT(r.out.size(), head.size() + tail.size()) << r.out;
    EXPECT_EQ(r.out.substr(0, head.size()), head);
    EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
    std::string count = r.out.substr(head.size(), r.out.size() - head.size() - tail.size());
    EXPECT_EQ(count.find_first_not_of("0123456789"), std::string::npos) << count;
}

class Files : public ::testing::Test {
  protected:
    // A text as a Lisp string prints it and reads it.
    static std::string literal(const std::string& s) {
        std::string out = "\"";
        for (char c : s)
            out += c == '\\' || c == '"' ? std::string("\\") + c : std::string(1, c);
        return out + "\"";
    }
    std::string win(const std::string& rel) const {
        return lisptest::windowsForm((dir_ / rel).string());
    }
    lisptest::Run run(const std::vector<std::string>& args, const std::string& input = "") {
        return lisphost(args, input, dir_.string());
    }
    orbtest::Scratch scratch_;
    const fs::path& dir_ = scratch_.root();
};

// getfiled's name in the default's directory, its extension and existence rules.
TEST_F(Files, GetfiledFollowsItsFlags) {
    scratch_.makeFile("plans/north.dwg");
    scratch_.makeFile("plans/notes.txt");
    scratch_.makeFile("support/lib.lsp");
    scratch_.setEnv("ORBEL_SUPPORT", (dir_ / "support").string());
    std::string plans = literal(win("plans") + "\\");
    struct Row {
        std::string expr, input, out;
    } rows[] = {
        // Open: an existing file, the extension added, asked again for a missing one.
        {"(getfiled \"Open\" " + plans + " \"dwg\" 0)", "south\nnorth\n",
         "Open: south\n" + win("plans") + "\\south.dwg\nFile not found.\nOpen: north\n" +
             literal(win("plans\\north.dwg"))},
        {"(getfiled \"Open\" " + literal(win("plans\\north.dwg")) + " \"dwg;dxf\" 0)",
         "notes.txt\nnorth.dwg\n",
         "Open: notes.txt\nThe file name must end in .dwg.\nOpen: north.dwg\n" +
             literal(win("plans\\north.dwg"))},
        {"(getfiled \"Open\" " + plans + " \"dwg\" 4)", "notes.txt\n",
         "Open: notes.txt\n" + literal(win("plans\\notes.txt"))},
        {"(getfiled \"Open\" " + plans + " \"\" 0)", "\n", "Open: \nnil"},
        // Save: a new name; an existing file only when the user agrees, or bit 32 says.
        {"(getfiled \"Save\" " + plans + " \"dwg\" 1)", "east\n",
         "Save: east\n" + literal(win("plans\\east.dwg"))},
        {"(getfiled \"Save\" " + plans + " \"dwg\" 1)", "north\nno\nnorth\ny\n",
         "Save: north\n" + win("plans") + "\\north.dwg already exists.\n" +
             "Do you want to replace it? [Yes/No] <No>: no\nSave: north\n" + win("plans") +
             "\\north.dwg already exists.\nDo you want to replace it? [Yes/No] <No>: y\n" +
             literal(win("plans\\north.dwg"))},
        {"(getfiled \"Save\" " + plans + " \"dwg\" 33)", "north\n",
         "Save: north\n" + literal(win("plans\\north.dwg"))},
        {"(getfiled \"Save\" " + plans + " \"dwg\" 1)", "nodir\\x\n\n",
         "Save: nodir\\x\n" + win("plans") + "\\nodir\\x.dwg\nPath not found.\nSave: \nnil"},
        // Bit 8: a name found on the support path comes without its directory.
        {"(getfiled \"Load\" \"\" \"lsp\" 8)", "lib\n", "Load: lib\n\"lib.lsp\""},
        {"(getfiled \"Open\" 1 \"dwg\" 0)", "", "; error: bad argument type: stringp 1"},
    };
    for (const Row& row : rows) {
        lisptest::Run r = run({"--no-app", "-e", row.expr}, row.input);
        EXPECT_EQ(r.out, row.out + "\n") << row.expr;
    }
}

// The configuration file: parameters by section, case-blind, kept between runs, in a file
// its owner alone may read.
TEST_F(Files, ConfigurationFileKeepsAppData) {
    scratch_.setEnv("XDG_DATA_HOME", (dir_ / "data").string());
    std::string longValue(600, 'v');
    lisptest::Run first = run({"--no-app", "-e",
                               "(list (setcfg \"AppData/ArchStuff/WallThk\" \"8\") "
                               "(setcfg \"AppData/ArchStuff/Units\" \"mm\") "
                               "(setcfg \"AppData/Other/x/y\" \"deep\") (setcfg \"Bad/x\" \"1\") "
                               "(setcfg \"AppData/x\" \"1\") (setcfg \"AppData/a/b=c\" \"1\") "
                               "(setcfg \"AppData/a/note\" \"two\\nlines\"))",
                               "-e", "(setcfg \"AppData/Long/v\" \"" + longValue + "\")"});
    EXPECT_EQ(first.out, "(\"8\" \"mm\" \"deep\" nil nil nil nil)\n\"" + longValue + "\"\n");
    lisptest::Run second =
        run({"--no-app", "-e",
             "(list (getcfg \"appdata/archstuff/wallthk\") (getcfg \"AppData/ArchStuff/None\") "
             "(getcfg \"AppData/Other/x/y\") (getcfg \"AppData/Long/v\") (getcfg \"Bad/x\"))",
             "-e", "(setcfg \"AppData/ArchStuff/WallThk\" \"10\")", "-e",
             "(getcfg \"AppData/ArchStuff/WallThk\")", "-e", "(getcfg 5)"});
    EXPECT_EQ(second.out, "(\"8\" nil \"deep\" nil nil)\n\"10\"\n\"10\"\n"
                          "; error: bad argument type: stringp 5\n");
    fs::path file = dir_ / "data" / "lisphost" / "lisphost.cfg";
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "[AppData/ArchStuff]\nWallThk=10\nUnits=mm\n\n[AppData/Other/x]\ny=deep\n"
                          "\n[AppData/Long]\nv=" +
                              longValue + "\n");
#ifndef _WIN32
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
#endif
}

// startapp splits its arguments as a command line is split and hands them to the program
// itself: nothing a shell would read in them means anything.
TEST_F(Files, StartappUsesNoShell) {
    // The program's own file, in quotes, as the path may hold blanks.
    std::string self = literal("\"" + lisptest::program() + "\"");
    lisptest::Run r = run({"--no-app", "-e",
                           "(list (numberp (startapp " + self +
                               " \"--no-app -e (princ)\")) "
                               "(startapp \"no-such-program-here\") (startapp \"\"))",
                           "-e", "(startapp 1)"});
    EXPECT_EQ(r.out, "(T nil nil)\n; error: bad argument type: stringp 1\n");
#ifndef _WIN32
    // The started program shares the run's standard output, so the run ends after it.
    r = run(
        {"--no-app", "-e",
         "(numberp (startapp \"touch\" \"\\\"a b;c.txt\\\" $(x).txt 'q'.txt \\\\\\\"d.txt\"))"});
    EXPECT_EQ(r.out, "T\n");
    for (const char* made : {"a b;c.txt", "$(x).txt", "'q'.txt", "\"d.txt"})
        EXPECT_TRUE(fs::exists(dir_ / made)) << made;
#endif
}

// autoload and autoarxload: a command that loads its file when first run, then runs the
// command the file defines.
TEST_F(Files, CommandsLoadedWhenFirstRun) {
    scratch_.makeFile("tools.lsp", "(princ \"[tools loaded]\")\n"
                                   "(defun c:hello () (princ \"hello from tools\") (princ))\n");
    lisptest::Run r = run({"--no-app"}, "(autoload \"tools\" '(\"hello\" \"bye\"))\n"
                                        "(type c:hello)\nhello\nhello\nbye\n"
                                        "(autoload \"nofile\" '(\"gone\"))\ngone\n"
                                        "(defun c:mine () 1)\n(autoload \"tools\" '(\"mine\"))\n"
                                        "(c:mine)\n(autoload \"tools\" \"hello\")\n");
    EXPECT_EQ(r.out, "nil\nUSUBR\n\nInitializing...[tools loaded]hello from toolshello from tools"
                     "\nInitializing...[tools loaded]\n; error: tools does not define C:BYE\n"
                     "nil\n\nThe file nofile(.lsp) was not found in your search path folders.\n"
                     "Check the installation of the support files and try again.\nC:MINE\n"
                     "nil\n1\n; error: bad argument type: listp \"hello\"\n");
    lisptest::Run arx = run({"--no-app"}, "(autoarxload \"lisptest\" '(\"lt\"))\nlt\n(arx)\n");
    EXPECT_EQ(arx.out, "nil\n\nInitializing...\n; error: lisptest does not define C:LT\n"
                       "(\"lisptest.arx\")\nlisptest: kUnloadDwgMsg\nlisptest: kUnloadAppMsg\n");
}

// findtrustedfile answers only what lies in the support path's directories; vl-load-all
// loads into the one document; vl-file-systime is the modification time, local.
TEST_F(Files, TrustedFilesLoadAllAndFileTimes) {
    scratch_.makeFile("trusted/a.lsp", "(setq from-a 1)\n");
    scratch_.makeFile("b.lsp", "(setq from-b \"b\")\n");
    scratch_.setEnv("ORBEL_SUPPORT", (dir_ / "trusted").string());
    scratch_.setEnv("TZ", "UTC0");
    using namespace std::chrono;
    auto when = sys_days{2024y / 3 / 5} + 14h + 7min + 9s + 250ms;
    fs::last_write_time(dir_ / "b.lsp", fs::file_time_type::clock::from_sys(when));
#ifdef _WIN32
    const char* millisecond = "0"; // the runtime's std::filesystem sets whole seconds only
#else
    const char* millisecond = "250";
#endif
    lisptest::Run r = run({"--no-app", "-e", "(findtrustedfile \"a.lsp\")", "-e",
                           "(findtrustedfile \"trusted/a.lsp\")", "-e",
                           "(list (findtrustedfile \"b.lsp\") (findfile \"b.lsp\"))", "-e",
                           "(list (vl-load-all \"b\") from-b)", "-e", "(vl-file-systime \"b.lsp\")",
                           "-e", "(vl-file-systime \"none\")", "-e", "(vl-load-all \"none\")"});
    EXPECT_EQ(r.out, literal(win("trusted\\a.lsp")) + "\n" + literal(win("trusted\\a.lsp")) +
                         "\n(nil " + literal(win("b.lsp")) + ")\n(\"b\" \"b\")\n" +
                         "(2024 3 2 5 14 7 9 " + millisecond +
                         ")\nnil\n; error: LOAD failed: \"none\"\n");
}

} // namespace
