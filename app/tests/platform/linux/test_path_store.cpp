/*
 * Checks that a user's PATH entries survive the trip into an environment.d file and back, and that
 * the machine's PATH is read from a file of its own. The tests put a file in a temporary home, let
 * the store read or write it, and compare the state, the value and the exact bytes left on disk.
 * Two of the suites also run systemd's generator over the same configuration folder, so the file
 * is the only thing that the store and the session share. A refused write must leave that file as
 * it was.
 */
#include <gtest/gtest.h>

#include "platform/linux/environment_file_path_store.hpp"
#include "platform/linux/xdg_folders.hpp"
#include "support/text.hpp"
#include "testing/linux/run_program.hpp"
#include "testing/param_label.hpp"
#include "testing/temp_dir.hpp"

namespace velmarinx {
namespace {

using testing::read_file;
using testing::TempDir;
using testing::write_file;

namespace fs = std::filesystem;

// systemd's own reader of environment.d (the systemd package ships it), so the tests hold the file
// against what a new session really makes of it rather than against our reading of the format.
const fs::path kEnvironmentGenerator =
    "/usr/lib/systemd/user-environment-generators/30-systemd-environment-d-generator";
// What `${PATH}` in the session file expands to. With "/new" written by the store, the session is
// expected to have "/new:/usr/bin:/bin".
constexpr const char* kSessionPath = "/usr/bin:/bin";

// A value as the generator prints it: bare, or in double quotes with \ before $ \ " and `.
std::string unquoted(std::string_view value) {
    // The size check comes first: front() on an empty value is undefined, and a lone quote would
    // otherwise count as both the opening and the closing one.
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') return std::string(value);
    std::string out;
    // Runs between the two quotes. For "a\$b" with its quotes (six characters) i goes from 1 to 4:
    // the backslash at 2 is stepped over, the $ at 3 is taken, and the result is a$b.
    for (std::size_t i = 1; i + 1 < value.size(); ++i) {
        // The character after a backslash is taken unexamined, so an escaped backslash gives one
        // backslash and does not escape what follows it.
        if (value[i] == '\\') ++i;
        out += value[i];
    }
    return out;
}

// The PATH a new session of a user whose configuration folder is `config` starts with, given
// kSessionPath before; none when the generator fails or sets no PATH. The machine's own
// environment.d files are masked (a link to /dev/null of the same name takes a file's place), so
// that only the test's files count.
std::optional<std::string> session_path(const fs::path& config) {
    // The masking links need this folder even when no write has made it yet; an existing one is
    // fine.
    fs::create_directories(config / "environment.d");
    for (const char* system : {"/etc/environment.d", "/run/environment.d", "/usr/local/lib/environment.d",
                               "/usr/lib/environment.d"}) {
        std::error_code ignored;
        // With an error code, a system folder that does not exist gives an empty iteration instead
        // of an exception. It also lets a link fail quietly where the name is taken, as when two
        // system folders hold files of the same name.
        for (const auto& entry : fs::directory_iterator(system, ignored))
            fs::create_symlink("/dev/null", config / "environment.d" / entry.path().filename(), ignored);
    }
    auto run = testing::run_program(kEnvironmentGenerator.string(), {},
                                    {{"XDG_CONFIG_HOME", config.string()}, {"PATH", kSessionPath}});
    // An empty optional equals no string, so a failed generator fails the comparison in the
    // caller.
    if (run.exit_code != 0) return std::nullopt;
    // The "=" belongs to the prefix, so a variable whose name merely begins with PATH is not
    // taken; 5 is the length of "PATH=".
    for (const auto& line : split(run.out, '\n'))
        if (line.starts_with("PATH=")) return unquoted(std::string_view(line).substr(5));
    return std::nullopt;
}

// Members are initialised in the order they are declared, and each uses earlier ones: the
// environment needs the folder, the folders need the environment, and the store needs both the
// folders and the machine file. Reordering them would hand over members not yet built.
class PathStoreTest : public ::testing::Test {
  protected:
    TempDir root;
    std::shared_ptr<Environment> env = testing::sandbox_environment(root.path());
    std::shared_ptr<XdgFolders> folders = std::make_shared<XdgFolders>(env);
    // Lies under the temporary folder, so the real /etc/environment plays no part in the results.
    std::filesystem::path machine_file = root / "etc/environment";
    EnvironmentFilePathStore store{folders, machine_file};
    // Spelled out instead of asked from the store, so that the store's own choice of place can be
    // checked against it.
    std::filesystem::path user_file = root / "home/.config/environment.d/60-velmarinx.conf";
};

TEST_F(PathStoreTest, UserPathRoundTripsThroughTheSessionFile) {
    EXPECT_EQ(store.user_file(), user_file);
    // Before the first write the state is Missing, which is not the same as Present with an empty
    // value, as after the empty write below.
    EXPECT_EQ(store.read_user_path().state, StoredPath::State::Missing);

    const std::string entries = "/home/u/.local/share/Programs/nodejs/bin:/opt/\xE5\xB7\xA5\xE5\x85\xB7 x";
    ASSERT_TRUE(store.write_user_path(entries));
    EXPECT_EQ(read_file(user_file), "PATH=" + entries + ":${PATH}\n");
    auto read = store.read_user_path();
    EXPECT_EQ(read.state, StoredPath::State::Present);
    EXPECT_EQ(read.value, entries);

    // Without entries the separating colon must go too: "PATH=:${PATH}" would begin with an empty
    // entry, which means the current folder.
    ASSERT_TRUE(store.write_user_path(""));
    EXPECT_EQ(read_file(user_file), "PATH=${PATH}\n");
    read = store.read_user_path();
    EXPECT_EQ(read.state, StoredPath::State::Present);
    EXPECT_EQ(read.value, "");
}

TEST_F(PathStoreTest, CharactersTheSessionWouldExpandAreEscapedAndComeBack) {
    const std::string entries = "/opt/$HOME/a\\b/\"q\"/'s'/`c`";
    ASSERT_TRUE(store.write_user_path(entries));
    // A dollar is doubled, while backslashes, quotes and backticks get a backslash before them:
    // $HOME becomes $$HOME. The closing ${PATH} stays unescaped, since the session has to expand
    // that one.
    EXPECT_EQ(read_file(user_file), "PATH=/opt/$$HOME/a\\\\b/\\\"q\\\"/\\'s\\'/\\`c\\`:${PATH}\n");
    EXPECT_EQ(store.read_user_path().value, entries);
}

TEST_F(PathStoreTest, LineBreaksAreNeverWritten) {
    ASSERT_TRUE(store.write_user_path("/keep"));
    // Written as it stands, the text after the break would be an assignment of its own, here
    // setting LD_PRELOAD for the whole session.
    EXPECT_FALSE(store.write_user_path("/a\nLD_PRELOAD=/tmp/x.so"));
    EXPECT_EQ(read_file(user_file), "PATH=/keep:${PATH}\n");
}

// Where `written` is false, `after` repeats `before`: a refusal changes nothing.
struct RewriteCase {
    std::string label;
    std::string before;
    std::string after;
    bool written;
};

class SessionFileRewrite : public PathStoreTest, public ::testing::WithParamInterface<RewriteCase> {};

TEST_P(SessionFileRewrite, ReplacesOnlyOurLine) {
    write_file(user_file, GetParam().before);
    EXPECT_EQ(store.write_user_path("/new").ok(), GetParam().written);
    EXPECT_EQ(read_file(user_file), GetParam().after);
}

// "EDITOR=vim" has no line end, so one must be added first, or the new line would run on as
// "EDITOR=vimPATH=...". A replaced line keeps its \r\n. A PATH line of another form, or an invalid
// byte even in a comment, stops the write altogether.
INSTANTIATE_TEST_SUITE_P(
    Table, SessionFileRewrite,
    ::testing::Values(RewriteCase{"AmongTheUsersLines", "# mine\nEDITOR=vim\nPATH=/old:${PATH}\nLANG=C\n",
                                  "# mine\nEDITOR=vim\nPATH=/new:${PATH}\nLANG=C\n", true},
                      RewriteCase{"AddedAfterThem", "EDITOR=vim", "EDITOR=vim\nPATH=/new:${PATH}\n", true},
                      RewriteCase{"WindowsLineEnds", "A=1\r\nPATH=/old:${PATH}\r\nB=2\r\n",
                                  "A=1\r\nPATH=/new:${PATH}\r\nB=2\r\n", true},
                      RewriteCase{"ForeignPathLineStays", "PATH=$HOME/bin:$PATH\n# mine\n",
                                  "PATH=$HOME/bin:$PATH\n# mine\n", false},
                      RewriteCase{"InvalidUtf8Stays", "# caf\xE9\nPATH=/old:${PATH}\n",
                                  "# caf\xE9\nPATH=/old:${PATH}\n", false}),
    testing::ParamLabel());

// Entries that the session file's reader, our writer and our reader could each take otherwise.
struct NastyEntries {
    // When `writable` is false, two things are expected: the writer refuses the entries, and the
    // reader calls them unreadable.
    std::string label;
    std::string entries;
    bool writable;
};

class SessionRoundTrip : public PathStoreTest, public ::testing::WithParamInterface<NastyEntries> {};

// Whatever is written reads back unchanged, here and in a new session; whatever the writer refuses
// reads as unreadable when found in the file, so that no edit is ever made on entries that
// cannot be written back.
TEST_P(SessionRoundTrip, WriterReaderAndSessionAgree) {
    ASSERT_TRUE(fs::exists(kEnvironmentGenerator)) << "systemd is not installed: run scripts/setup";
    const std::string& entries = GetParam().entries;
    const std::string kept = "PATH=/keep:${PATH}\n";
    write_file(user_file, kept);
    if (!GetParam().writable) {
        EXPECT_FALSE(store.write_user_path(entries));
        EXPECT_EQ(read_file(user_file), kept);
        // Puts the refused entries into the file past the writer, as a hand edit could.
        write_file(user_file, "PATH=" + entries + ":${PATH}\n");
        EXPECT_EQ(store.read_user_path().state, StoredPath::State::Unreadable);
        return;
    }
    ASSERT_TRUE(store.write_user_path(entries));
    auto read = store.read_user_path();
    EXPECT_EQ(read.state, StoredPath::State::Present);
    EXPECT_EQ(read.value, entries);
    // The nonempty cases join with a colon, while empty entries must leave the session's PATH
    // exactly as it was given.
    EXPECT_EQ(session_path(root / "home/.config"),
              entries.empty() ? kSessionPath : entries + ":" + kSessionPath);
}

// The Nul case passes its length of 4, since a plain literal would stop at the zero byte and leave
// the writable "/a". The entry ending in a backslash would, unescaped, swallow the colon after it.
// \xC2\x85 is valid UTF-8 and accepted; \xC0\xAF is a two-byte form of "/" that UTF-8 forbids.
INSTANTIATE_TEST_SUITE_P(
    Table, SessionRoundTrip,
    ::testing::Values(
        NastyEntries{"Plain", "/usr/local/x/bin", true}, NastyEntries{"Variable", "/opt/$HOME/bin", true},
        NastyEntries{"BracedVariable", "/opt/${PATH}x", true},
        NastyEntries{"DoubledDollar", "/opt/a$$b", true}, NastyEntries{"DollarLast", "/opt/a$", true},
        NastyEntries{"Backslashes", "/opt/a\\b\\", true}, NastyEntries{"QuotesFirst", "\"/q\"/'s'/`c`", true},
        NastyEntries{"SpaceFirst", " /lead", true}, NastyEntries{"SpacesInside", "/a b :/c", true},
        NastyEntries{"CommentCharacters", "#/x;y", true}, NastyEntries{"Percent", "/opt/100%HOME%done", true},
        NastyEntries{"NonAscii", "/home/\xE5\xBC\xA0\xE4\xB8\x89/bin", true},
        NastyEntries{"NextLineCharacter", "/a\xC2\x85", true}, NastyEntries{"EmptyEntries", "/a::/b:", true},
        NastyEntries{"Equals", "/a=b", true}, NastyEntries{"Nothing", "", true},
        NastyEntries{"Tab", "/a\t/b", false}, NastyEntries{"CarriageReturn", "/a\r/b", false},
        NastyEntries{"LineBreak", "/a\nLD_PRELOAD=/x.so", false},
        NastyEntries{"Nul", std::string("/a\0b", 4), false}, NastyEntries{"Delete", "/a\x7F", false},
        NastyEntries{"InvalidUtf8", "/a\xFF", false}, NastyEntries{"OverlongSlash", "/a\xC0\xAF", false}),
    testing::ParamLabel());

struct FileCase {
    std::string label;
    std::string content;
    StoredPath::State state;
    std::string value;
};

class UserPathFile : public PathStoreTest, public ::testing::WithParamInterface<FileCase> {};

TEST_P(UserPathFile, IsReadOnlyWhenItIsOurs) {
    write_file(user_file, GetParam().content);
    auto read = store.read_user_path();
    EXPECT_EQ(read.state, GetParam().state);
    EXPECT_EQ(read.value, GetParam().value);
}

using State = StoredPath::State;
// A PATH line that is not entries followed by `:${PATH}` gives Unreadable, not Missing, so a
// caller can tell a PATH set some other way from none at all. $HOME unescaped is refused because
// the session would expand it, and the text read would not be the folder used.
INSTANTIATE_TEST_SUITE_P(
    Table, UserPathFile,
    ::testing::Values(FileCase{"Ours", "PATH=/a:/b:${PATH}\n", State::Present, "/a:/b"},
                      FileCase{"CommentsAndOtherLines", "# note\nFOO=1\nPATH=/a:${PATH}\n", State::Present,
                               "/a"},
                      FileCase{"NoPathLine", "FOO=1\n", State::Missing, ""},
                      FileCase{"Empty", "", State::Missing, ""},
                      FileCase{"NotInheriting", "PATH=/a:/b\n", State::Unreadable, ""},
                      FileCase{"InheritingFirst", "PATH=${PATH}:/a\n", State::Unreadable, ""},
                      FileCase{"UnescapedDollar", "PATH=$HOME/bin:${PATH}\n", State::Unreadable, ""},
                      FileCase{"InvalidUtf8", "PATH=/a\xFF:${PATH}\n", State::Unreadable, ""},
                      FileCase{"EmptyEntryFirst", "PATH= :${PATH}\n", State::Unreadable, ""}),
    testing::ParamLabel());

// Files whose "PATH=" line the session's reader does not see as an assignment, or in which a
// line added at the end would not be one: the store must read them as the session does, and
// write only where the session will find the entries.
struct HiddenLineCase {
    std::string label;
    std::string content;
    // What the store reads before the write; the content is checked again afterwards.
    StoredPath::State state;
    bool written;
};

class SessionFileGrammar : public PathStoreTest, public ::testing::WithParamInterface<HiddenLineCase> {};

TEST_P(SessionFileGrammar, StoreSeesWhatTheSessionSees) {
    ASSERT_TRUE(fs::exists(kEnvironmentGenerator)) << "systemd is not installed: run scripts/setup";
    const std::string& content = GetParam().content;
    write_file(user_file, content);
    EXPECT_EQ(store.read_user_path().state, GetParam().state);

    auto written = store.write_user_path("/new");
    EXPECT_EQ(written.ok(), GetParam().written);
    // Follows what really happened, not what the table expects, so a wrong outcome is still
    // checked for its effect on the file.
    if (written) {
        EXPECT_EQ(session_path(root / "home/.config"), std::string("/new:") + kSessionPath);
        EXPECT_EQ(store.read_user_path().value, "/new");
    } else {
        EXPECT_EQ(read_file(user_file), content);
    }
}

// A backslash at a line's end joins the next line to it, so "PATH=/old" after "# note \" is only
// comment text: Missing, and a new line may go at the end. Two backslashes are an escaped one, so
// there the PATH line counts. After an open quote or a final backslash an added line would be
// swallowed, hence no write.
INSTANTIATE_TEST_SUITE_P(
    Table, SessionFileGrammar,
    ::testing::Values(
        HiddenLineCase{"InAContinuedComment", "# note \\\nPATH=/old:${PATH}\n", State::Missing, true},
        HiddenLineCase{"InAContinuedValue", "FOO=bar\\\nPATH=/old:${PATH}\n", State::Missing, true},
        HiddenLineCase{"InADoubleQuotedValue", "FOO=\"a\nPATH=/old:${PATH}\n\"\n", State::Missing, true},
        HiddenLineCase{"InASingleQuotedValue", "FOO='a\r\nPATH=/old:${PATH}\r\n'\r\n", State::Missing, true},
        HiddenLineCase{"AfterAClosedQuote", "FOO=\"a\\\"b\"\nPATH=/old:${PATH}\n", State::Present, true},
        HiddenLineCase{"AfterAnEscapedBackslash", "FOO=a\\\\\nPATH=/old:${PATH}\n", State::Present, true},
        HiddenLineCase{"ContinuedIntoTheNextLine", "PATH=/old:${PATH}\\\nFOO=1\n", State::Unreadable, false},
        HiddenLineCase{"AfterAnOpenQuote", "FOO=\"a", State::Missing, false},
        HiddenLineCase{"AfterATrailingBackslash", "# note \\", State::Missing, false},
        HiddenLineCase{"NulByte", std::string("A=1") + '\0' + "\nPATH=/old:${PATH}\n", State::Unreadable,
                       false}),
    testing::ParamLabel());

TEST_F(PathStoreTest, UnreadableFileIsReportedSo) {
    std::filesystem::create_directories(user_file);  // a folder where the file should be
    EXPECT_EQ(store.read_user_path().state, StoredPath::State::Unreadable);
    EXPECT_FALSE(store.write_user_path("/a"));
}

TEST_F(PathStoreTest, ALinkedSessionFileStaysALink) {
    // As a dotfile manager leaves it: the file lives elsewhere and environment.d holds a link.
    std::filesystem::path kept = root / "dotfiles/60-velmarinx.conf";
    write_file(kept, "PATH=/old:${PATH}\n");
    std::filesystem::create_directories(user_file.parent_path());
    std::filesystem::create_symlink(kept, user_file);

    ASSERT_TRUE(store.write_user_path("/new"));
    // Replacing the name itself would turn the link into a plain file and leave the linked one
    // with the old entries.
    EXPECT_TRUE(std::filesystem::is_symlink(user_file));
    EXPECT_EQ(read_file(kept), "PATH=/new:${PATH}\n");
    EXPECT_EQ(std::filesystem::status(kept).permissions(), std::filesystem::perms(0644));
}

TEST_F(PathStoreTest, MachinePathIsThePathLineOfTheEnvironmentFile) {
    // The fixture names this file without making it, and its absence is Missing, not an error.
    EXPECT_EQ(store.read_machine_path().state, StoredPath::State::Missing);
    write_file(machine_file, "LANG=C\nPATH=\"/usr/local/bin:/usr/bin\"\n");
    auto read = store.read_machine_path();
    EXPECT_EQ(read.state, StoredPath::State::Present);
    EXPECT_EQ(read.value, "/usr/local/bin:/usr/bin");
    // The second content has no quotes and must be seen at once, so the store may not keep what it
    // read before.
    write_file(machine_file, "PATH=/sbin:/bin\n");
    EXPECT_EQ(store.read_machine_path().value, "/sbin:/bin");
}

}  // namespace
}  // namespace velmarinx
