// TextSnapshot: a script's view of the static text (DefineText) a movie clip holds: its
// characters, searching them, and a selection kept on the texts themselves. A snapshot
// takes the clip's static texts when it is made, in depth order; an object made without
// exactly one movie clip answers nothing (undefined) to every method.
#include <algorithm>
#include <cmath>
#include <string>

#include "player/swf/avm1/ArrayObject.h"
#include "player/swf/avm1/Text.h"
#include "player/swf/avm1/builtins/Builtins.h"
#include "player/swf/display/Runtime.h"
#include "player/swf/text/FaceNames.h"
#include "player/swf/text/SnapshotText.h"
#include "player/swf/text/StaticText.h"

namespace lumadex::swf::avm1 {

namespace {

// One static text taken into the snapshot. chars and units run in parallel: entry k of both is the
// same character, and SetSelected and GetTextRunInfo rely on that when they use one offset for the
// units and for the flags in text->textSelected.
struct SnapshotField {
  Instance* text = nullptr;
  std::vector<StaticChar> chars;
  std::u16string units;
};

class TextSnapshotObject final : public Object {
 public:
  explicit TextSnapshotObject(Object* proto) : Object(proto) {}

  // Set by Construct once it has accepted its argument. Until then Snapshot() treats the object as
  // no snapshot at all.
  bool valid = false;
  // In the depth order TakeTexts met them. A character's index in the snapshot counts through the
  // fields in this order, so reordering them would renumber each character a script knows by
  // index.
  std::vector<SnapshotField> fields;

  ObjectKind Kind() const override { return ObjectKind::kNative; }
  // The snapshot holds bare pointers to the texts, so each must be marked here. Without that, a
  // collection could free a text that a later call still reads through f.text.
  void Trace(Tracer& t) override {
    Object::Trace(t);
    for (auto& f : fields) t.Mark(f.text);
  }
  size_t Footprint() const override {
    size_t n = sizeof(*this);
    for (const auto& f : fields) n += sizeof(f) + f.chars.size() * sizeof(StaticChar) + f.units.size() * 2;
    return n;
  }

  // Builds the searchable view anew for each call. Pieces are pushed one per field in the same
  // order, so a piece number from Locate is also an index into fields. Each piece points at the
  // text's own selection flags, so the view reads the selection as it now stands.
  SnapshotText Text() const {
    std::vector<SnapshotPiece> pieces;
    pieces.reserve(fields.size());
    for (const auto& f : fields) pieces.push_back({f.units, &f.text->textSelected});
    return SnapshotText(std::move(pieces));
  }
};

// The gate of the snapshot methods. kNative covers other native classes too, so the kind test only
// rules out the rest and dynamic_cast settles the type. Null means the caller must answer
// undefined.
TextSnapshotObject* Snapshot(const Value& self) {
  Object* o = self.AsObject();
  auto* s = o && o->Kind() == ObjectKind::kNative ? dynamic_cast<TextSnapshotObject*>(o) : nullptr;
  return s && s->valid ? s : nullptr;
}

// The static texts of a clip, in depth order, with their characters.
void TakeTexts(Vm& vm, TextSnapshotObject& s, const Instance& clip) {
  for (const auto& [depth, child] : clip.children) {
    // Removed children, other kinds of character and texts without a movie are passed over, so the
    // cast to TextDef below only sees text definitions.
    if (child->removed || child->CharacterKind() != CharKind::kText || !child->movie) continue;
    SnapshotField f;
    f.text = child;
    f.chars = StaticTextChars(*static_cast<const TextDef*>(child->def), *child->movie);
    vm.Charge(f.chars.size());
    // A character with code 0 becomes a space rather than being dropped. Dropping it would shift
    // the units after it against chars and the selection flags.
    for (const StaticChar& c : f.chars) f.units += c.cp ? static_cast<char16_t>(c.cp) : u' ';
    s.fields.push_back(std::move(f));
  }
}

// The object already exists, made by the allocator registered in InstallTextSnapshot; this only
// fills it. Each early return leaves valid false, so with no argument, two arguments or a target
// that is not a clip, the object stays mute.
Value Construct(Vm& vm, Value self, Args args) {
  Object* o = self.AsObject();
  auto* s = o && o->Kind() == ObjectKind::kNative ? dynamic_cast<TextSnapshotObject*>(o) : nullptr;
  Object* target = args.size() == 1 ? args[0].AsObject() : nullptr;
  // Live() comes before the kind test, so the kind and the cast below apply to the object it
  // yields, not to the reference the script passed.
  if (target) target = target->Live();
  if (!s || !target || target->Kind() != ObjectKind::kDisplay) return Value();
  auto* clip = static_cast<Instance*>(target);
  if (!clip->IsClip()) return Value();
  s->valid = true;
  TakeTexts(vm, *s, *clip);
  return Value();
}

Value Out(Vm& vm, const std::u16string& s) { return vm.Str(FromUtf16(s)); }

Value GetCount(Vm&, Value self, Args args) {
  TextSnapshotObject* s = Snapshot(self);
  if (!s || !args.empty()) return Value();
  return Value::Number(s->Text().Count());
}

Value GetText(Vm& vm, Value self, Args args) {
  TextSnapshotObject* s = Snapshot(self);
  // A wrong number of arguments gives undefined rather than an error, as in the other methods
  // here. The third may be left out and then counts as false.
  if (!s || args.size() < 2 || args.size() > 3) return Value();
  const int32_t start = IntArg(vm, args[0]);
  const int32_t end = IntArg(vm, args[1]);
  const bool lineEndings = args.size() > 2 && vm.ToBool(args[2]);
  // Converting the arguments can run script code that throws, so the result is dropped before any
  // text is built.
  if (vm.Throwing()) return Value();
  return Out(vm, s->Text().Range(start, end, lineEndings));
}

Value FindText(Vm& vm, Value self, Args args) {
  TextSnapshotObject* s = Snapshot(self);
  if (!s || args.size() != 3) return Value();
  const int32_t start = IntArg(vm, args[0]);
  const std::string needle = vm.ToString(args[1]);
  const bool caseSensitive = vm.ToBool(args[2]);
  if (vm.Throwing()) return Value();
  SnapshotText text = s->Text();
  // A search may walk the whole text, so its cost is charged by the character count before it
  // starts.
  vm.Charge(static_cast<size_t>(text.Count()));
  return Value::Number(text.Find(start, ToUtf16(needle), caseSensitive));
}

// start and end as the selection methods take them: start at least 0, end past it.
bool SelectionRange(Vm& vm, Args args, int32_t& start, int32_t& end) {
  // Negative starts become 0 and an end before start is raised to it, so callers never see a
  // reversed range: (5, 2) gives 5 and 5, and (-3, 4) gives 0 and 4.
  start = std::max(IntArg(vm, args[0]), 0);
  end = std::max(IntArg(vm, args[1]), start);
  return !vm.Throwing();
}

Value SetSelected(Vm& vm, Value self, Args args) {
  TextSnapshotObject* s = Snapshot(self);
  if (!s || args.size() < 2 || args.size() > 3) return Value();
  int32_t start = 0, end = 0;
  if (!SelectionRange(vm, args, start, end)) return Value();
  // With two arguments the range is selected; a third that converts to false deselects it.
  const bool select = args.size() < 3 || vm.ToBool(args[2]);
  SnapshotText text = s->Text();
  // Cutting end to the count bounds both the charge and the loop. When start lies past the text,
  // say 50 with 10 characters, end becomes 10, the charge is 0 and the loop does not run.
  end = std::min(end, text.Count());
  vm.Charge(static_cast<size_t>(std::max(end - start, 0)));
  size_t piece = 0, offset = 0;
  for (int32_t i = start; i < end; ++i) {
    if (!text.Locate(i, piece, offset)) break;
    std::vector<bool>& flags = s->fields[piece].text->textSelected;
    // Flags are allocated when a text is first touched, and new entries start as false. Readers
    // must therefore accept a vector shorter than the text. The flags live on the text instance,
    // so another snapshot of the same clip shares the selection.
    if (flags.size() < s->fields[piece].units.size()) flags.resize(s->fields[piece].units.size());
    flags[offset] = select;
  }
  return Value();
}

Value GetSelected(Vm& vm, Value self, Args args) {
  TextSnapshotObject* s = Snapshot(self);
  if (!s || args.size() != 2) return Value();
  int32_t start = 0, end = 0;
  if (!SelectionRange(vm, args, start, end)) return Value();
  SnapshotText text = s->Text();
  vm.Charge(static_cast<size_t>(std::max(std::min(end, text.Count()) - start, 0)));
  // An empty range is widened to the one character at start: (5, 5) asks about character 5 alone.
  return Value::Bool(text.AnySelected(start, std::max(end, start + 1)));
}

Value GetSelectedText(Vm& vm, Value self, Args args) {
  TextSnapshotObject* s = Snapshot(self);
  if (!s || args.size() > 1) return Value();
  const bool lineEndings = !args.empty() && vm.ToBool(args[0]);
  return Out(vm, s->Text().Selected(lineEndings));
}

Value SetSelectColor(Vm& vm, Value self, Args args) {
  TextSnapshotObject* s = Snapshot(self);
  if (!s || args.size() != 1) return Value();
  // Only the low 24 bits are kept, so 0xFF336699 is stored as 0x336699.
  const auto color = static_cast<uint32_t>(IntArg(vm, args[0])) & 0xFFFFFF;
  // The colour is written to each text in the snapshot, whichever characters are selected, and
  // stays on the texts like the flags do.
  for (auto& f : s->fields) f.text->textSelectColor = color;
  return Value();
}

// A character's box in the clip's space (twips).
Rect BoxInClip(const SnapshotField& f, const StaticChar& c) {
  // Only the placement matrix is applied, since c.box is already in the text instance's own space.
  // Applying the definition's matrix here as well would count it twice.
  const Matrix& m = f.text->place.matrix;
  double xs[2] = {static_cast<double>(c.box.xmin), static_cast<double>(c.box.xmax)};
  double ys[2] = {static_cast<double>(c.box.ymin), static_cast<double>(c.box.ymax)};
  // All four corners are transformed and their extremes taken, because under rotation or a
  // negative scale any corner may become the leftmost or topmost. The result is the upright box
  // around the turned one.
  double minx = 1e300, miny = 1e300, maxx = -1e300, maxy = -1e300;
  for (double px : xs)
    for (double py : ys) {
      double x = px, y = py;
      m.Apply(x, y);
      minx = std::min(minx, x), maxx = std::max(maxx, x);
      miny = std::min(miny, y), maxy = std::max(maxy, y);
    }
  // The clamp keeps the rounded value within int32_t, whose limit is about 2.1e9.
  auto I = [](double v) { return static_cast<int32_t>(std::lround(std::clamp(v, -1e9, 1e9))); };
  return {I(minx), I(maxx), I(miny), I(maxy)};
}

// The character nearest to (x, y) in the clip's pixels, when no further than closeDist
// pixels from its box (0: the point must fall in it); -1 when none is.
Value HitTestTextNearPos(Vm& vm, Value self, Args args) {
  TextSnapshotObject* s = Snapshot(self);
  if (!s || args.size() < 2 || args.size() > 3) return Value();
  // Scripts work in pixels and the boxes are in twips, 20 to the pixel, so the point and the
  // distance are scaled once here.
  const double x = vm.ToNumber(args[0]) * 20, y = vm.ToNumber(args[1]) * 20;
  const double reach = args.size() > 2 ? vm.ToNumber(args[2]) * 20 : 0;
  if (vm.Throwing()) return Value();
  if (!std::isfinite(x) || !std::isfinite(y)) return Value::Number(-1);
  // best starts as the largest distance allowed and shrinks with each better match. A NaN distance
  // counts as 0; a negative one can match nothing, since no distance is below 0.
  double best = std::isnan(reach) ? 0 : reach;
  int32_t found = -1, index = 0;
  for (const auto& f : s->fields) {
    vm.Charge(f.chars.size());
    for (const StaticChar& c : f.chars) {
      const Rect b = BoxInClip(f, c);
      // Distance to the box along each axis, 0 when the point is within its span. With dx 30 and
      // dy 40 the distance is 50 twips, or 2.5 pixels.
      const double dx = x < b.xmin ? b.xmin - x : (x > b.xmax ? x - b.xmax : 0);
      const double dy = y < b.ymin ? b.ymin - y : (y > b.ymax ? y - b.ymax : 0);
      const double d = std::hypot(dx, dy);
      // The first match may lie exactly at the limit, but a later one must be strictly nearer, so
      // the lower index wins a tie. With a reach of 40, boxes at 40, 40 and 30 make the third the
      // answer.
      if (d <= best && (found < 0 || d < best)) best = d, found = index;
      // Counts through all fields without restarting, so the result is an index into the whole
      // snapshot, as the other methods take it.
      ++index;
    }
  }
  return Value::Number(found);
}

// One object per character from start up to end: its place in the snapshot, whether it is
// selected, its font, colour and size, where it stands (the matrix that places its glyph
// in the clip, in pixels) and the four corners of its box.
Value GetTextRunInfo(Vm& vm, Value self, Args args) {
  TextSnapshotObject* s = Snapshot(self);
  if (!s || args.size() != 2) return Value();
  const int32_t start = std::max(IntArg(vm, args[0]), 0);
  // At least one character is asked for, even when end is not past start.
  const int32_t end = std::max(IntArg(vm, args[1]), start + 1);
  if (vm.Throwing()) return Value();
  ArrayObject* out = vm.NewArray();
  int32_t index = 0;
  for (const auto& f : s->fields) {
    // Used for a to d only: the definition's matrix applies first, then the placement. The
    // position is worked out separately for each character below.
    const Matrix textToClip = f.text->place.matrix * static_cast<const TextDef*>(f.text->def)->matrix;
    for (size_t k = 0; k < f.chars.size(); ++k, ++index) {
      // Skipped characters still advance index, as the increment sits in the loop header.
      if (index < start) continue;
      if (index >= end) return Value::Obj(out);
      vm.Charge(1);
      const StaticChar& c = f.chars[k];
      Object* o = vm.NewObject();
      o->Put("indexInRun", Value::Number(index));
      // The bounds check is needed because textSelected stays empty or short until SetSelected
      // grows it.
      o->Put("selected", Value::Bool(k < f.text->textSelected.size() && f.text->textSelected[k]));
      const Character* fc = f.text->movie->Find(c.fontId);
      // The id may name nothing, or a character that is not a font; the font property is then
      // undefined and the rest is still filled in.
      const auto* font = fc && fc->kind == CharKind::kFont ? static_cast<const FontDef*>(fc) : nullptr;
      o->Put("font", font ? vm.Str(FontNameToUtf8(font->name, f.text->movie->version)) : Value());
      o->Put("color", Value::Number((static_cast<uint32_t>(c.color.r) << 16) | (c.color.g << 8) | c.color.b));
      o->Put("height", Value::Number(c.height / 20.0));
      // The character's origin already includes the definition's matrix, so it passes through the
      // placement matrix alone, unlike a to d.
      double ox = c.x, oy = c.y;
      f.text->place.matrix.Apply(ox, oy);
      o->Put("matrix_a", Value::Number(textToClip.a));
      o->Put("matrix_b", Value::Number(textToClip.b));
      o->Put("matrix_c", Value::Number(textToClip.c));
      o->Put("matrix_d", Value::Number(textToClip.d));
      o->Put("matrix_tx", Value::Number(ox / 20));
      o->Put("matrix_ty", Value::Number(oy / 20));
      const Rect b = BoxInClip(f, c);
      // Corners run from bottom left to bottom right, top right and top left, with y growing
      // downwards. They come from the upright box, so for rotated text they do not follow the
      // glyph's slant.
      const double cx[4] = {double(b.xmin), double(b.xmax), double(b.xmax), double(b.xmin)};
      const double cy[4] = {double(b.ymax), double(b.ymax), double(b.ymin), double(b.ymin)};
      for (int i = 0; i < 4; ++i) {
        o->Put("corner" + std::to_string(i) + "x", Value::Number(cx[i] / 20));
        o->Put("corner" + std::to_string(i) + "y", Value::Number(cy[i] / 20));
      }
      out->Push(Value::Obj(o));
    }
  }
  return Value::Obj(out);
}

}  // namespace

void InstallTextSnapshot(Vm& vm) {
  Realm& r = vm.realm();
  Object* proto = NewProto(vm, "TextSnapshot");
  // Makes objects built on this prototype real TextSnapshotObjects. Without it the dynamic_cast in
  // Construct would fail and no snapshot would ever become valid.
  r.allocators.emplace_back(proto, [](Vm& v, Object* p) -> Object* { return v.heap().New<TextSnapshotObject>(p); });
  vm.DefineClass(vm.global(), "TextSnapshot", Construct, Construct, proto);
  // Flash's own order; the methods enumerate, and exist for SWF 6 and later.
  struct {
    const char* name;
    NativeFn fn;
  } methods[] = {{"getCount", GetCount},
                 {"setSelected", SetSelected},
                 {"getSelected", GetSelected},
                 {"getText", GetText},
                 {"getSelectedText", GetSelectedText},
                 {"hitTestTextNearPos", HitTestTextNearPos},
                 {"findText", FindText},
                 {"setSelectColor", SetSelectColor},
                 {"getTextRunInfo", GetTextRunInfo}};
  for (const auto& m : methods) proto->Define(m.name, Value::Obj(vm.NewNative(m.fn)), kVersion6);
}

// MovieClip.getTextSnapshot(): whatever _global.TextSnapshot now is, made with the clip.
Value MovieClipTextSnapshot(Vm& vm, Value self, Args) {
  Value ctor = vm.GetProperty(vm.global(), "TextSnapshot");
  // Passes the clip as the single argument, which is just what Construct requires.
  return vm.Construct(ctor, Args(&self, 1));
}

}  // namespace lumadex::swf::avm1
