// The registry service against Wine's real registry, under a scratch key of HKEY_LOCAL_MACHINE.
#include "platform/registry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "selfcheck/privileges.h"
#include "tests/wine/scratch.h"

namespace vsb::wine_test {
namespace {

using os::QueryStatus;
using os::Root;

// Builds a path under kScratchKey; an empty view gives the scratch key itself.
WString Scratch(WStringView below = {}) {
    WString path(kScratchKey);
    if (!below.empty()) path.append(u"\\").append(below);
    return path;
}

// Copies the characters as bytes. Texts holding NUL bytes need a string_view with an explicit
// length, since a bare literal ends at its first NUL.
std::vector<std::uint8_t> Bytes(std::string_view text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// Walks indexes from 0 until EnumSubkey returns nullopt. A name too long for the capacity also
// ends the walk, so any later names are not collected.
std::vector<WString> AllSubkeys(const os::RegKey& key, std::size_t capacity) {
    std::vector<WString> names;
    for (std::uint32_t i = 0;; ++i) {
        auto name = os::EnumSubkey(key, i, capacity);
        if (!name) break;
        names.push_back(*name);
    }
    return names;
}

using RegistryKeys = ScratchTest;

// Neither open form finds the key before it exists. CreateKey also makes the missing parent A, and
// OpenKeyDefault matches the path without regard to case.
TEST_F(RegistryKeys, CreateMakesMissingParentsAndOpensWhatExists) {
    EXPECT_FALSE(os::OpenKey(Root::LocalMachine, Scratch(u"A\\B")).valid());
    EXPECT_FALSE(os::OpenKeyDefault(Root::LocalMachine, Scratch(u"A\\B")).valid());

    ASSERT_TRUE(os::CreateKey(Root::LocalMachine, Scratch(u"A\\B")).valid());
    EXPECT_TRUE(os::OpenKey(Root::LocalMachine, Scratch(u"A")).valid());
    EXPECT_TRUE(os::OpenKey(Root::LocalMachine, Scratch(u"A\\B")).valid());
    EXPECT_TRUE(os::OpenKeyDefault(Root::LocalMachine, Scratch(u"a\\b")).valid());
    // Created again: opened, and what was inside is kept.
    auto b = os::OpenKey(Root::LocalMachine, Scratch(u"A\\B"));
    ASSERT_TRUE(os::SetValue(b, u"kept", os::kRegDword, Bytes("\x01\x00\x00\x00")));
    // CreateKey on an existing key opens it, and the value stored inside is still there.
    auto again = os::CreateKey(Root::LocalMachine, Scratch(u"A\\B"));
    EXPECT_EQ(os::QueryValue(again, u"kept", 4).status, QueryStatus::Ok);
}

// Under Users only mounted hives live, so creating a plain key directly beneath it fails.
TEST_F(RegistryKeys, NoKeyCanBeCreatedDirectlyUnderUsers) {
    EXPECT_FALSE(os::CreateKey(Root::Users, u"VantrelSandboxTest_NotAHive").valid());
}

// Resetting a key or an event must keep the last error the caller set, and leaves the key invalid.
TEST_F(RegistryKeys, ClosingKeepsTheCallersLastError) {
    auto key = os::CreateKey(Root::LocalMachine, Scratch());
    ASSERT_TRUE(key.valid());
    ::SetLastError(4321);
    key.reset();
    EXPECT_EQ(::GetLastError(), 4321u);
    EXPECT_FALSE(key.valid());

    auto event = os::CreateManualEvent();
    ASSERT_TRUE(event.valid());
    ::SetLastError(1234);
    event.reset();
    EXPECT_EQ(::GetLastError(), 1234u);
}

// Each value must read back with the type and exact bytes it was written with, including an empty
// binary.
TEST_F(RegistryKeys, ValuesRoundTripWithTheirTypeAndExactBytes) {
    auto key = os::CreateKey(Root::LocalMachine, Scratch());
    ASSERT_TRUE(key.valid());
    struct Case {
        const char16_t* name;
        std::uint32_t type;
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {
        {u"RestorePath", os::kRegExpandSz, StringValueBytes(u"C:\\SandBox")},
        {u"Plain", os::kRegSz, StringValueBytes(u"DefaultBox")},
        {u"StartupInfo", os::kRegDword, Bytes(std::string_view("\x01\x00\x00\x00", 4))},
        {u"Blob", os::kRegBinary, Bytes(std::string_view("\x00\xff\x10", 3))},
        {u"Empty", os::kRegBinary, {}},
    };
    for (const auto& c : cases) ASSERT_TRUE(os::SetValue(key, c.name, c.type, c.bytes));
    for (const auto& c : cases) {
        SCOPED_TRACE(NarrowAscii(c.name));
        const auto read = os::QueryValue(key, c.name, 520);
        EXPECT_EQ(read.status, QueryStatus::Ok);
        EXPECT_EQ(read.type, c.type);
        EXPECT_EQ(read.bytes, c.bytes);
    }
    // "C:\SandBox" is 10 characters plus the NUL, which is 11 UTF-16 units, or 22 bytes.
    EXPECT_EQ(os::QueryValue(key, u"RestorePath", 520).bytes.size(), 22u);
}

// A capacity of the value's size or more reads the value. Any smaller capacity, zero included, is
// TooLarge with no bytes, and an absent name is Missing. An invalid key gives Failed, a distinct
// status.
TEST_F(RegistryKeys, QueryTellsMissingTooLargeAndFailedApart) {
    auto key = os::CreateKey(Root::LocalMachine, Scratch());
    const auto data = Bytes("12345678");
    ASSERT_TRUE(os::SetValue(key, u"Eight", os::kRegBinary, data));

    struct Case {
        const char16_t* name;
        std::size_t capacity;
        QueryStatus status;
        std::size_t size;
    };
    const Case cases[] = {
        {u"Eight", 8, QueryStatus::Ok, 8},       {u"Eight", 9, QueryStatus::Ok, 8},
        {u"Eight", 7, QueryStatus::TooLarge, 0}, {u"Eight", 4, QueryStatus::TooLarge, 0},
        {u"Eight", 0, QueryStatus::TooLarge, 0}, {u"Absent", 8, QueryStatus::Missing, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << NarrowAscii(c.name) << " in " << c.capacity);
        const auto read = os::QueryValue(key, c.name, c.capacity);
        EXPECT_EQ(read.status, c.status);
        EXPECT_EQ(read.bytes.size(), c.size);
    }
    EXPECT_EQ(os::QueryValue(os::RegKey(), u"Eight", 8).status, QueryStatus::Failed);
}

// Deleting reports true once and false when nothing is left.
TEST_F(RegistryKeys, DeleteValueReportsWhetherThereWasOne) {
    auto key = os::CreateKey(Root::LocalMachine, Scratch());
    ASSERT_TRUE(os::SetValue(key, u"StartupPath", os::kRegExpandSz, StringValueBytes(u"C:\\a.exe")));
    EXPECT_TRUE(os::DeleteValue(key, u"StartupPath"));
    EXPECT_EQ(os::QueryValue(key, u"StartupPath", 520).status, QueryStatus::Missing);
    EXPECT_FALSE(os::DeleteValue(key, u"StartupPath"));
}

// Names come back in order without regard to case: alpha, Beta, SeventeenCharName, Zeta. The
// capacity counts the NUL, so the 17-unit name needs 18.
TEST_F(RegistryKeys, SubkeysEnumerateInNameOrderAndTooLongNamesEndTheWalk) {
    const WString seventeen = u"SeventeenCharName";
    ASSERT_EQ(seventeen.size(), 17u);
    for (const WString name : {u"Zeta", u"alpha", u"Beta", seventeen.c_str()}) {
        ASSERT_TRUE(os::CreateKey(Root::LocalMachine, Scratch(u"SandBox\\" + name)).valid());
    }
    // A value is no subkey.
    auto parent = os::OpenKeyDefault(Root::LocalMachine, Scratch(u"SandBox"));
    ASSERT_TRUE(parent.valid());
    // The value written here must not appear among the subkeys.
    ASSERT_TRUE(os::SetValue(os::OpenKey(Root::LocalMachine, Scratch(u"SandBox")), u"v",
                             os::kRegDword, Bytes(std::string_view("\0\0\0\0", 4))));

    EXPECT_EQ(AllSubkeys(parent, 256),
              (std::vector<WString>{u"alpha", u"Beta", seventeen, u"Zeta"}));
    EXPECT_EQ(os::EnumSubkey(parent, 2, 18), seventeen);
    // Seventeen units and the NUL do not fit in seventeen.
    EXPECT_EQ(os::EnumSubkey(parent, 2, 17), std::nullopt);
    // Capacity 17 stops the walk at index 2, so Zeta after it is never seen.
    EXPECT_EQ(AllSubkeys(parent, 17), (std::vector<WString>{u"alpha", u"Beta"}));
    // Index 4 is past the last subkey, and capacity 0 fits no name at all.
    EXPECT_EQ(os::EnumSubkey(parent, 4, 256), std::nullopt);
    EXPECT_EQ(os::EnumSubkey(parent, 0, 0), std::nullopt);
}

// DeleteTree removes the key with its subkey and values. The parent and a sibling remain, and a
// second delete reports false.
TEST_F(RegistryKeys, DeleteTreeTakesSubkeysAndValuesAlong) {
    ASSERT_TRUE(os::CreateKey(Root::LocalMachine, Scratch(u"Box\\SYNC\\PROC")).valid());
    ASSERT_TRUE(os::SetValue(os::OpenKey(Root::LocalMachine, Scratch(u"Box\\SYNC")), u"x",
                             os::kRegSz, StringValueBytes(u"y")));
    ASSERT_TRUE(os::CreateKey(Root::LocalMachine, Scratch(u"Other")).valid());

    EXPECT_TRUE(os::DeleteTree(Root::LocalMachine, Scratch(u"Box\\SYNC")));
    EXPECT_FALSE(os::OpenKey(Root::LocalMachine, Scratch(u"Box\\SYNC")).valid());
    EXPECT_TRUE(os::OpenKey(Root::LocalMachine, Scratch(u"Box")).valid());
    EXPECT_TRUE(os::OpenKey(Root::LocalMachine, Scratch(u"Other")).valid());
    EXPECT_FALSE(os::DeleteTree(Root::LocalMachine, Scratch(u"Box\\SYNC")));
}

// ---- Hives -------------------------------------------------------------------------------------

class RegistryHives : public ScratchTest {
  protected:
    // AdjustPrivileges must succeed so that saving and loading hives are allowed. The template
    // then gets its four keys and one marker value.
    void SetUp() override {
        ScratchTest::SetUp();
        // Saving needs the backup privilege, loading and unloading the restore privilege.
        ASSERT_EQ(AdjustPrivileges(), 1);
        // The template a box hive is made from: four empty keys and, here, one value.
        for (const char16_t* sub : {u"ROOT", u"USER", u"MACHINE", u"CONFIG"}) {
            ASSERT_TRUE(os::CreateKey(Root::LocalMachine, Scratch(u"Registry\\") + sub).valid());
        }
        ASSERT_TRUE(os::SetValue(os::OpenKey(Root::LocalMachine, Scratch(u"Registry\\USER")),
                                 u"Marker", os::kRegSz, StringValueBytes(u"template")));
    }

    // Saves the scratch Registry key, with its four subkeys and the marker, to the given file.
    [[nodiscard]] bool SaveTemplate(const WString& file) {
        const auto key = os::OpenKey(Root::LocalMachine, Scratch(u"Registry"));
        return os::SaveKey(key, file);
    }

    // The name the hive is mounted under, below Users.
    const WString mount_ = kScratchMount;
};

TEST_F(RegistryHives, SavedKeyMountsUnderUsersWithItsContent) {
    const WString hive = InDir("RegHive.hiv");
    ASSERT_TRUE(SaveTemplate(hive));
    ASSERT_TRUE(Exists(hive));
    ASSERT_TRUE(os::LoadHive(mount_, hive));
    {
        // Handles opened in this block close at its end, before UnloadHive, which fails while the
        // mounted root is open.
        const auto root = os::OpenKeyDefault(Root::Users, mount_);
        ASSERT_TRUE(root.valid());
        EXPECT_EQ(AllSubkeys(root, 256),
                  (std::vector<WString>{u"CONFIG", u"MACHINE", u"ROOT", u"USER"}));
        const auto marker =
            os::QueryValue(os::OpenKey(Root::Users, mount_ + u"\\USER"), u"Marker", 520);
        EXPECT_EQ(marker.bytes, StringValueBytes(u"template"));
    }
    // A second mount of the same name fails and changes nothing.
    EXPECT_FALSE(os::LoadHive(mount_, hive));
    // After the unload the mount name is gone, so opening it and a second unload both fail.
    EXPECT_TRUE(os::UnloadHive(mount_));
    EXPECT_FALSE(os::OpenKey(Root::Users, mount_).valid());
    EXPECT_FALSE(os::UnloadHive(mount_));
}

TEST_F(RegistryHives, LoadOfAMissingFileFails) {
    EXPECT_FALSE(os::LoadHive(mount_, InDir("Missing.hiv")));
    EXPECT_FALSE(os::OpenKey(Root::Users, mount_).valid());
}

// An open handle on the mounted root blocks the unload, and a subkey can still be opened. Once
// that handle is reset, the unload succeeds.
TEST_F(RegistryHives, UnloadFailsWhileTheMountedRootIsOpen) {
    const WString hive = InDir("RegHive.hiv");
    ASSERT_TRUE(SaveTemplate(hive));
    ASSERT_TRUE(os::LoadHive(mount_, hive));
    auto root = os::OpenKey(Root::Users, mount_);
    ASSERT_TRUE(root.valid());
    EXPECT_FALSE(os::UnloadHive(mount_));
    EXPECT_TRUE(os::OpenKey(Root::Users, mount_ + u"\\ROOT").valid());
    root.reset();
    EXPECT_TRUE(os::UnloadHive(mount_));
}

// SaveKey refuses an existing file and leaves its content as it was.
TEST_F(RegistryHives, SaveNeverOverwritesAnExistingFile) {
    const WString hive = InDir("UpdateRegHive.hiv");
    ASSERT_TRUE(WriteFileBytes(hive, "older content"));
    EXPECT_FALSE(SaveTemplate(hive));
    EXPECT_EQ(ReadFileBytes(hive), "older content");
}

// A save into a missing directory, or from an invalid key, fails without creating the file.
TEST_F(RegistryHives, FailedSaveLeavesNoFileBehind) {
    const WString hive = InDir("NoSuchDirectory\\UpdateRegHive.hiv");
    EXPECT_FALSE(SaveTemplate(hive));
    EXPECT_FALSE(Exists(hive));
    EXPECT_FALSE(os::SaveKey(os::RegKey(), InDir("Closed.hiv")));
    EXPECT_FALSE(Exists(InDir("Closed.hiv")));
}

// Begin mounts and writes into the hive; Stop saves it beside, unmounts and moves the save
// over the box hive file; the next Begin must find what was written.
TEST_F(RegistryHives, ContentWrittenWhileMountedCarriesOverASaveAndReplace) {
    const WString hive = InDir("RegHive.hiv");
    const WString update = InDir("UpdateRegHive.hiv");
    ASSERT_TRUE(SaveTemplate(hive));
    ASSERT_TRUE(os::LoadHive(mount_, hive));
    ASSERT_TRUE(os::CreateKey(Root::Users, mount_ + u"\\SYNC\\PROC").valid());
    ASSERT_TRUE(os::SetValue(os::CreateKey(Root::Users, mount_ + u"\\USER\\Software"), u"Written",
                             os::kRegDword, Bytes(std::string_view("\x07\0\0\0", 4))));
    // SYNC is deleted before the save, so the reloaded hive must not contain it.
    ASSERT_TRUE(os::DeleteTree(Root::Users, mount_ + u"\\SYNC"));
    {
        // The handle closes at the end of the block so the unload that follows can succeed.
        const auto mounted = os::OpenKey(Root::Users, mount_);
        ASSERT_TRUE(os::SaveKey(mounted, update));
    }
    ASSERT_TRUE(os::UnloadHive(mount_));
    // The saved copy replaces the box hive file, leaving no update file behind.
    ASSERT_TRUE(os::MoveFileReplace(update, hive));
    EXPECT_FALSE(Exists(update));

    ASSERT_TRUE(os::LoadHive(mount_, hive));
    const auto written =
        os::QueryValue(os::OpenKey(Root::Users, mount_ + u"\\USER\\Software"), u"Written", 4);
    EXPECT_EQ(written.status, QueryStatus::Ok);
    EXPECT_EQ(written.bytes, Bytes(std::string_view("\x07\0\0\0", 4)));
    EXPECT_FALSE(os::OpenKey(Root::Users, mount_ + u"\\SYNC").valid());
    EXPECT_TRUE(os::UnloadHive(mount_));
}

// ---- Change notification -----------------------------------------------------------------------

class RegistryNotify : public ScratchTest {
  protected:
    // Watches SYNC, which has a PROC subkey, with a manual-reset event.
    void SetUp() override {
        ScratchTest::SetUp();
        ASSERT_TRUE(os::CreateKey(Root::LocalMachine, Scratch(u"SYNC\\PROC")).valid());
        watched_ = os::OpenKey(Root::LocalMachine, Scratch(u"SYNC"));
        event_ = os::CreateManualEvent();
        ASSERT_TRUE(watched_.valid());
        ASSERT_TRUE(event_.valid());
    }

    // Runs `change` on another thread, as the launcher would from its own process.
    template <class Change>
    static void OnOtherThread(Change change) {
        // The writer is joined before the test waits, so the change is complete when the wait
        // begins.
        std::thread writer(change);
        writer.join();
    }

    os::RegKey watched_;
    os::Event event_;
};

TEST_F(RegistryNotify, FreshEventIsNotSignalled) {
    EXPECT_EQ(os::WaitForEvent(event_, 0), os::WaitResult::TimedOut);
}

// Before each change the event is cleared and a fresh notification is registered, so a signal left
// from the previous case cannot make the next one pass.
TEST_F(RegistryNotify, ChangesDirectlyOnTheKeySignal) {
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas below must capture nothing.
        void (*change)();
    };
    const Case cases[] = {
        {"value written",
         [] {
             auto k = os::OpenKey(Root::LocalMachine, Scratch(u"SYNC"));
             (void)os::SetValue(k, u"StartupInfo", os::kRegDword,
                                Bytes(std::string_view("\x01\0\0\0", 4)));
         }},
        {"value deleted",
         [] {
             os::DeleteValue(os::OpenKey(Root::LocalMachine, Scratch(u"SYNC")), u"StartupInfo");
         }},
        {"subkey created", [] { (void)os::CreateKey(Root::LocalMachine, Scratch(u"SYNC\\New")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(os::ClearEvent(event_));
        ASSERT_TRUE(os::NotifyKeyChange(watched_, event_));
        OnOtherThread(c.change);
        EXPECT_EQ(os::WaitForEvent(event_, 5000), os::WaitResult::Signalled);
    }
}

// A quiet key times out, and a value written on the PROC subkey does not signal the watch on SYNC
// either.
TEST_F(RegistryNotify, QuietKeyAndChangesBelowItTimeOut) {
    ASSERT_TRUE(os::NotifyKeyChange(watched_, event_));
    EXPECT_EQ(os::WaitForEvent(event_, 300), os::WaitResult::TimedOut);
    OnOtherThread([] {
        auto proc = os::OpenKey(Root::LocalMachine, Scratch(u"SYNC\\PROC"));
        (void)os::SetValue(proc, u"Pid", os::kRegDword, Bytes(std::string_view("\x05\0\0\0", 4)));
    });
    EXPECT_EQ(os::WaitForEvent(event_, 500), os::WaitResult::TimedOut);
}

// The manual event stays signalled across waits until ClearEvent resets it.
TEST_F(RegistryNotify, SignalStaysUntilCleared) {
    ASSERT_TRUE(os::NotifyKeyChange(watched_, event_));
    OnOtherThread([] {
        (void)os::SetValue(os::OpenKey(Root::LocalMachine, Scratch(u"SYNC")), u"StartupInfo",
                           os::kRegDword, Bytes(std::string_view("\0\0\0\0", 4)));
    });
    EXPECT_EQ(os::WaitForEvent(event_, 5000), os::WaitResult::Signalled);
    EXPECT_EQ(os::WaitForEvent(event_, 0), os::WaitResult::Signalled);
    ASSERT_TRUE(os::ClearEvent(event_));
    EXPECT_EQ(os::WaitForEvent(event_, 0), os::WaitResult::TimedOut);
}

// Waiting on a default Event fails, and so does registering a notification on an invalid key.
TEST_F(RegistryNotify, WaitOnNoEventFails) {
    EXPECT_EQ(os::WaitForEvent(os::Event(), 0), os::WaitResult::Failed);
    EXPECT_FALSE(os::NotifyKeyChange(os::RegKey(), event_));
}

}  // namespace
}  // namespace vsb::wine_test
