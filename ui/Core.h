#pragma once
// Components with an owner, a name and the owner's component list; events bound to an
// object; string lists; fonts and colours. No window here.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace lumadex::ui {

class TObject {
 public:
  virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

// Colours are COLORREF values, 0x00BBGGRR, used as stored.
using TColor = std::uint32_t;
constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clGreen = 0x008000;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clMoneyGreen = 0xC0DCC0;
constexpr TColor clCream = 0xF0FBFF;
// System colour codes: the top byte marks them; they are resolved only where a control
// draws standard chrome (never by the gradient or credits panels).
constexpr TColor clBtnFace = 0x8000000F;
constexpr TColor clWindow = 0x80000005;
constexpr TColor clWindowText = 0x80000008;
// Resolves a system colour code to its current RGB value; other values pass through.
TColor ColorToRGB(TColor c);

class TComponent : public TObject {
 public:
  explicit TComponent(TComponent* AOwner);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  std::string Name;
  TComponent* Owner() const { return FOwner; }
  const std::vector<TComponent*>& Components() const { return FComponents; }
  int ComponentCount() const { return static_cast<int>(FComponents.size()); }

  // Called once for every component after the owner has created all of them and set
  // their properties, before the owner's creation handler runs.
  virtual void Loaded() {}
  bool Designing() const { return false; }

 protected:
  // Frees the owned components, newest first. Forms call it before their window goes.
  void DestroyComponents();

 private:
  TComponent* FOwner;
  std::vector<TComponent*> FComponents;
};

// An ordered list of byte strings with a change notification.
class TStringList : public TObject {
 public:
  TNotifyEvent OnChange;
  int Count() const { return static_cast<int>(FItems.size()); }
  const std::string& operator[](int i) const { return FItems[static_cast<size_t>(i)]; }
  const std::vector<std::string>& Items() const { return FItems; }
  void Add(std::string s);
  void Clear();
  void Assign(const std::vector<std::string>& items);
  void Assign(const TStringList& other) { Assign(other.FItems); }
  void BeginUpdate() { ++FUpdate; }
  void EndUpdate();

 private:
  void Changed();
  std::vector<std::string> FItems;
  int FUpdate = 0;
  bool FPending = false;
};

enum TFontStyle : std::uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

// A font description (face in GBK, character height in pixels, colour, style bits,
// character set) that makes its GDI font on demand.
class TFont : public TObject {
 public:
  TFont();
  ~TFont() override;
  TNotifyEvent OnChange;

  const std::string& Name() const { return FName; }
  void SetName(const std::string& v);
  int Height() const { return FHeight; }  // negative: character height in pixels
  void SetHeight(int v);
  TColor Color() const { return FColor; }
  void SetColor(TColor v);
  std::uint8_t Style() const { return FStyle; }
  void SetStyle(std::uint8_t v);
  std::uint8_t Charset() const { return FCharset; }
  void SetCharset(std::uint8_t v);
  void Assign(const TFont& f);

  // The GDI font handle (HFONT) for the current description; owned by the font.
  void* Handle() const;

 private:
  void Changed();
  std::string FName = "MS Sans Serif";
  int FHeight = -11;
  TColor FColor = clWindowText;
  std::uint8_t FStyle = 0;
  std::uint8_t FCharset = 1;  // DEFAULT_CHARSET
  mutable void* FHandle = nullptr;
};

}  // namespace lumadex::ui
