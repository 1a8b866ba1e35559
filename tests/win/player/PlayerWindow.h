#pragma once
// The movie player window inside a running saver's form, found by asking each child for
// a pixel of the last frame it showed: only the player answers.
#include <windows.h>

#include "player/ShockwaveFlash.h"

namespace wintest {

inline HWND FindPlayerWindow(HWND form) {
  HWND found = nullptr;
  EnumChildWindows(
      form,
      [](HWND h, LPARAM lp) -> BOOL {
        DWORD_PTR r = 0;
        if (SendMessageTimeoutW(h, lumadex::player::WM_FLASH_PIXEL, 0, 0, SMTO_ABORTIFHUNG, 500, &r) &&
            static_cast<LONG_PTR>(r) != 0 && IsWindowVisible(h)) {
          *reinterpret_cast<HWND*>(lp) = h;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

}  // namespace wintest
