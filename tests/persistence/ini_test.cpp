/*
 * Exercises the ini reader and writer from the parsing of one line up to whole files on disk. Most
 * cases go through a fixture that writes a text into a scratch folder and reads it, then look up
 * or change entries and compare records, text or file bytes. The parsing rules for quotes,
 * semicolons and brackets carry the rest, because whatever the program puts must survive being
 * written and parsed again. The last cases check that lookups stay right while lines are inserted,
 * removed and appended by the thousand.
 */
#include "persistence/ini.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <clocale>
#include <cstdint>
#include <filesystem>

#include "support/test_util.h"

using testutil::ReadFile;
using testutil::TempDir;
using testutil::WriteFile;
using Kind = cIni::Kind;

namespace {

// One input line and the record it must become. A null name or value is not compared, but a case
// of kind Comment must give its comment, since that one is compared without a null check.
struct ParseCase {
    const char* text;
    Kind kind;
    const char* name;
    const char* value;
    const char* comment;  // null: no comment
};

// The first '=' splits an entry, so "a = b = c" has the value "b = c". Quotes shield a semicolon
// only when they open the value: "a;b" in quotes stays whole, while a"b ; c ends at the semicolon.
// Brackets make a section only where the line is not an entry or a comment, as a[b]=c and ;[NOT]=1
// show.
TEST(IniParse, LineKinds) {
    const ParseCase cases[] = {
        {"Model = 60", Kind::Entry, "Model", "60", nullptr},
        {" \tKey\t=\t 12 ; note", Kind::Entry, "Key", "12", " note"},
        {"k = 12;", Kind::Entry, "k", "12", ""},
        {"path = \"a;b\" ; c", Kind::Entry, "path", "a;b", " c"},
        {"RomPath = /x/roms ; my \"old\" roms", Kind::Entry, "RomPath", "/x/roms", " my \"old\" roms"},
        {"k = a\"b ; c", Kind::Entry, "k", "a\"b", " c"},
        {"q = \"quoted\"", Kind::Entry, "q", "quoted", nullptr},
        {"q = \"", Kind::Entry, "q", "", nullptr},
        {"k=", Kind::Entry, "k", "", nullptr},
        {"a = b = c", Kind::Entry, "a", "b = c", nullptr},
        {"a[b]=c", Kind::Entry, "a[b]", "c", nullptr},
        {"[CONFIG]", Kind::Section, "CONFIG", nullptr, nullptr},
        {"  [ A ] trailing", Kind::Section, " A ", nullptr, nullptr},
        {"]a[b]", Kind::Section, "b", nullptr, nullptr},
        {"]x[", Kind::Comment, nullptr, nullptr, "]x["},
        {";[NOT]=1", Kind::Comment, nullptr, nullptr, "[NOT]=1"},
        {" ;k=1", Kind::Comment, nullptr, nullptr, "k=1"},
        {"\t ; note", Kind::Comment, nullptr, nullptr, " note"},
        {"", Kind::Comment, nullptr, nullptr, ""},
        {"stray text", Kind::Comment, nullptr, nullptr, "stray text"},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.text);
        cIni::Line l = cIni::ParseLine(c.text);
        EXPECT_EQ(l.kind, c.kind);
        if (c.name) {
            EXPECT_EQ(l.name, c.name);
        }
        if (c.value) {
            EXPECT_EQ(l.value, c.value);
        }
        // A bare ';' after a value is an empty comment, not a missing one. Only has_comment tells
        // the two apart, and the writer needs it to give the ';' back.
        if (c.kind == Kind::Entry) {
            EXPECT_EQ(l.has_comment, c.comment != nullptr);
            if (c.comment) {
                EXPECT_EQ(l.comment, c.comment);
            }
        } else if (c.kind == Kind::Comment) {
            EXPECT_EQ(l.comment, c.comment);
        }
    }
}

class IniFile : public ::testing::Test {
protected:
    // Overwrites the file and reads it into the shared ini_, so a test may call it again for a
    // fresh start. A later Write goes to the same path.
    cIni& Load(const std::string& text) {
        WriteFile(path_, text);
        EXPECT_TRUE(ini_.Read(path_));
        return ini_;
    }
    TempDir dir_;
    // Built from dir_, so it has to stay declared after it: members are initialised in the order
    // of their declaration.
    std::string path_ = dir_ / "t.ini";
    cIni ini_;
};

// Sec and SEC are one name to a lookup, so the first header answers and "Key = one" wins over "key
// = two".
TEST_F(IniFile, LookupsFirstMatchWithoutCase) {
    Load("[Sec]\nKey = one\nkey = two\n[Other]\nOnly = x\n[SEC]\nLater = y\n[Ä]\nk = umlaut\n");
    std::string s;
    EXPECT_TRUE(ini_.GetString("sec", "KEY", s, "d"));
    EXPECT_EQ(s, "one");
    // Entries belong to their own section only; a second header of the same name is not searched.
    EXPECT_FALSE(ini_.GetString("Sec", "Only", s, "d"));
    // A failed lookup still assigns: the default replaces the "one" left from the lookup before.
    EXPECT_EQ(s, "d");
    EXPECT_FALSE(ini_.GetString("sec", "Later", s, "d"));
    EXPECT_TRUE(ini_.GetString("Ä", "K", s, "d"));
    EXPECT_FALSE(ini_.GetString("ä", "k", s, "d"));  // non-ASCII letters match exactly
    EXPECT_FALSE(ini_.GetString("Missing", "k", s, "d"));
    EXPECT_EQ(s, "d");
}

TEST_F(IniFile, NotLoadedAnswersDefaultsAndRefusesChanges) {
    cIni ini;
    EXPECT_FALSE(ini.Read(dir_ / "missing.ini"));
    EXPECT_FALSE(ini.IsLoaded());
    // Each variable starts with something other than its default, so the checks prove that the
    // default was really assigned.
    std::string s = "junk";
    int i = -1;
    bool b = false;
    EXPECT_FALSE(ini.GetString("A", "k", s, "def"));
    EXPECT_EQ(s, "def");
    EXPECT_FALSE(ini.GetInt("A", "k", i, 7));
    EXPECT_EQ(i, 7);
    EXPECT_FALSE(ini.GetBool("A", "k", b, true));
    EXPECT_TRUE(b);
    EXPECT_FALSE(PutEntry(&ini, "A", nullptr, "k", "%d", 1));
    // Write is refused as well, so a file that could not be read is never created or replaced by
    // an empty one.
    EXPECT_FALSE(ini.Write());
    EXPECT_FALSE(std::filesystem::exists(dir_ / "missing.ini"));
    // A folder is not a readable file.
    EXPECT_FALSE(ini.Read(dir_.path()));
}

// Text taken as a file's: the same records as reading it, and the file is only made by Write.
TEST_F(IniFile, LoadTextIsReadWithoutAFile) {
    // CRLF, LF and a lone CR each end a line. The comment is therefore just "c", and x=1 is an
    // entry of its own.
    const std::string text = ";head\r\n[A]\nk = v ; c\rx=1\n";
    cIni from_file;
    WriteFile(dir_ / "other.ini", text);
    ASSERT_TRUE(from_file.Read(dir_ / "other.ini"));
    ini_.LoadText(path_, text);
    EXPECT_TRUE(ini_.IsLoaded());
    EXPECT_EQ(ini_.Path(), path_);
    EXPECT_EQ(ini_.ToText(), from_file.ToText());
    // Nothing has made path_ so far, because this test does not call the fixture's Load.
    EXPECT_FALSE(std::filesystem::exists(path_));
    ASSERT_TRUE(PutEntry(&ini_, "A", nullptr, "y", "%d", 2));
    ASSERT_TRUE(ini_.Write());
    EXPECT_EQ(ReadFile(path_), ini_.ToText());
}

// Integers take C's prefixes: 010 is octal 8, and 08 stops at the 8, which is no octal digit,
// leaving 0. Reading ends at the first character that does not fit, so 12abc gives 12, and numbers
// beyond an int are held at INT_MAX or INT_MIN.
TEST_F(IniFile, TypedValues) {
    struct IntCase {
        const char* text;
        int expect;
    } ints[] = {{"0x1F", 31},
                {"0X1f", 31},
                {"010", 8},
                {"08", 0},
                {"", 0},
                {"-5", -5},
                {"12abc", 12},
                {"abc", 0},
                {"99999999999", INT_MAX},
                {"-99999999999", INT_MIN}};
    std::string text = "[N]\n";
    for (size_t i = 0; i < std::size(ints); ++i) text += "k" + std::to_string(i) + " = " + ints[i].text + "\n";
    struct BoolCase {
        const char* text;
        bool found;
        bool expect;
    } bools[] = {{"On", true, true}, {"1", true, true},    {"YES", true, true},    {"tRuE", true, true},
                 {"0", true, false}, {"off", true, false}, {"No", true, false},    {"FALSE", true, false},
                 {"2", false, true}, {"01", false, true},  {"maybe", false, true}, {"", false, true}};
    text += "[B]\n";
    for (size_t i = 0; i < std::size(bools); ++i) text += "b" + std::to_string(i) + " = " + bools[i].text + "\n";
    Load(text);
    for (size_t i = 0; i < std::size(ints); ++i) {
        SCOPED_TRACE(ints[i].text);
        int v = 99;
        // The key exists, so the call succeeds even for "abc" or an empty value and yields 0, not
        // the default 99.
        EXPECT_TRUE(ini_.GetInt("N", ("k" + std::to_string(i)).c_str(), v, 99));
        EXPECT_EQ(v, ints[i].expect);
    }
    for (size_t i = 0; i < std::size(bools); ++i) {
        SCOPED_TRACE(bools[i].text);
        bool v = true;  // default
        // Booleans are stricter than integers: a spelling outside the known ones counts as not
        // found and gives the default. With a default of true, "2" reads as true but "off" must
        // turn it false.
        EXPECT_EQ(ini_.GetBool("B", ("b" + std::to_string(i)).c_str(), v, true), bools[i].found);
        EXPECT_EQ(v, bools[i].expect);
    }
}

TEST_F(IniFile, PutEntryInsertionPositions) {
    Load(";head\n[A]\nx = 1\n\n[B]\ny = 2\n");
    EXPECT_TRUE(PutEntry(&ini_, "a", nullptr, "new1", "%d", 10));
    EXPECT_TRUE(PutEntry(&ini_, "A", "c2", "new2", "%s", "v"));
    EXPECT_TRUE(PutEntry(&ini_, "B", nullptr, "z", "%02X", 0xA));
    EXPECT_TRUE(PutEntry(&ini_, "C", "cc", "k", "%d", 3));
    EXPECT_TRUE(PutEntry(&ini_, "a", nullptr, "X", "%d", 5));  // reuses the existing record
    // New entries go to the end of their section, after its blank line and right before the next
    // header. A missing section is added at the end of the text with its entry. The y line, never
    // touched, still comes out in the writer's tab layout.
    EXPECT_EQ(ini_.ToText(),
              ";head\n[A]\nX\t\t\t\t= 5\n\nnew1\t\t\t= 10\nnew2\t\t\t= v\t\t\t\t\t;c2\n"
              "[B]\ny\t\t\t\t= 2\nz\t\t\t\t= 0A\n[C]\nk\t\t\t\t= 3\t\t\t\t\t;cc\n");
}

// A reused record takes the key as the program spells it; the header keeps its own spelling.
TEST_F(IniFile, RewrittenEntryTakesTheKeyAsGiven) {
    Load("[config]\nmodel = 62 ; mine\n  fullscreen\t= yes\n");
    // Blanks around the key are trimmed before the match, so the existing model line is reused;
    // the null comment leaves "; mine" in place.
    EXPECT_TRUE(PutEntry(&ini_, "CONFIG", nullptr, " Model ", "%02d", 60));
    EXPECT_TRUE(ini_.PutValue("CONFIG", nullptr, "FullScreen", "No"));
    EXPECT_EQ(ini_.ToText(), "[config]\nModel\t\t\t= 60\t\t\t\t; mine\nFullScreen\t\t= No\n");
}

TEST_F(IniFile, PutEntryComments) {
    Load("[A]\nk = 1 ; old\n");
    PutEntry(&ini_, "A", nullptr, "k", "%d", 2);
    EXPECT_EQ(ini_.Lines()[1].comment, " old");  // null comment keeps it
    PutEntry(&ini_, "A", "new", "k", "%d", 3);
    EXPECT_EQ(ini_.Lines()[1].comment, "new");
    // The formatted value is parsed like a line: ';' starts the comment, quotes go.
    PutEntry(&ini_, "A", "given", "k", "%s", "abc ; inline");
    // The comment found in the formatted value wins over the "given" passed as an argument.
    EXPECT_EQ(ini_.Lines()[1].value, "abc");
    EXPECT_EQ(ini_.Lines()[1].comment, " inline");
    // Within the opening quotes the semicolon belongs to the value, so no comment is split off
    // here.
    PutEntry(&ini_, "A", nullptr, "k", "%s", "\"x;y\"");
    EXPECT_EQ(ini_.Lines()[1].value, "x;y");
}

TEST_F(IniFile, ValuesHaveNoLengthLimit) {
    Load("[A]\n");
    std::string big(20000, 'v');
    // The percent sign arrives through %s and must stay plain text; formatting the result a second
    // time would take it for a directive.
    big[1234] = '%';
    EXPECT_TRUE(PutEntry(&ini_, "A", nullptr, "k", "%s", big.c_str()));
    std::string s;
    ini_.GetString("A", "k", s, "");
    EXPECT_EQ(s, big);
}

TEST_F(IniFile, VerbatimValuesSurviveWriteAndRead) {
    // PutValue stores the value as it is, where PutEntry parses it. The writer must therefore
    // quote whatever the reader would trim, unquote or cut at a semicolon. Every second value also
    // gets a comment, so the end of the value has to be found with text behind it.
    const std::string values[] = {"a;b", " lead", "trail\t", "\"quoted\"", "x\";y", "%s%d", ";", "\""};
    Load("[A]\n");
    for (size_t i = 0; i < std::size(values); ++i)
        EXPECT_TRUE(ini_.PutValue("A", i % 2 ? "c" : nullptr, ("k" + std::to_string(i)).c_str(), values[i]));
    ASSERT_TRUE(ini_.Write());
    cIni back;
    ASSERT_TRUE(back.Read(path_));
    for (size_t i = 0; i < std::size(values); ++i) {
        std::string s;
        EXPECT_TRUE(back.GetString("A", ("k" + std::to_string(i)).c_str(), s, ""));
        EXPECT_EQ(s, values[i]);
    }
}

// Found by fuzzing the write and read round trip: a quote in an entry's comment made the
// comment part of the value, and an indented ';' line read as an entry.
TEST_F(IniFile, QuotedCommentsAndIndentedCommentsSurviveWriteAndRead) {
    // A quote sits in the comment, in the value or in both. With a"b and a lone quote as its
    // comment, the reader must not pair the one with the other.
    const struct {
        const char* value;
        const char* comment;
    } cases[] = {{"/x/roms", " my \"old\" roms"}, {"a\"b", "\""}, {"12", "\";\""}, {"", "say \"hi\""}};
    Load(" ;k=1\n[A]\n");
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_TRUE(ini_.PutValue("A", cases[i].comment, ("k" + std::to_string(i)).c_str(), cases[i].value));
    ASSERT_TRUE(ini_.Write());
    cIni back;
    ASSERT_TRUE(back.Read(path_));
    ASSERT_EQ(back.Lines().size(), 2 + std::size(cases));
    EXPECT_EQ(back.Lines()[0].kind, Kind::Comment);
    EXPECT_EQ(back.Lines()[0].comment, "k=1");
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].comment);
        // Record 0 is the indented comment and record 1 the [A] header, so the entries start at 2.
        const cIni::Line& l = back.Lines()[2 + i];
        EXPECT_EQ(l.value, cases[i].value);
        EXPECT_TRUE(l.has_comment);
        EXPECT_EQ(l.comment, cases[i].comment);
    }
}

TEST_F(IniFile, FloatsUseThePointInAnyLocale) {
    Load("[S]\n");
    const char* const locales[] = {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE", "C"};
    const char* used = nullptr;
    // The first locale installed is taken. The German and French ones write a decimal comma, which
    // would show as "3 1,500000"; C is the fallback.
    for (const char* l : locales)
        if (std::setlocale(LC_ALL, l)) {
            used = l;
            break;
        }
    PutEntry(&ini_, "S", nullptr, "f", "%d %lf", 3, 1.5);
    double d = 0;
    ini_.PutValue("S", nullptr, "g", "2.25");
    EXPECT_TRUE(ini_.GetDouble("S", "g", d, 0));
    // setlocale changes the whole process, so C comes back before other tests run, but only after
    // the writing and the GetDouble under test.
    std::setlocale(LC_ALL, "C");
    std::string s;
    ini_.GetString("S", "f", s, "");
    EXPECT_EQ(s, "3 1.500000") << "locale " << (used ? used : "none");
    EXPECT_EQ(d, 2.25);
    EXPECT_FALSE(ini_.GetDouble("S", "missing", d, -1));
    EXPECT_EQ(d, -1);
}

// With tabs of four columns, the key is padded to column 16 and a comment starts at column 36.
// Model is 5 wide and takes three tabs to reach 16; "= 60" then ends at 20 and takes four more to
// reach 36. A key of 16 or more gets no tab, but a comment always has at least one before it, even
// when the value already runs past column 36.
TEST(IniWrite, TabRules) {
    struct Case {
        std::string key, value;
        bool comment;
        std::string expect;
    } cases[] = {
        {"Model", "60", true, "Model\t\t\t= 60\t\t\t\t;c\n"},
        {"Model", "60", false, "Model\t\t\t= 60\n"},
        {"k", "", true, "k\t\t\t\t= \t\t\t\t\t;c\n"},
        {"123456789012", "12345678901", true, "123456789012\t= 12345678901\t\t;c\n"},
        {"1234567890123", "1234567890", false, "1234567890123\t= 1234567890\n"},
        {"0123456789abcdef", "0123456789abcd", true, "0123456789abcdef= 0123456789abcd\t;c\n"},
        {"0123456789abcdefXYZ", "0123456789abcdefXYZ", true, "0123456789abcdefXYZ= 0123456789abcdefXYZ\t;c\n"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        WriteFile(dir / "t.ini", "[S]\n");
        cIni ini;
        ASSERT_TRUE(ini.Read(dir / "t.ini"));
        ini.PutValue("S", c.comment ? "c" : nullptr, c.key.c_str(), c.value);
        ASSERT_TRUE(ini.Write());
        EXPECT_EQ(ReadFile(dir / "t.ini"), "[S]\n" + c.expect);
    }
}

// A file already in the written form comes back byte for byte, whatever it holds.
TEST_F(IniFile, RoundTripIsByteIdentical) {
    // The long value, comment and line are there to outgrow a line buffer of fixed size; a reader
    // that split them would yield more than the 13 records counted below. The tabs follow the
    // writer's own layout, without which the bytes could not match.
    std::string long_value(5000, 'L');
    std::string text =
        "; === header ===\n\n[CONFIG]\nModel\t\t\t= 62\t\t\t\t;機種\nNoComment\t\t= x\n\n"
        ";  indented comment\n[UNKNOWN SECTION]\nUnknownKey\t\t= 1\t\t\t\t\t;\n"
        "LongValue\t\t= " +
        long_value + "\t;" + std::string(3000, 'c') +
        "\n"
        ";" +
        std::string(9000, '#') + "\n[日本語]\nキー\t\t\t= 値\n";
    Load(text);
    ASSERT_TRUE(ini_.Write());
    EXPECT_EQ(ReadFile(path_), text);
    std::string s;
    EXPECT_TRUE(ini_.GetString("unknown section", "LongValue", s, ""));
    EXPECT_EQ(s, long_value);
    EXPECT_EQ(ini_.Lines().size(), 13u);  // long lines are single records
}

TEST_F(IniFile, StrayLinesAndLineEndsSettleAfterOneWrite) {
    Load("stray\r\n[A]\r\nk=v;c\r\nlone\rcr\n  spaced  \r\n]x[\nlast line without end");
    std::string s;
    EXPECT_TRUE(ini_.GetString("A", "k", s, ""));
    EXPECT_EQ(s, "v");
    // A CR left in a field would be written out and read as a line end the next time, so the text
    // would never settle.
    for (const cIni::Line& l : ini_.Lines()) {
        EXPECT_EQ(l.name.find('\r'), std::string::npos);
        EXPECT_EQ(l.value.find('\r'), std::string::npos);
        EXPECT_EQ(l.comment.find('\r'), std::string::npos);
    }
    ASSERT_TRUE(ini_.Write());
    const std::string first = ReadFile(path_);
    // Text that is neither entry nor section gains a ';' in front and keeps its inner blanks,
    // while "lone\rcr" becomes two lines. From then on those lines are ordinary comments, so a
    // second pass changes nothing.
    EXPECT_EQ(first, ";stray\n[A]\nk\t\t\t\t= v\t\t\t\t\t;c\n;lone\n;cr\n;  spaced  \n;]x[\n;last line without end\n");
    cIni again;
    ASSERT_TRUE(again.Read(path_));
    ASSERT_TRUE(again.Write());
    EXPECT_EQ(ReadFile(path_), first);
}

TEST_F(IniFile, BinaryGarbageNeverBreaksTheFile) {
    // The fixed seed gives the same junk on every run, so a failing round can be repeated. It is
    // not reset between rounds, so each one gets different bytes.
    uint32_t seed = 12345;
    for (int round = 0; round < 20; ++round) {
        std::string junk;
        for (int i = 0; i < 6000; ++i) {
            seed = seed * 1103515245u + 12345u;
            // The byte comes from bits 16 to 23, because the lowest bits of such a generator
            // repeat after short periods.
            junk += static_cast<char>(seed >> 16);
        }
        // Every round ends with a key longer than 64 KiB, NUL bytes, invalid UTF-8 and brackets
        // behind an '='.
        junk += std::string(70000, 'x') + "=" + std::string(3, '\0') + "\xff\xfe[\x80]";
        Load(junk);
        ASSERT_TRUE(ini_.Write());
        const std::string first = ReadFile(path_);
        cIni again;
        ASSERT_TRUE(again.Read(path_));
        // An equal count shows that writing neither split a record in two nor merged two into one.
        // The first write may change the bytes; only the second has to match.
        EXPECT_EQ(again.Lines().size(), ini_.Lines().size());
        ASSERT_TRUE(again.Write());
        ASSERT_EQ(ReadFile(path_), first) << "round " << round;
    }
}

TEST_F(IniFile, WriteOverAFolderFailsAndLeavesNoTemporary) {
    Load("[A]\nk = 1\n");
    // The file has to go first, since a folder cannot be created under a name already in use.
    std::filesystem::remove(path_);
    std::filesystem::create_directory(path_);
    WriteFile(path_ + "/inside", "keep");
    EXPECT_FALSE(ini_.Write());
    EXPECT_TRUE(std::filesystem::is_directory(path_));
    EXPECT_EQ(ReadFile(path_ + "/inside"), "keep");
    // The one entry is the folder named t.ini; a temporary left behind by the failed Write would
    // make it two.
    EXPECT_EQ(testutil::CountEntries(dir_.path()), 1u);
}

TEST_F(IniFile, WriteInReadOnlyFolderFailsAndKeepsOldFile) {
    const std::string old_text = "[A]\nk\t\t\t\t= 1\n";
    Load(old_text);
    PutEntry(&ini_, "A", nullptr, "k", "%d", 2);
    // Mode 0555 forbids new names in the folder, so Write cannot put a file beside the old one.
    chmod(dir_.path().c_str(), 0555);
    bool wrote;
    if (geteuid() == 0) {
        // The super-user may write anywhere; try as an ordinary user in a child process.
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        // The child reports through its exit code: 2 when it could not change user, 1 when Write
        // succeeded, 0 when it was refused. The group is dropped first, because setgid is no
        // longer permitted once the user has changed. _exit skips destructors and exit handlers,
        // which belong to the parent's copy of the test.
        if (pid == 0) {
            if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
            _exit(ini_.Write() ? 1 : 0);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_NE(WEXITSTATUS(status), 2) << "could not drop privileges";
        wrote = WEXITSTATUS(status) == 1;
    } else {
        wrote = ini_.Write();
    }
    // The folder becomes writable again so that its contents can be deleted afterwards.
    chmod(dir_.path().c_str(), 0755);
    EXPECT_FALSE(wrote);
    EXPECT_EQ(ReadFile(path_), old_text);
    EXPECT_EQ(testutil::CountEntries(dir_.path()), 1u);
}

TEST_F(IniFile, WriteKeepsPermissionsAndSymlinks) {
    Load("[A]\n");
    // 0640 differs from the usual 0644, so a replacement file made with default permissions would
    // be noticed.
    chmod(path_.c_str(), 0640);
    std::string link = dir_ / "link.ini";
    std::filesystem::create_symlink(path_, link);
    cIni via_link;
    ASSERT_TRUE(via_link.Read(link));
    PutEntry(&via_link, "A", nullptr, "k", "%d", 1);
    ASSERT_TRUE(via_link.Write());
    // Renaming a new file over the link would turn it into a plain file and leave the target with
    // its old text, so Write has to follow the link.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadFile(path_), "[A]\nk\t\t\t\t= 1\n");
    struct stat st {};
    ASSERT_EQ(stat(path_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // Just t.ini and the link, with no temporary.
    EXPECT_EQ(testutil::CountEntries(dir_.path()), 2u);
}

}  // namespace

// Lookups stay right while lines move: entries inserted into an earlier section shift every
// later line, a removed section takes its entries with it, and a new text replaces all.
TEST_F(IniFile, LookupsFollowInsertionsAndRemovals) {
    Load("[A]\nx = 1\n[B]\ny = 2\n[b]\nlater = 3\n");
    // Fifty lines go in above [B], so a line number remembered for it or for y would now be off by
    // fifty.
    for (int i = 0; i < 50; i++) ASSERT_TRUE(ini_.PutValue("A", nullptr, ("k" + std::to_string(i)).c_str(), "v"));
    std::string s;
    EXPECT_TRUE(ini_.GetString("b", "Y", s, ""));
    EXPECT_EQ(s, "2");
    ASSERT_TRUE(ini_.PutValue("B", nullptr, "y", "20"));
    ASSERT_TRUE(ini_.PutValue("B", nullptr, "w", "4"));
    EXPECT_TRUE(ini_.GetString("B", "w", s, ""));
    EXPECT_EQ(s, "4");
    // The entry sits under the second [b], which stays hidden as long as the first header exists.
    EXPECT_FALSE(ini_.GetString("B", "later", s, ""));
    EXPECT_TRUE(ini_.GetString("A", "k49", s, ""));

    EXPECT_TRUE(ini_.HasSection("b"));
    // Only the first header and its own entries go, not every section of that name.
    EXPECT_TRUE(ini_.RemoveSection("B"));
    // The second header of the name is now the first one.
    EXPECT_TRUE(ini_.GetString("B", "later", s, ""));
    EXPECT_EQ(s, "3");
    EXPECT_FALSE(ini_.GetString("B", "w", s, ""));
    EXPECT_TRUE(ini_.RemoveSection("B"));
    EXPECT_FALSE(ini_.HasSection("B"));
    EXPECT_FALSE(ini_.RemoveSection("B"));
    ASSERT_TRUE(ini_.PutValue("A", nullptr, "x", "10"));
    EXPECT_EQ(ini_.Lines().size(), 52u);  // [A], x and the 50 new entries

    // Nothing remembered from the old text may answer now, although the section has the same name.
    ini_.LoadText(path_, "[A]\nother = 1\n");
    EXPECT_FALSE(ini_.GetString("A", "x", s, ""));
    EXPECT_TRUE(ini_.GetString("a", "OTHER", s, ""));
}

// A save state writes thousands of entries into its last section; each lands once, in order.
TEST_F(IniFile, ManyEntriesAppendedToTheLastSection) {
    ini_.LoadText(path_, "[HEAD]\na = 1\n");
    constexpr int kCount = 20000;
    for (int i = 0; i < kCount; i++) ASSERT_TRUE(ini_.PutValue("MEMORY", nullptr, ("RAM_" + std::to_string(i)).c_str(), "00"));
    // Another letter case still finds RAM_7 among the thousands, so its line is rewritten instead
    // of a new one being appended.
    ASSERT_TRUE(ini_.PutValue("memory", nullptr, "ram_7", "FF"));
    // The three further records are [HEAD], its entry and the [MEMORY] header, which the first put
    // created. That is why RAM_0 is at index 3.
    EXPECT_EQ(ini_.Lines().size(), 3u + kCount);
    std::string s;
    EXPECT_TRUE(ini_.GetString("MEMORY", "RAM_7", s, ""));
    EXPECT_EQ(s, "FF");
    EXPECT_EQ(ini_.Lines()[2 + 1].name, "RAM_0");
    EXPECT_EQ(ini_.Lines().back().name, "RAM_" + std::to_string(kCount - 1));
}

// EntryText has to match the writer in padding and in quoting: the keys run from one character to
// beyond the key column, and "v;1" would lose its end without quotes.
TEST(IniWrite, EntryTextIsTheLineToTextWrites) {
    for (const char* key : {"k", "00000005", "EndFrm", "AVeryLongKeyNameOverSixteen"}) {
        cIni ini;
        // Loading an empty text makes the ini count as loaded without a file; an unloaded one
        // would refuse the put.
        ini.LoadText("", "");
        ASSERT_TRUE(ini.PutValue("S", nullptr, key, "v;1"));
        EXPECT_EQ("[S]\n" + cIni::EntryText(key, "v;1"), ini.ToText()) << key;
    }
}
