// Clips that scripts make, move between depths and remove: duplicateMovieClip,
// attachMovie, createEmptyMovieClip, removeMovieClip, swapDepths.
#include <algorithm>

#include "player/swf/display/Drawing.h"
#include "player/swf/display/Runtime.h"
#include "player/swf/display/TextBinding.h"
#include "player/swf/text/Fonts.h"
#include "player/swf/text/TextField.h"

namespace lumadex::swf {

using avm1::Value;

// The address doubles as a mark that IsMadeEmpty compares against, so clips must point at this one
// object and not at a copy.
const Timeline& EmptyTimeline() {
  static const Timeline t = [] {
    Timeline tl;
    tl.frames.emplace_back();
    return tl;
  }();
  return t;
}

bool IsMadeEmpty(const Instance& i) {
  return !i.def && i.parent && i.timeline == &EmptyTimeline() && i.loadedBytes < 0;
}

namespace {

// The depths scripts may use.
constexpr int kMinScriptDepth = -16384;
// RemoveAt parks a clip with unload handlers at -32769 - depth. This maximum parks at -2130722813,
// which still fits a 32-bit int; the minimum parks at -16385, just below what scripts can reach.
constexpr int kMaxScriptDepth = 2130690044;

}  // namespace

Instance* Runtime::Duplicate(Instance& source, const std::string& name, int depth, avm1::Object* init) {
  Instance* parent = source.parent;
  if (!parent || source.removed || depth < kMinScriptDepth || depth > kMaxScriptDepth) return nullptr;
  if (parent->children.count(depth)) RemoveAt(*parent, depth);
  Instance* inst = NewInstance(source.def, parent, depth);
  if (!inst) return nullptr;
  // NewInstance takes a timeline only from a sprite definition, so a source without a definition
  // has to hand its pointer on, before InitInstance looks for frames.
  if (!source.def) inst->timeline = source.timeline;
  inst->movie = source.movie;
  inst->place = source.place;
  inst->place.name = name;
  inst->place.placedFrame = -1;
  inst->scriptOwned = true;
  inst->transformedByScript = source.transformedByScript;
  // A copy draws what the source drew, and goes on drawing on its own.
  if (source.drawing) inst->drawing = std::make_shared<Drawing>(*source.drawing);
  inst->SetProto(source.Proto());
  // The map entry comes first because InitInstance runs frame tags and constructors, which may
  // look the clip up or remove it; the clip returned can already be removed.
  parent->children[depth] = inst;
  InitInstance(*inst, true, init, true);
  return inst;
}

Instance* Runtime::AttachMovie(Instance& parent, const std::string& linkage, const std::string& name, int depth,
                               avm1::Object* init) {
  if (parent.removed || depth < kMinScriptDepth || depth > kMaxScriptDepth) return nullptr;
  const Movie* m = parent.movie ? parent.movie : movie_.get();
  const Character* def = m->Find(m->ExportedId(linkage));
  // Refusing ahead of RemoveAt keeps the depth's present occupant when the linkage name finds no
  // sprite.
  if (!def || def->kind != CharKind::kSprite) return nullptr;
  if (parent.children.count(depth)) RemoveAt(parent, depth);
  Instance* inst = NewInstance(def, &parent, depth);
  if (!inst) return nullptr;
  inst->place.charId = def->id;
  inst->place.name = name;
  inst->scriptOwned = true;
  parent.children[depth] = inst;
  InitInstance(*inst, true, init, true);
  return inst;
}

Instance* Runtime::CreateEmpty(Instance& parent, const std::string& name, int depth) {
  if (parent.removed || depth < kMinScriptDepth || depth > kMaxScriptDepth) return nullptr;
  if (parent.children.count(depth)) RemoveAt(parent, depth);
  Instance* inst = NewInstance(nullptr, &parent, depth);
  if (!inst) return nullptr;
  inst->timeline = &EmptyTimeline();
  inst->place.name = name;
  inst->scriptOwned = true;
  parent.children[depth] = inst;
  // Its one frame is empty: it stays before it (frame 0) until a goto enters it.
  InitInstance(*inst, false, nullptr, true);
  return inst;
}

Instance* Runtime::CreateTextField(Instance& parent, const std::string& name, int depth, double x, double y,
                                   double width, double height) {
  if (parent.removed || depth < kMinScriptDepth || depth > kMaxScriptDepth) return nullptr;
  if (parent.children.count(depth)) RemoveAt(parent, depth);
  Instance* inst = NewInstance(&ScriptTextFieldDef(), &parent, depth);
  if (!inst) return nullptr;
  // The field sits at (x, y); its box starts at its own origin.
  auto twips = [](double v) { return static_cast<int32_t>(std::clamp(v, -2e9, 2e9)); };
  // Replaces the model that NewInstance made through InitTextField, which has also filled in fonts
  // by now. The clamp keeps the cast within int32: a width of 3e9 becomes 2000000000.
  inst->field = std::make_shared<TextField>(fonts, Rect{0, twips(width), 0, twips(height)});
  inst->text.clear();
  inst->place.matrix.tx = twips(x);
  inst->place.matrix.ty = twips(y);
  inst->place.name = name;
  inst->scriptOwned = true;
  parent.children[depth] = inst;
  InitInstance(*inst, true);
  return inst;
}

void Runtime::RemoveByScript(Instance& clip) {
  // Timeline depths are stored below zero (depth 1 as -16383), so a clip the timeline placed stays
  // until SwapDepths moves it to 0 or higher. Clips parked for unloading are negative too.
  if (!clip.parent || clip.removed || clip.depth < 0) return;
  RemoveAt(*clip.parent, clip.depth);
}

// Takes mask coordinates up to the root, then down into the maskee's space. With plain offsets, a
// mask at x 100 and a maskee at x 30 give an offset of 70.
Matrix MaskToMaskee(const Instance& maskee) {
  auto world = [](const Instance& i) {
    Matrix m = i.place.matrix;
    for (const Instance* p = i.parent; p; p = p->parent) m = p->place.matrix * m;
    return m;
  };
  return maskee.masker ? world(maskee).Inverse() * world(*maskee.masker) : Matrix{};
}

void Runtime::SetMask(Instance& clip, Instance* mask) {
  if (clip.masker) clip.masker->maskee = nullptr;
  clip.masker = nullptr;
  clip.place.clipDepth = 0;
  if (!mask || mask->removed || clip.removed) return;
  // A mask serves one clip at a time, and both pointers of a pair must change together, as Detach
  // follows them from either end.
  if (mask->maskee) mask->maskee->masker = nullptr;
  mask->maskee = &clip;
  clip.masker = mask;
}

bool Runtime::SwapDepths(Instance& clip, int depth) {
  Instance* parent = clip.parent;
  // An unloading clip must keep its parked depth, since FinishUnloads finds its map entry by it.
  if (!parent || clip.removed || clip.unloading || depth < kMinScriptDepth || depth > kMaxScriptDepth) return false;
  if (depth == clip.depth) return true;
  auto it = parent->children.find(depth);
  Instance* other = it == parent->children.end() ? nullptr : it->second;
  parent->children.erase(clip.depth);
  if (other) {
    other->depth = clip.depth;
    // Both clips become script-owned, even if the timeline placed them, so a backward goto no
    // longer removes or resets either one.
    other->scriptOwned = true;
    parent->children[clip.depth] = other;
  }
  clip.depth = depth;
  clip.scriptOwned = true;
  parent->children[depth] = &clip;
  return true;
}

}  // namespace lumadex::swf
