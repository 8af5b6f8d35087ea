// The captures' files the Windows way (atomic_file_win.cpp, file_id_win.cpp), run under wine:
// an existing file replaced whole, temporaries never left behind, and files told apart by their
// volume and index, names compared as Windows compares them.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "platform/capture/atomic_file.h"
#include "platform/capture/file_id.h"
#include "scratch_dir.h"

namespace {

using WinFiles = ScratchDir;

std::size_t entries(const std::filesystem::path& dir) {
    std::size_t n = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir)) n += e.exists();
    return n;
}

bool write_whole(const std::string& path, const std::string& text, std::string& err) {
    plat::AtomicFile f;
    if (!f.open(path, err)) return false;
    f.write(text.data(), text.size());
    return f.commit(err);
}

TEST_F(WinFiles, ReplacesAnExistingFileWholeAndLeavesNoTemporary) {
    std::string err;
    // Twice over an existing file: rename would fail with "File exists" here.
    for (const char* text : {"first", "second, longer", "third"}) {
        ASSERT_TRUE(write_whole(at("end.png"), text, err)) << err;
        EXPECT_EQ(slurp(at("end.png")), text);
        EXPECT_EQ(entries(dir_), 1u);
    }
}

TEST_F(WinFiles, AbandonedOrRemovedTemporariesLeaveTheTargetAlone) {
    std::string err;
    ASSERT_TRUE(write_whole(at("a.wav"), "kept", err)) << err;
    {
        plat::AtomicFile f;
        ASSERT_TRUE(f.open(at("a.wav"), err)) << err;
        f.write("lost", 4);
        EXPECT_EQ(entries(dir_), 2u);
    }  // abandoned
    EXPECT_EQ(entries(dir_), 1u);
    plat::AtomicFile open;
    ASSERT_TRUE(open.open(at("b.wav"), err)) << err;
    open.write("x", 1);
    plat::remove_temporaries();  // as a console's close does, the file still open
    open.abandon();
    EXPECT_EQ(entries(dir_), 1u);
    EXPECT_EQ(slurp(at("a.wav")), "kept");
}

TEST_F(WinFiles, UnicodeNamesAndTheGapOfAWav) {
    std::string err;
    // The UTF-8 name the program is given (whatever the test's own code page).
    const std::filesystem::path wide = dir_ / L"\u76f4\u5347\u673a.wav";
    const std::u8string u8 = wide.u8string();
    const std::string name(u8.begin(), u8.end());
    plat::AtomicFile f;
    ASSERT_TRUE(f.open(name, err)) << err;
    f.write("headtail", 8);
    f.insert_gap(4, 3);
    f.seek(4);
    f.write("---", 3);
    ASSERT_TRUE(f.commit(err)) << err;
    std::ifstream in(wide, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "head---tail");
    EXPECT_EQ(std::filesystem::directory_iterator(dir_)->path().filename().wstring(),
              L"\u76f4\u5347\u673a.wav");
}

TEST_F(WinFiles, SaysWhyAFileCannotBeCreated) {
    std::string err;
    plat::AtomicFile f;
    EXPECT_FALSE(f.open(at("no such folder/x.png"), err));
    EXPECT_EQ(err, "cannot create " + at("no such folder/x.png") + ": No such file or directory");
    EXPECT_FALSE(f.open(dir_.string(), err));
    EXPECT_EQ(err, "cannot create " + dir_.string() + ": Is a directory");
    // The null device is written in place, as often as wanted.
    for (const char* device : {"NUL", "/dev/null"}) {
        ASSERT_TRUE(write_whole(device, "nothing", err)) << device << ": " << err;
    }
    EXPECT_EQ(entries(dir_), 0u);
}

TEST_F(WinFiles, NamesLeadToTheSameFileAsWindowsSeesIt) {
    std::string err;
    ASSERT_TRUE(write_whole(at("shot.png"), "x", err)) << err;
    ASSERT_TRUE(write_whole(at("other.png"), "y", err)) << err;
    ASSERT_TRUE(CreateDirectoryW((dir_ / "sub").wstring().c_str(), nullptr));
    const std::string d = dir_.string();
    struct Case {
        std::string a, b;
        bool same;
    } cases[] = {
        {at("shot.png"), at("other.png"), false},  // two files, though st_ino is 0 for both
        {at("shot.png"), at("SHOT.PNG"), true},    // letter case
        {at("shot.png"), d + "\\sub\\..\\shot.png", true},
        {at("new.wav"), at("NEW.wav"), true},  // not there yet: the folder and the name
        {at("new.wav"), d + "/sub/../New.WAV", true},
        {at("new.wav"), at("new2.wav"), false},
        {at("new.wav"), d + "/sub/new.wav", false},
        {"-", "-", false},  // standard output, like a device
        {"NUL", "nul", false},
    };
    for (const Case& c : cases) {
        const std::vector<plat::NamedFile> files = {{"--trace", c.a}, {"--wav", c.b}};
        EXPECT_EQ(!plat::named_once(files, files.size(), err), c.same) << c.a << " " << c.b;
    }
    const std::vector<plat::NamedFile> files = {{"--trace", at("shot.png")},
                                                {"--gif", at("Shot.png")}};
    ASSERT_FALSE(plat::named_once(files, files.size(), err));
    EXPECT_EQ(err, "--trace and --gif name the same file " + at("Shot.png") +
                       "; accepted: a different file for each");
}

}  // namespace
