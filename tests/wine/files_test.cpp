// The files service against Wine's file system, in a scratch directory.
#include "platform/files.h"

#include <gtest/gtest.h>

#include "tests/wine/scratch.h"

namespace vsb::wine_test {
namespace {

using os::PathKind;

using Files = ScratchTest;

// A second MakeDirectory on the same path fails, and so does one under a parent that does not
// exist. FileSize reads 0 for a directory.
TEST_F(Files, DirectoriesAreMadeOnceAndOnlyBelowAnExistingParent) {
    const WString box = InDir("DefaultBox");
    EXPECT_EQ(os::GetPathKind(box), PathKind::Missing);
    EXPECT_TRUE(os::MakeDirectory(box));
    EXPECT_EQ(os::GetPathKind(box), PathKind::Directory);
    EXPECT_FALSE(os::MakeDirectory(box));
    EXPECT_FALSE(os::MakeDirectory(InDir("No\\Parent")));
    EXPECT_EQ(os::FileSize(box), 0u);
}

TEST_F(Files, RemoveFileReportsWhetherThereWasOne) {
    const WString file = InDir("a.txt");
    ASSERT_TRUE(WriteFileBytes(file, "12345"));
    EXPECT_EQ(os::GetPathKind(file), PathKind::File);
    // The size is the byte count written, here five.
    EXPECT_EQ(os::FileSize(file), 5u);
    EXPECT_TRUE(os::RemoveFile(file));
    EXPECT_EQ(os::GetPathKind(file), PathKind::Missing);
    // A missing file reads size 0, the same as an empty one, so size alone cannot show existence.
    EXPECT_EQ(os::FileSize(file), 0u);
    // With nothing left to remove, RemoveFile reports false.
    EXPECT_FALSE(os::RemoveFile(file));
}

// A copy leaves its source in place. An existing target keeps its content and makes the call fail.
// A missing source fails without creating the target.
TEST_F(Files, CopyNeverOverwrites) {
    const WString source = InDir("kernel32.dll");
    const WString target = InDir("clone_kernel32.dll");
    ASSERT_TRUE(WriteFileBytes(source, "new"));

    EXPECT_TRUE(os::CopyFileNoOverwrite(source, target));
    EXPECT_EQ(ReadFileBytes(target), "new");
    EXPECT_EQ(ReadFileBytes(source), "new");

    ASSERT_TRUE(WriteFileBytes(target, "kept"));
    EXPECT_FALSE(os::CopyFileNoOverwrite(source, target));
    EXPECT_EQ(ReadFileBytes(target), "kept");

    EXPECT_FALSE(os::CopyFileNoOverwrite(InDir("missing.dll"), InDir("clone_missing.dll")));
    EXPECT_FALSE(Exists(InDir("clone_missing.dll")));
}

// MoveFileReplace overwrites the target and removes the source.
TEST_F(Files, MoveReplacesTheTarget) {
    const WString update = InDir("UpdateRegHive.hiv");
    const WString hive = InDir("RegHive.hiv");
    ASSERT_TRUE(WriteFileBytes(update, "saved"));
    ASSERT_TRUE(WriteFileBytes(hive, "older"));

    EXPECT_TRUE(os::MoveFileReplace(update, hive));
    EXPECT_EQ(ReadFileBytes(hive), "saved");
    EXPECT_FALSE(Exists(update));

    // Nothing to move: the target stays.
    EXPECT_FALSE(os::MoveFileReplace(update, hive));
    EXPECT_EQ(ReadFileBytes(hive), "saved");
    // A target that does not exist yet is fine too.
    ASSERT_TRUE(WriteFileBytes(update, "again"));
    EXPECT_TRUE(os::MoveFileReplace(update, InDir("Fresh.hiv")));
    EXPECT_EQ(ReadFileBytes(InDir("Fresh.hiv")), "again");
}

// Builds a nested tree with files at two levels and a sibling file outside it. The delete must
// remove the whole tree and only the tree.
TEST_F(Files, ShellDeleteRemovesAWholeTree) {
    const WString root = InDir("SandBox");
    ASSERT_TRUE(::CreateDirectoryW(AsWide(root), nullptr));
    ASSERT_TRUE(::CreateDirectoryW(AsWide(root + u"\\DefaultBox"), nullptr));
    ASSERT_TRUE(::CreateDirectoryW(AsWide(root + u"\\DefaultBox\\Drive"), nullptr));
    ASSERT_TRUE(WriteFileBytes(root + u"\\DefaultBox\\RegHive.hiv", "hive"));
    ASSERT_TRUE(WriteFileBytes(root + u"\\top.txt", "x"));
    ASSERT_TRUE(WriteFileBytes(InDir("beside.txt"), "stays"));

    EXPECT_TRUE(os::ShellDeleteDirectory(root));
    EXPECT_EQ(os::GetPathKind(root), PathKind::Missing);
    // The sibling outside the deleted tree is untouched.
    EXPECT_EQ(ReadFileBytes(InDir("beside.txt")), "stays");
    // Nothing recycled: the tree is gone, not moved.
    EXPECT_FALSE(os::ShellDeleteDirectory(root));
}

// The Windows directory starts with a drive letter and ":\". The system directory lies below it,
// compared without case because the two paths may differ in letter case. kernel32.dll is found
// there, and ModulePath names this test executable.
TEST_F(Files, SystemPathsAreFullAndExist) {
    const WString windows = os::WindowsDirectory();
    const WString system = os::SystemDirectory();
    ASSERT_GE(windows.size(), 3u);
    EXPECT_EQ(windows.substr(1, 2), u":\\");
    EXPECT_EQ(os::GetPathKind(windows), PathKind::Directory);
    ASSERT_GT(system.size(), windows.size());
    // The compared prefix includes the backslash so that a directory that merely shares a name
    // prefix does not pass.
    EXPECT_TRUE(EqualsNoCase(system.substr(0, windows.size() + 1), windows + u"\\"));
    EXPECT_EQ(os::GetPathKind(system + u"\\kernel32.dll"), PathKind::File);

    const WString self = os::ModulePath();
    EXPECT_EQ(os::GetPathKind(self), PathKind::File);
    EXPECT_TRUE(EqualsNoCase(self.substr(self.rfind(u'\\') + 1), u"wine_tests.exe"));
    EXPECT_GT(os::FileSize(self), 0u);
}

}  // namespace
}  // namespace vsb::wine_test
