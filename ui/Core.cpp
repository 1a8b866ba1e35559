/*
 * Implements component ownership, change-notifying string lists and fonts that build their GDI
 * handle on demand. A component joins its owner's list on construction and leaves it on
 * destruction, so deleting an owner deletes the whole tree below it. String list and font changes
 * go through a Changed method that raises OnChange.
 */
#include "ui/Core.h"

#include <algorithm>

#include "ui/Win.h"

namespace lumadex::ui {

TColor ColorToRGB(TColor c) {
  // The low byte is the GetSysColor index: clBtnFace, 0x8000000F, asks for index 15.
  if (c & 0x80000000u) return GetSysColor(static_cast<int>(c & 0xFF));
  return c;
}

TComponent::TComponent(TComponent* AOwner) : FOwner(AOwner) {
  if (FOwner) FOwner->FComponents.push_back(this);
}

TComponent::~TComponent() {
  DestroyComponents();
  if (FOwner) {
    auto& v = FOwner->FComponents;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
  }
}

void TComponent::DestroyComponents() {
  while (!FComponents.empty()) {
    TComponent* c = FComponents.back();
    FComponents.pop_back();
    // With the owner cleared, the child's destructor does not search this list, from which it is
    // already gone.
    c->FOwner = nullptr;
    delete c;
  }
}

void TStringList::Add(std::string s) {
  FItems.push_back(std::move(s));
  Changed();
}

void TStringList::Clear() {
  FItems.clear();
  Changed();
}

void TStringList::Assign(const std::vector<std::string>& items) {
  FItems = items;
  Changed();
}

void TStringList::EndUpdate() {
  // Nested updates notify once, at the outermost end, and only if something changed; a surplus
  // EndUpdate does nothing.
  if (FUpdate > 0 && --FUpdate == 0 && FPending) {
    FPending = false;
    if (OnChange) OnChange(this);
  }
}

void TStringList::Changed() {
  if (FUpdate > 0) {
    FPending = true;
    return;
  }
  if (OnChange) OnChange(this);
}

TFont::TFont() = default;

TFont::~TFont() {
  if (FHandle) DeleteObject(static_cast<HFONT>(FHandle));
}

void TFont::Changed() {
  // Handles fetched earlier die here, so callers must ask Handle again after a change.
  if (FHandle) {
    DeleteObject(static_cast<HFONT>(FHandle));
    FHandle = nullptr;
  }
  if (OnChange) OnChange(this);
}

void TFont::SetName(const std::string& v) { FName = v; Changed(); }
void TFont::SetHeight(int v) { FHeight = v; Changed(); }
void TFont::SetColor(TColor v) { FColor = v; Changed(); }
void TFont::SetStyle(std::uint8_t v) { FStyle = v; Changed(); }
void TFont::SetCharset(std::uint8_t v) { FCharset = v; Changed(); }

void TFont::Assign(const TFont& f) {
  FName = f.FName;
  FHeight = f.FHeight;
  FColor = f.FColor;
  FStyle = f.FStyle;
  FCharset = f.FCharset;
  Changed();
}

void* TFont::Handle() const {
  if (!FHandle) {
    LOGFONTW lf{};
    lf.lfHeight = FHeight;
    lf.lfWeight = (FStyle & fsBold) ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = (FStyle & fsItalic) ? TRUE : FALSE;
    lf.lfUnderline = (FStyle & fsUnderline) ? TRUE : FALSE;
    lf.lfStrikeOut = (FStyle & fsStrikeOut) ? TRUE : FALSE;
    lf.lfCharSet = FCharset;
    lf.lfQuality = DEFAULT_QUALITY;
    std::wstring face = Wide(FName);
    // The structure was zeroed, so copying at most 31 characters leaves the terminator in place.
    wcsncpy(lf.lfFaceName, face.c_str(), LF_FACESIZE - 1);
    FHandle = CreateFontIndirectW(&lf);
  }
  return FHandle;
}

}  // namespace lumadex::ui
