// The preview road: a parent window made here stands for the preview window of the
// system's dialog; the saver runs in its own process with "/p <handle>".
#include <gtest/gtest.h>

#include "tests/win/common/WinTest.h"

using namespace wintest;

namespace {
LRESULT CALLBACK PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }
}  // namespace

TEST(Preview, PlantsTheFormInTheParentAndEndsWithIt) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = PlainProc;
  wc.lpszClassName = L"PreviewHost";
  RegisterClassW(&wc);
  HWND parent = CreateWindowExW(0, wc.lpszClassName, L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 60, 320, 240,
                                nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(parent, nullptr);
  Process p(SaverPath(), L"/p " + std::to_wstring(reinterpret_cast<UINT_PTR>(parent)));
  ASSERT_TRUE(p.Started());
  HWND child = WaitForWindow([&] { return FindChild(parent, L"LumadexControl", L""); }, 10000);
  ASSERT_NE(child, nullptr);
  // Let the saver finish its start-up, then look.
  Pump(500);
  child = GetWindow(parent, GW_CHILD);
  ASSERT_NE(child, nullptr);
  LONG_PTR style = GetWindowLongPtrW(child, GWL_STYLE);
  EXPECT_TRUE(style & WS_CHILD);
  EXPECT_TRUE(style & WS_DISABLED);
  EXPECT_TRUE(style & WS_VISIBLE);
  RECT pr, cr;
  GetWindowRect(parent, &pr);
  GetWindowRect(child, &cr);
  POINT origin{cr.left, cr.top};
  ScreenToClient(parent, &origin);
  EXPECT_EQ(origin.x, 0);
  EXPECT_EQ(origin.y, 0);
  EXPECT_EQ(cr.right - cr.left, pr.right - pr.left);
  EXPECT_EQ(cr.bottom - cr.top, pr.bottom - pr.top);
  for (HWND top : WindowsOf(p.Id(), false))
    if (ClassName(top) == L"LumadexApplication") {
      EXPECT_FALSE(IsWindowVisible(top));
      // Written as tool window plus topmost; the system keeps the topmost bit to itself.
      EXPECT_TRUE(GetWindowLongPtrW(top, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
    }

  DestroyWindow(parent);
  EXPECT_TRUE(p.WaitExit(3000)) << "the preview must end when its parent goes";
}

TEST(Preview, WithoutAHandleTheFormStaysTopLevel) {
  Process p(SaverPath(), L"/p");
  ASSERT_TRUE(p.Started());
  HWND form = WaitForSaverForm(p.Id());
  ASSERT_NE(form, nullptr);
  EXPECT_FALSE(GetWindowLongPtrW(form, GWL_STYLE) & WS_CHILD);
  PostMessageW(form, WM_CLOSE, 0, 0);
  EXPECT_TRUE(p.WaitExit(10000));
}
