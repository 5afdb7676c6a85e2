/*
 * Tests stopping a box. The Stop command deletes the box's SYNC key, saves the mounted hive to
 * UpdateRegHive.hiv, unloads the hive, and only then moves the update file over RegHive.hiv. The
 * fixture mounts DefaultBox with a value written while begun, so each test can see where that
 * value ends up: in the mounted hive, in the update file or in the hive file. Failure cases check
 * that no step loses the box's data, and that a later Begin or Stop completes what an interrupted
 * Stop left.
 */
#include <gtest/gtest.h>

#include "boxes/begin.h"
#include "boxes/box_list.h"
#include "boxes/stop.h"
#include "tests/unit/box_fixture.h"

namespace vsb {
namespace {

using os::Root;
using testing::BoxTest;
using testing::Count;
using testing::HiveFile;
using testing::Out;
using testing::UpdateFile;

constexpr const char* kSuccess = "\r\n[NOTIFY] SandBox stop sucessfully!\r\n";
constexpr const char* kFailure = "\r\n[NOTIFY] Stop SandBox failed!\r\n";
const WString kUserKey = u"SandBox_DefaultBox\\USER";

class StopTest : public BoxTest {
  protected:
    void SetUp() override {
        BoxTest::SetUp();
        AddBox(u"DefaultBox");
        MountBox(u"DefaultBox");
        // What a program in the box wrote while it was begun.
        fake::SetStringValue(Root::Users, kUserKey, u"Written", u"while begun");
    }
    // Reads the saved hive file, not the mounted hive, so it shows what a save actually wrote.
    static bool HiveHoldsTheWrite(WStringView file) {
        return fake::HiveFileValue(file, u"USER", u"Written").has_value();
    }
    static int StopThroughTheCommand() {
        fake::ClearOutput();
        // DefaultBox is the only box, so index 1 selects it.
        fake::FeedInput({u"1"});
        return CmdStop();
    }
};

TEST_F(StopTest, StopSavesWithoutSyncUnmountsAndReplacesInThisOrder) {
    EXPECT_EQ(StopThroughTheCommand(), 0);
    EXPECT_EQ(Count(Out(), kSuccess), 1u);
    EXPECT_EQ(Count(Out(), kFailure), 0u);
    EXPECT_EQ(testing::AttributeOf(kSuccess), 10);
    // RemoveFile is watched but absent, because with no update file beforehand nothing is removed
    // before the save.
    EXPECT_EQ(testing::LoggedOps({"DeleteTree", "RemoveFile", "SaveKey", "UnloadHive", "MoveFile"}),
              (std::vector<std::string>{
                  "DeleteTree HKU\\SandBox_DefaultBox\\SYNC",
                  "SaveKey HKU\\SandBox_DefaultBox -> C:\\SandBox\\DefaultBox\\UpdateRegHive.hiv",
                  "UnloadHive SandBox_DefaultBox",
                  "MoveFileReplace C:\\SandBox\\DefaultBox\\UpdateRegHive.hiv -> "
                  "C:\\SandBox\\DefaultBox\\RegHive.hiv",
              }));
    EXPECT_TRUE(fake::MountedHives().empty());
    EXPECT_FALSE(fake::FileExists(UpdateFile(u"DefaultBox")));
    const auto keys = fake::HiveFileKeys(HiveFile(u"DefaultBox"));
    ASSERT_TRUE(keys);
    EXPECT_EQ(*keys, (std::vector<WString>{u"", u"CONFIG", u"MACHINE", u"ROOT", u"USER"}));
    EXPECT_TRUE(HiveHoldsTheWrite(HiveFile(u"DefaultBox")));
    EXPECT_EQ(fake::OpenHandleCount(), 0);
}

TEST_F(StopTest, ContentCarriesOverToTheNextBegin) {
    ASSERT_EQ(StopBox(u"DefaultBox"), 0);
    EXPECT_EQ(IsBoxActive(u"DefaultBox"), 0);
    // Begin is cancelled at its dialog and returns -1. It has already mounted the saved hive and
    // created SYNC\PROC, so the written value is back.
    fake::QueueDialogAnswers({std::nullopt});
    EXPECT_EQ(BeginBox(u"DefaultBox"), -1);
    EXPECT_EQ(fake::GetValue(Root::Users, kUserKey, u"Written")->type, os::kRegSz);
    EXPECT_TRUE(fake::KeyExists(Root::Users, u"SandBox_DefaultBox\\SYNC\\PROC"));
}

// The leftover is removed before the save, so the new save, not the leftover, ends up in the hive
// file.
TEST_F(StopTest, StaleUpdateFileIsReplacedByThisStopsSave) {
    fake::AddFile(UpdateFile(u"DefaultBox"), "left by an interrupted Stop");
    EXPECT_EQ(StopBox(u"DefaultBox"), 0);
    EXPECT_TRUE(HiveHoldsTheWrite(HiveFile(u"DefaultBox")));
    EXPECT_FALSE(fake::FileExists(UpdateFile(u"DefaultBox")));
}

// In every case the hive file keeps the template content, and only a failed replace leaves the box
// unmounted, with the save in the update file. A failure before the save leaves no update file,
// and a stale one that cannot be deleted stays as it was.
TEST_F(StopTest, NothingIsLostWhenAStepFails) {
    const std::string kTemplate = testing::TemplateHive();
    enum Left { kNoUpdate, kSavedUpdate, kStaleUpdate };
    const struct {
        const char* what;
        std::function<void()> arrange;
        bool still_mounted;
        Left update_file;
    } cases[] = {
        {"SYNC cannot be deleted", [] { fake::FailOperations("DeleteTree"); }, true, kNoUpdate},
        {"save fails", [] { fake::FailOperations("SaveKey"); }, true, kNoUpdate},
        {"stale update file cannot be deleted",
         [] {
             fake::AddFile(UpdateFile(u"DefaultBox"), "stale");
             fake::FailOperations("RemoveFile");
         },
         true, kStaleUpdate},
        {"restore root unreadable",
         [] {
             // A RestorePath stored as a DWORD cannot serve as the restore root, so Stop fails
             // before saving.
             fake::SetValue(Root::LocalMachine, u"SOFTWARE\\VantrelSandbox\\Config", u"RestorePath",
                            os::kRegDword, {0, 0, 0, 0});
         },
         true, kNoUpdate},
        {"mounted hive not open for saving",
         [] { fake::DenyFullAccess(Root::Users, u"SandBox_DefaultBox"); }, true, kNoUpdate},
        {"unmount fails", [] { fake::FailOperations("UnloadHive"); }, true, kSavedUpdate},
        {"replace fails", [] { fake::FailOperations("MoveFileReplace"); }, false, kSavedUpdate},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // SetUp runs again so each case starts from the mounted box and its written value.
        SetUp();
        c.arrange();
        EXPECT_EQ(StopThroughTheCommand(), -1);
        EXPECT_EQ(Count(Out(), kFailure), 1u);
        EXPECT_EQ(Count(Out(), kSuccess), 0u);
        EXPECT_EQ(testing::AttributeOf(kFailure), 12);
        EXPECT_EQ(fake::MountedHives().size(), c.still_mounted ? 1u : 0u);
        if (c.still_mounted) {
            EXPECT_TRUE(fake::GetValue(Root::Users, kUserKey, u"Written"));
        }
        EXPECT_EQ(fake::FileContent(HiveFile(u"DefaultBox")), kTemplate);
        switch (c.update_file) {
            case kNoUpdate:
                EXPECT_FALSE(fake::FileExists(UpdateFile(u"DefaultBox")));
                break;
            case kSavedUpdate:
                EXPECT_TRUE(HiveHoldsTheWrite(UpdateFile(u"DefaultBox")));
                break;
            case kStaleUpdate:
                EXPECT_EQ(fake::FileContent(UpdateFile(u"DefaultBox")), "stale");
                break;
        }
        EXPECT_EQ(fake::OpenHandleCount(), 0);
    }
}

TEST_F(StopTest, NextBeginFinishesAStopWhoseReplaceFailed) {
    fake::FailOperations("MoveFileReplace");
    EXPECT_EQ(StopThroughTheCommand(), -1);
    // Saved and unmounted, but the save lives only in the update file.
    ASSERT_TRUE(fake::MountedHives().empty());
    ASSERT_TRUE(HiveHoldsTheWrite(UpdateFile(u"DefaultBox")));
    ASSERT_FALSE(HiveHoldsTheWrite(HiveFile(u"DefaultBox")));
    fake::ClearFailures();
    fake::QueueDialogAnswers({std::nullopt});
    // After the next Begin the saved value is mounted again and the update file is gone, so the
    // failed replace has been completed.
    EXPECT_EQ(BeginBox(u"DefaultBox"), -1);
    EXPECT_TRUE(fake::GetValue(Root::Users, kUserKey, u"Written"));
    EXPECT_FALSE(fake::FileExists(UpdateFile(u"DefaultBox")));
    EXPECT_EQ(StopThroughTheCommand(), 0);
    EXPECT_TRUE(HiveHoldsTheWrite(HiveFile(u"DefaultBox")));
}

// While the hive is mounted, Begin leaves the update file alone. The hive file stays the template
// and the mounted data is kept.
TEST_F(StopTest, UpdateFileIsNotMovedOverTheHiveWhileItIsStillMounted) {
    fake::AddFile(UpdateFile(u"DefaultBox"), "left by a Stop whose unmount failed");
    fake::QueueDialogAnswers({std::nullopt});
    EXPECT_EQ(BeginBox(u"DefaultBox"), -1);  // the hive is still mounted from SetUp
    EXPECT_EQ(fake::FileContent(HiveFile(u"DefaultBox")), testing::TemplateHive());
    EXPECT_TRUE(fake::GetValue(Root::Users, kUserKey, u"Written"));
}

TEST_F(StopTest, HiveHeldByAnotherProgramIsStoppedByALaterStop) {
    {
        // Another process keeps a key of the box hive open.
        const auto held = os::OpenKey(Root::Users, kUserKey);
        ASSERT_TRUE(held.valid());
        // The open key keeps the hive from unloading. SYNC is already deleted and the save
        // written, so the box reads as OFF while still mounted.
        EXPECT_EQ(StopThroughTheCommand(), -1);
        EXPECT_EQ(Count(Out(), kFailure), 1u);
        EXPECT_EQ(fake::MountedHives().size(), 1u);
        EXPECT_EQ(IsBoxActive(u"DefaultBox"), 0);  // SYNC is gone although the hive is mounted
        EXPECT_EQ(fake::FileContent(HiveFile(u"DefaultBox")), testing::TemplateHive());
        EXPECT_TRUE(fake::FileExists(UpdateFile(u"DefaultBox")));
        // Wine would let a mounted hive file be moved over: it must not even be tried.
        EXPECT_TRUE(testing::LoggedOps({"MoveFile"}).empty());
    }
    // This value is written after the failed Stop and once the other handle is closed. The second
    // Stop saves it too and replaces the update file left by the first.
    fake::SetStringValue(Root::Users, kUserKey, u"AfterTheFailedStop", u"kept too");
    EXPECT_EQ(StopThroughTheCommand(), 0);
    EXPECT_EQ(Count(Out(), kSuccess), 1u);
    EXPECT_TRUE(fake::MountedHives().empty());
    EXPECT_TRUE(fake::HiveFileValue(HiveFile(u"DefaultBox"), u"USER", u"AfterTheFailedStop"));
    EXPECT_FALSE(fake::FileExists(UpdateFile(u"DefaultBox")));
}

// A box that is not mounted is reported as stopped without touching any file: there is no save,
// unload, move or removal.
TEST_F(StopTest, StopOfABoxThatIsNotMountedDoesNothingAndSucceeds) {
    ASSERT_EQ(StopBox(u"DefaultBox"), 0);
    // An update file from an earlier, interrupted Stop is not taken for a fresh save.
    fake::AddFile(UpdateFile(u"DefaultBox"), "left behind");
    const auto hive_before = fake::FileContent(HiveFile(u"DefaultBox"));
    fake::ClearOperationLog();
    EXPECT_EQ(StopThroughTheCommand(), 0);
    EXPECT_EQ(Count(Out(), kSuccess), 1u);
    EXPECT_TRUE(testing::LoggedOps({"SaveKey", "UnloadHive", "MoveFile", "RemoveFile"}).empty());
    EXPECT_EQ(fake::FileContent(HiveFile(u"DefaultBox")), hive_before);
    EXPECT_EQ(fake::FileContent(UpdateFile(u"DefaultBox")), "left behind");
}

// Names that could act as paths, and a name with no key under the box root, are refused before any
// registry or file step. DefaultBox stays mounted from SetUp.
TEST_F(StopTest, BoxWithoutKeyOrWithAPathLikeNameIsRefusedUntouched) {
    for (const char16_t* name : {u"..", u"a:b", u"x|y", u"Gone"}) {
        SCOPED_TRACE(NarrowAscii(name));
        if (WStringView(name) != u"Gone") {
            fake::CreateKey(Root::LocalMachine, testing::kSandBoxKey + u"\\" + name);
        }
        fake::ClearOperationLog();
        EXPECT_EQ(StopBox(name), -1);
        EXPECT_TRUE(
            testing::LoggedOps({"DeleteTree", "SaveKey", "UnloadHive", "MoveFile"}).empty());
    }
    EXPECT_EQ(fake::MountedHives().size(), 1u);
}

}  // namespace
}  // namespace vsb
