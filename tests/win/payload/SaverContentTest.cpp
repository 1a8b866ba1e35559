// A saver made by the real authoring tool (lumadex.exe of this build), started under
// Wine: the movie file, the caption, the pictures at their places, and the cleanup.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "tests/win/common/WinTest.h"

using namespace wintest;
namespace fs = std::filesystem;

namespace {

// The smallest movie the tool accepts: an uncompressed SWF of one empty frame.
std::string TinyMovie() {
  std::string swf = {'F', 'W', 'S', 6, 0, 0, 0, 0};
  swf += std::string("\x50\x00\x0f\xa0\x00\x0b\xb8\x00", 8);  // stage 0..8000 x 0..6000 twips
  swf += std::string("\x00\x0c\x01\x00", 4);                   // 12 fps, 1 frame
  swf += std::string("\x40\x00\x00\x00", 4);                   // ShowFrame, End
  const auto n = static_cast<std::uint32_t>(swf.size());
  for (int i = 0; i < 4; ++i) swf[4 + i] = static_cast<char>((n >> (8 * i)) & 0xFF);
  return swf;
}

fs::path Dir() { return fs::path(TempDir()) / L"content-test"; }

void WriteBytes(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

struct Child {
  HWND hwnd;
  RECT rect;  // in the parent's client coordinates
};

std::vector<Child> PictureWindows(HWND form) {
  // The pictures are the windows sized to the two test pictures.
  std::vector<Child> out;
  struct Ctx {
    std::vector<Child>* out;
  } ctx{&out};
  EnumChildWindows(
      form,
      [](HWND h, LPARAM lp) -> BOOL {
        RECT r;
        GetWindowRect(h, &r);
        const int w = r.right - r.left, hgt = r.bottom - r.top;
        if ((w == 200 && hgt == 100) || (w == 470 && hgt == 133)) {
          MapWindowPoints(HWND_DESKTOP, GetParent(h), reinterpret_cast<POINT*>(&r), 2);
          reinterpret_cast<Ctx*>(lp)->out->push_back({h, r});
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&ctx));
  return out;
}

class SaverContent : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    fs::create_directories(Dir());
    WriteBytes(Dir() / L"movie.swf", TinyMovie());
    const std::wstring data = EnvPath(L"LUMADEX_TEST_DATA");
    const std::wstring args = L"build --movie \"" + (Dir() / L"movie.swf").wstring() + L"\" --image1 \"" + data +
                              L"\\pictures\\picture1-200x100.jpg\" --image2 \"" + data +
                              L"\\pictures\\picture2-470x133.gif\" --title Sea --hint1 one --hint2 two" +
                              L" --stub \"" + SaverPath() + L"\" --arch win64 -o \"" + (Dir() / L"Sea.scr").wstring() +
                              L"\"";
    Process tool(EnvPath(L"LUMADEX_TOOL"), args);
    ASSERT_TRUE(tool.Started());
    ASSERT_TRUE(tool.WaitExit(30000));
    ASSERT_EQ(tool.ExitCode(), 0u);
  }
  std::wstring Saver() const { return (Dir() / L"Sea.scr").wstring(); }
  fs::path SystemMovie() const { return fs::path(SystemDir()) / L"~Sea.sps"; }
  fs::path TempMovie() const { return fs::path(TempDir()) / L"~Sea.sps"; }
};

}  // namespace

TEST_F(SaverContent, WritesTheMovieShowsTitleAndPicturesAndCleansUp) {
  Process p(Saver(), L"");
  ASSERT_TRUE(p.Started());
  HWND form = WaitForSaverForm(p.Id());
  ASSERT_NE(form, nullptr);
  Pump(300);
  EXPECT_EQ(WindowText(form), Utf8("Sea-制作工具Lumadex"));
  ASSERT_TRUE(fs::exists(SystemMovie()));
  EXPECT_EQ(ReadFileBytes(SystemMovie().wstring()), TinyMovie());

  auto pics = PictureWindows(form);
  ASSERT_EQ(pics.size(), 2u);
  for (const Child& c : pics) {
    RECT page;
    GetClientRect(GetParent(c.hwnd), &page);
    const int w = c.rect.right - c.rect.left, h = c.rect.bottom - c.rect.top;
    if (w == 200) {  // picture 1: top right corner of the settings page
      EXPECT_EQ(c.rect.left, page.right - 200);
      EXPECT_EQ(c.rect.top, 0);
    } else {  // picture 2: bottom left corner
      EXPECT_EQ(c.rect.left, 0);
      EXPECT_EQ(c.rect.top, page.bottom - h);
    }
  }
  PostMessageW(form, WM_CLOSE, 0, 0);
  ASSERT_TRUE(p.WaitExit(10000));
  EXPECT_FALSE(fs::exists(SystemMovie())) << "the movie file goes with the saver";
}

TEST_F(SaverContent, AnUnwritableSystemDirectoryMovesTheMovieToTheTemporaryDirectory) {
  // A directory under the movie file's name makes the system directory's file unwritable.
  fs::create_directory(SystemMovie());
  Process p(Saver(), L"/s");
  ASSERT_TRUE(p.Started());
  HWND form = WaitForSaverForm(p.Id());
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(fs::exists(TempMovie()));
  EXPECT_EQ(ReadFileBytes(TempMovie().wstring()), TinyMovie());
  PostMessageW(form, WM_CLOSE, 0, 0);
  ASSERT_TRUE(p.WaitExit(10000));
  EXPECT_FALSE(fs::exists(TempMovie()));
  fs::remove(SystemMovie());
}

TEST(NoContent, ASaverWithoutPayloadSaysSo) {
  Process p(SaverPath(), L"/s");
  ASSERT_TRUE(p.Started());
  HWND form = WaitForSaverForm(p.Id());
  ASSERT_NE(form, nullptr);
  EXPECT_NE(FindChild(form, L"LumadexControl", Utf8("没有内容")), nullptr);
  // The player is hidden, so the panel's red text shows.
  Pump(800);
  const auto px = ScreenRect({0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)});
  EXPECT_GT(std::count(px.begin(), px.end(), 0xFF0000u), 100) << "no red text on the screen";
  PostMessageW(form, WM_CLOSE, 0, 0);
  EXPECT_TRUE(p.WaitExit(10000));
}
