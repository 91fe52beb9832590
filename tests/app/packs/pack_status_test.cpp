// The packs page's probe: the switches of "packs.json", the installed packs' records and
// programs, the FFmpeg choice and the packs folder's size, on a packs folder of the test's own.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "app/packs/pack_status.h"
#include "common/text_file.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temp_dir.h"

namespace {

using quorl::app::PackSettings;

// The first four checks and the text read below show which slot each switch fills: `enabled[0]` is
// ffmpeg, 1 images, 2 raw and 3 archive. An empty object leaves each of the four on.
TEST(PackStatusTest, SwitchesReadTheStartOfTheirValues) {
    const PackSettings defaults = quorl::app::ParsePackSettings(L"{}");
    EXPECT_TRUE(defaults.enabled[0] && defaults.enabled[1] && defaults.enabled[2] && defaults.enabled[3]);
    EXPECT_FALSE(defaults.ffmpeg_use_custom);
    EXPECT_TRUE(defaults.auto_update);
    EXPECT_TRUE(defaults.remove_on_uninstall);

    // The values mix real booleans with a number and a string. `images_enabled` is 0 and
    // `raw_enabled` is "no", and both switches stay on, because neither text begins with false. A
    // `download_source` of 2 is kept as it stands.
    const PackSettings read = quorl::app::ParsePackSettings(
        L"{\"ffmpeg_enabled\": false, \"images_enabled\": 0, \"raw_enabled\": \"no\", \"archive_enabled\": false,"
        L" \"ffmpeg_use_custom\": true, \"ffmpeg_custom_path\": \"D:\\\\Tools\\\\ffmpeg.exe\", \"auto_update\": false,"
        L" \"download_source\": 2, \"remove_on_uninstall\": false}");
    EXPECT_FALSE(read.enabled[0]);
    EXPECT_TRUE(read.enabled[1]) << "only a value beginning with false turns a switch off";
    EXPECT_TRUE(read.enabled[2]);
    EXPECT_FALSE(read.enabled[3]);
    EXPECT_TRUE(read.ffmpeg_use_custom);
    EXPECT_EQ(read.ffmpeg_custom_path, L"D:\\Tools\\ffmpeg.exe");
    EXPECT_FALSE(read.auto_update);
    EXPECT_EQ(read.download_source, 2);
    EXPECT_FALSE(read.remove_on_uninstall);
    // The bare word `falsey` begins with false but makes the whole text invalid JSON. The valid
    // `ffmpeg_enabled` before it is dropped too, so slot 0 goes back to on.
    const PackSettings malformed = quorl::app::ParsePackSettings(L"{\"ffmpeg_enabled\": false, \"raw_enabled\": falsey}");
    EXPECT_TRUE(malformed.enabled[0]) << "a text that is no object reads as the defaults";
    // Numbers out of range, here 7 and -1, read as 0 and are not clamped to the nearest allowed
    // value.
    EXPECT_EQ(quorl::app::ParsePackSettings(L"{\"download_source\": 7}").download_source, 0);
    EXPECT_EQ(quorl::app::ParsePackSettings(L"{\"download_source\": -1}").download_source, 0);
    // This switch is off by default and a 1 does not turn it on, just as a 0 does not turn the
    // image pack off above.
    EXPECT_FALSE(quorl::app::ParsePackSettings(L"{\"ffmpeg_use_custom\": 1}").ffmpeg_use_custom);
}

bool Write(const std::wstring& path, const std::wstring& text) { return quorl::WriteFileAtomically(path, text); }

TEST(PackStatusTest, TheProbeFindsInstalledPacksAndKeepsMessages) {
    quorl::test::TempDir local;
    // The variable has to be set before `PacksDirectory` is asked, since the folder is derived
    // from it. Being declared after `local`, this object is destroyed first, while the folder
    // still exists.
    const quorl::test::ScopedEnvironment variable(L"LOCALAPPDATA", local.Path().c_str());
    const std::wstring packs = local.Path() + L"\\Quorl\\packs";
    ASSERT_EQ(quorl::app::PacksDirectory(), packs);
    // `CreateDirectoryW` makes one level at a time, so each parent has to be created before its
    // child.
    ASSERT_TRUE(CreateDirectoryW((local.Path() + L"\\Quorl").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(packs.c_str(), nullptr));
    // The image pack is installed; the archive pack's record names a folder outside its own.
    ASSERT_TRUE(CreateDirectoryW((packs + L"\\images").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((packs + L"\\images\\1.0.2").c_str(), nullptr));
    ASSERT_TRUE(Write(packs + L"\\images\\installed.json", L"{\"version\":\"1.0.2\",\"dir\":\"1.0.2\"}\n"));
    ASSERT_TRUE(Write(packs + L"\\images\\1.0.2\\quorl-imgpack.exe", L"0123456789"));
    ASSERT_TRUE(CreateDirectoryW((packs + L"\\archive").c_str(), nullptr));
    ASSERT_TRUE(Write(packs + L"\\archive\\installed.json", L"{\"version\":\"9\",\"dir\":\"..\"}"));
    // Two settings are checked through this file: the raw pack is switched off, which shows up in
    // slot 2, and a custom FFmpeg is chosen at a path where no file exists.
    ASSERT_TRUE(Write(packs + L"\\packs.json", L"{\"raw_enabled\": false, \"ffmpeg_use_custom\": true,"
                                               L" \"ffmpeg_custom_path\": \"C:\\\\missing\\\\ffmpeg.exe\"}"));

    // The probe takes the former state as its input. The message is put on slot 3, whose pack the
    // probe will not find, so it can only come out again by being carried over.
    quorl::app::PackPageState previous;
    previous.packs[3].message = L"Download cancelled.";
    const quorl::app::PackPageState state = quorl::app::ProbePackPageState(previous);
    EXPECT_EQ(state.packs_folder, packs);
    EXPECT_FALSE(state.packs[0].found);
    EXPECT_TRUE(state.packs[1].found);
    EXPECT_EQ(state.packs[1].version, L"1.0.2");
    EXPECT_EQ(state.packs[1].program_path, packs + L"\\images\\1.0.2\\quorl-imgpack.exe");
    EXPECT_FALSE(state.packs[3].found) << "a record that leads out of the pack folder names nothing";
    EXPECT_EQ(state.packs[3].message, L"Download cancelled.") << "messages outlive a probe";
    EXPECT_EQ(state.installed_count, 1);
    EXPECT_FALSE(state.packs[2].enabled);
    EXPECT_TRUE(state.use_custom_ffmpeg);
    EXPECT_EQ(state.media_source, 0) << "the chosen FFmpeg does not exist";
    EXPECT_TRUE(state.system_ffmpeg_path.empty());
    // The 10 is the length of the program's text written above. The sum, 75, is a lower bound, so
    // the check does not depend on the exact number of bytes in the JSON files.
    const uint64_t expected = 10 + 35 + 30;
    EXPECT_GE(state.packs_size, expected);
}

TEST(PackStatusTest, OnlyAFileNamedFfmpegCounts) {
    quorl::test::TempDir folder;
    // The file holds a single character and is accepted below, so the name counts and the content
    // does not. The mixed case shows that the name is compared without regard to case.
    ASSERT_TRUE(Write(folder.Path() + L"\\FFmpeg.EXE", L"x"));
    ASSERT_TRUE(Write(folder.Path() + L"\\ffprobe.exe", L"x"));
    ASSERT_TRUE(CreateDirectoryW((folder.Path() + L"\\sub").c_str(), nullptr));
    // This folder has exactly the right name, so only a check of what the path leads to can refuse
    // it.
    ASSERT_TRUE(CreateDirectoryW((folder.Path() + L"\\sub\\ffmpeg.exe").c_str(), nullptr));
    EXPECT_FALSE(quorl::app::IsFfmpegExe(folder.Path() + L"\\sub\\ffmpeg.exe")) << "a folder of that name";
    EXPECT_TRUE(quorl::app::IsFfmpegExe(folder.Path() + L"\\FFmpeg.EXE"));
    EXPECT_FALSE(quorl::app::IsFfmpegExe(folder.Path() + L"\\ffprobe.exe"));
    EXPECT_FALSE(quorl::app::IsFfmpegExe(folder.Path() + L"\\none\\ffmpeg.exe"));
    EXPECT_FALSE(quorl::app::IsFfmpegExe(std::wstring()));
}

}  // namespace
