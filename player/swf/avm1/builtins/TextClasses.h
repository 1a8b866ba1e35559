#pragma once
// What the text classes (TextField, TextFormat, TextField.StyleSheet) share: the objects
// that carry a TextFormat, the text field a script value stands for, and the styles a
// style sheet object holds.
#include <map>
#include <memory>
#include <string>

#include "player/swf/avm1/Vm.h"
#include "player/swf/text/TextFormat.h"

namespace lumadex::swf {
class Instance;
class TextField;
class FontLibrary;
}  // namespace lumadex::swf

namespace lumadex::swf::avm1 {

// A TextFormat object: each attribute set or not (null to scripts), and the CSS display
// of the style it came from.
class TextFormatObject : public Object {
 public:
  using Object::Object;
  ObjectKind Kind() const override { return ObjectKind::kNative; }
  size_t Footprint() const override { return sizeof(TextFormatObject) + 128; }
  TextFormat format;
  std::string display = "block";
};

// The TextFormat object `v` is, or null.
TextFormatObject* AsTextFormat(const Value& v);
// A new TextFormat object holding `tf`.
Value NewTextFormat(Vm& vm, const TextFormat& tf);

// The text field instance `v` stands for (a removed one resolves again by its path), or
// null when it is no text field.
Instance* TextFieldInstance(const Value& v);
// The fonts of the running movie, made on first use.
std::shared_ptr<FontLibrary> TextFonts(Vm& vm);

// A whole-pixel attribute from a script number: rounded (half to even) or cut toward
// zero; NaN, the infinities and values past the 32-bit range give the smallest 32-bit
// integer.
int32_t PixelValue(double d, bool round);

// The styles of a TextField.StyleSheet object by selector, as HTML text applies them;
// null when `sheet` is no style sheet.
std::shared_ptr<const std::map<std::string, TextFormat>> StyleSheetStyles(Vm& vm, Object* sheet);

// TextField.prototype's properties (text, htmlText, autoSize, ...).
void InstallTextFieldProperties(Vm& vm, Object* proto);
void InstallTextFormat(Vm& vm);
void InstallStyleSheet(Vm& vm, Object* textFieldCtor);

}  // namespace lumadex::swf::avm1
