// Display objects as scripts see them: the display properties (_x, _xscale, _alpha, ...),
// children by instance name, target paths, and bounds.
#include <algorithm>
#include <cmath>
#include <limits>

#include "player/swf/display/Drawing.h"
#include "player/swf/display/Runtime.h"
#include "player/swf/render/Bitmap.h"
#include "player/swf/text/TextField.h"
#include "player/swf/model/Video.h"

namespace lumadex::swf {

using avm1::Value;

namespace {

constexpr const char* kNames[] = {"_x",        "_y",           "_xscale",    "_yscale",       "_currentframe",
                                  "_totalframes", "_alpha",    "_visible",   "_width",        "_height",
                                  "_rotation", "_target",      "_framesloaded", "_name",      "_droptarget",
                                  "_url",      "_highquality", "_focusrect", "_soundbuftime", "_quality",
                                  "_xmouse",   "_ymouse"};
constexpr double kPi = 3.14159265358979323846;

struct Decomposed {
  double xscale, yscale, rotation, skew;
};

Decomposed Decompose(const Matrix& m) {
  Decomposed d;
  d.xscale = std::hypot(m.a, m.b) * 100;
  d.yscale = std::hypot(m.c, m.d) * 100;
  double rx = std::atan2(m.b, m.a);
  double ry = std::atan2(-m.c, m.d);
  d.rotation = rx * 180 / kPi;
  // A mirrored matrix keeps both scales positive: the mirror is in the skew, as Flash
  // reports it (a clip flipped horizontally reads _rotation 180, _yscale 100).
  d.skew = ry - rx;
  return d;
}

void Compose(Matrix& m, double xscale, double yscale, double rotationDeg, double skew) {
  double r = rotationDeg * kPi / 180;
  double xs = xscale / 100, ys = yscale / 100;
  m.a = xs * std::cos(r);
  m.b = xs * std::sin(r);
  m.c = -ys * std::sin(r + skew);
  m.d = ys * std::cos(r + skew);
}

void Extend(Rect& r, bool& any, double x, double y) {
  auto xi = static_cast<int32_t>(std::clamp(x, -1e9, 1e9));
  auto yi = static_cast<int32_t>(std::clamp(y, -1e9, 1e9));
  if (!any) {
    r = {xi, xi, yi, yi};
    any = true;
    return;
  }
  r.xmin = std::min(r.xmin, xi);
  r.xmax = std::max(r.xmax, xi);
  r.ymin = std::min(r.ymin, yi);
  r.ymax = std::max(r.ymax, yi);
}

void ExtendRect(Rect& out, bool& any, const Rect& r, const Matrix& m) {
  for (auto [x, y] : {std::pair{r.xmin, r.ymin}, std::pair{r.xmax, r.ymin}, std::pair{r.xmin, r.ymax},
                      std::pair{r.xmax, r.ymax}}) {
    double px = x, py = y;
    m.Apply(px, py);
    Extend(out, any, px, py);
  }
}

bool ValidNumber(double d) { return std::isfinite(d); }

// The mouse in a clip's own twips, worked out as the screen sees it: the pointer stands on
// a whole screen pixel, and the clip's placement on the screen is whole pixels too (its
// translation rounded to the nearest, ties to even), so a clip at a fractional position
// reads the same _xmouse as one at the rounded position. A clip that cannot be inverted
// (scaled to nothing) reads the screen pixel itself as twips.
void LocalMouse(const Matrix& world, double pixelRatio, double& x, double& y) {
  if (!(pixelRatio > 0) || !std::isfinite(pixelRatio)) pixelRatio = 1;
  double s = pixelRatio / 20;
  double px = std::nearbyint(x * s), py = std::nearbyint(y * s);
  Matrix m = Matrix::Scale(s, s) * world;
  m.tx = std::nearbyint(m.tx);
  m.ty = std::nearbyint(m.ty);
  double det = m.Det();
  if (det == 0 || !std::isfinite(det)) {
    x = px;
    y = py;
    return;
  }
  Matrix inv{m.d / det, -m.b / det, -m.c / det, m.a / det, 0, 0};
  inv.tx = std::nearbyint(-(inv.a * m.tx + inv.c * m.ty));
  inv.ty = std::nearbyint(-(inv.b * m.tx + inv.d * m.ty));
  inv.Apply(px, py);
  x = std::nearbyint(px);
  y = std::nearbyint(py);
}

}  // namespace

int DisplayPropertyIndex(std::string_view name) {
  for (int i = 0; i < static_cast<int>(std::size(kNames)); ++i)
    if (avm1::EqualsFolded(name, kNames[i])) return i;
  return -1;
}

const char* DisplayPropertyName(int index) {
  return index >= 0 && index < static_cast<int>(std::size(kNames)) ? kNames[index] : "";
}

Instance* Instance::ChildByName(std::string_view n, bool cs) const {
  if (n.empty()) return nullptr;  // unnamed shapes have no name to be found by
  for (const auto& [d, c] : children) {
    if (c->removed) continue;
    if (cs ? c->place.name == n : avm1::EqualsFolded(c->place.name, n)) return c;
  }
  return nullptr;
}

Instance* Instance::NamedObject(std::string_view n, bool cs) {
  Instance* c = ChildByName(n, cs);
  if (!c) return nullptr;
  switch (c->CharacterKind()) {
    case CharKind::kSprite:
    case CharKind::kButton:
    case CharKind::kEditText:
    case CharKind::kVideo: return c;
    default: return this;  // shapes, static text and bitmaps are no script objects
  }
}

Instance* Instance::Root() {
  Instance* r = this;
  while (r->parent) r = r->parent;
  return r;
}

std::string Instance::TargetPath(bool slash) const {
  std::vector<const Instance*> chain;
  const Instance* top = this;
  for (; top->parent; top = top->parent) chain.push_back(top);
  std::string levelName = "_level" + std::to_string(top->level < 0 ? 0 : top->level);
  std::string out;
  if (slash) {
    out = top->level > 0 ? levelName : "";
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) out += "/" + (*it)->place.name;
    if (out.empty()) out = "/";
    return out;
  }
  out = levelName;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) out += "." + (*it)->place.name;
  return out;
}

Instance* LiveInstance(Instance* i) {
  if (!i || !i->removed) return i;
  // The path it had: "_levelN.a.b".
  const std::string& p = i->removedPath;
  if (p.empty() || !i->rt) return nullptr;
  size_t dot = p.find('.');
  std::string first = p.substr(0, dot);
  if (first.size() < 7) return nullptr;
  auto* cur = static_cast<Instance*>(i->rt->Level(std::atoi(first.c_str() + 6)));
  while (cur && dot != std::string::npos) {
    size_t next = p.find('.', dot + 1);
    cur = cur->ChildByName(std::string_view(p).substr(dot + 1, next == std::string::npos ? std::string::npos : next - dot - 1), true);
    dot = next;
  }
  return cur && !cur->removed && cur != i ? cur : nullptr;
}

avm1::Object* Instance::Live() { return LiveInstance(this); }

const char* Instance::TypeName() const {
  return (IsTimeline() || !def) ? "movieclip" : "object";
}

bool Instance::StringValue(avm1::Vm&, std::string& out) {
  Instance* live = LiveInstance(this);
  out = live ? live->TargetPath(false) : "";
  return true;
}

bool Instance::GetComputed(avm1::Vm& vm, std::string_view name, Value& out) {
  const bool cs = vm.CaseSensitive();
  if (!name.empty() && name[0] == '_') {
    int idx = DisplayPropertyIndex(name);
    if (idx >= 0) {
      out = rt->GetDisplayProperty(*this, idx);
      return true;
    }
    // A variable the script stored under _parent or _root hides the clip's own.
    if ((avm1::EqualsFolded(name, "_parent") || avm1::EqualsFolded(name, "_root")) && FindOwn(name, cs)) return false;
    if (avm1::EqualsFolded(name, "_parent")) {
      out = parent ? Value::Obj(parent) : Value();
      return true;
    }
    if (avm1::EqualsFolded(name, "_root")) {
      out = Value::Obj(rt->RootOf(this));
      return true;
    }
    if (IsClip() && avm1::EqualsFolded(name, "_lockroot")) {
      out = Value::Bool(lockRoot);
      return true;
    }
  }
  if (children.empty() || FindOwn(name, cs)) return false;
  if (Instance* c = NamedObject(name, cs)) {
    out = Value::Obj(c);
    return true;
  }
  return false;
}

bool Instance::SetComputed(avm1::Vm& vm, std::string_view name, const Value& v) {
  if (name.empty() || name[0] != '_') return false;
  if (IsClip() && avm1::EqualsFolded(name, "_lockroot")) {
    lockRoot = vm.ToBool(v);
    return true;
  }
  int idx = DisplayPropertyIndex(name);
  if (idx < 0) return false;
  (void)vm;
  rt->SetDisplayProperty(*this, idx, v);
  return true;
}

bool Instance::HasComputed(avm1::Vm& vm, std::string_view name) {
  if (!name.empty() && name[0] == '_' && DisplayPropertyIndex(name) >= 0) return true;
  if (IsClip() && avm1::EqualsFolded(name, "_lockroot")) return true;
  return NamedObject(name, vm.CaseSensitive()) != nullptr;
}

void Instance::ComputedKeys(avm1::Vm&, std::vector<std::string>& keys) {
  for (const auto& [d, c] : children)
    if (!c->removed && !c->place.name.empty() && c->IsTimeline()) keys.push_back(c->place.name);
}

void Instance::Trace(avm1::Tracer& t) {
  avm1::Object::Trace(t);
  t.Mark(parent);
  t.Mark(styleSheet);
  t.Mark(masker);
  t.Mark(maskee);
  for (const auto& [d, c] : children) t.Mark(c);
}

// ------------------------------------------------------------------ display properties

Rect Runtime::Bounds(const Instance& i, const Matrix& m) const {
  Rect out;
  bool any = false;
  std::vector<std::pair<const Instance*, Matrix>> stack{{&i, m}};
  while (!stack.empty()) {
    auto [cur, cm] = stack.back();
    stack.pop_back();
    if (cur->def) {
      switch (cur->def->kind) {
        case CharKind::kShape: ExtendRect(out, any, static_cast<const ShapeDef*>(cur->def)->shape.bounds, cm); break;
        case CharKind::kMorph: ExtendRect(out, any, static_cast<const MorphDef*>(cur->def)->start.bounds, cm); break;
        case CharKind::kText: ExtendRect(out, any, static_cast<const TextDef*>(cur->def)->bounds, cm * static_cast<const TextDef*>(cur->def)->matrix); break;
        case CharKind::kEditText:
          ExtendRect(out, any, cur->field ? cur->field->Bounds() : static_cast<const EditTextDef*>(cur->def)->bounds, cm);
          break;
        case CharKind::kVideo: {
          // A video object covers its stream's box from its origin.
          const auto* v = static_cast<const VideoDef*>(cur->def);
          ExtendRect(out, any, Rect{0, v->width * 20, 0, v->height * 20}, cm);
          break;
        }
        default: break;
      }
    }
    if (cur->drawing && !cur->drawing->Empty()) ExtendRect(out, any, cur->drawing->Picture()->bounds, cm);
    if (cur->bitmap && cur->bitmap->width > 0)
      ExtendRect(out, any, Rect{0, cur->bitmap->width * 20, 0, cur->bitmap->height * 20}, cm);
    for (const auto& [d, c] : cur->children)
      if (!c->removed && !c->unloading) stack.push_back({c, cm * c->place.matrix});
  }
  if (!any) return {kFarBounds, kFarBounds, kFarBounds, kFarBounds};
  return out;
}

Rect Runtime::TransformRect(const Rect& r, const Matrix& m) {
  Rect out;
  bool any = false;
  ExtendRect(out, any, r, m);
  return out;
}

Value Runtime::GetDisplayProperty(Instance& i, int index) {
  const Matrix& m = i.place.matrix;
  auto known = [&]() {
    if (!i.transformKnown) {
      Decomposed d = Decompose(m);
      i.xscale = d.xscale;
      i.yscale = d.yscale;
      i.rotation = d.rotation;
      i.transformKnown = true;
    }
  };
  switch (static_cast<DisplayProperty>(index)) {
    // A text field's left edge moves with autoSize: _x follows it.
    case DisplayProperty::kX: return Value::Number((m.tx + (i.field ? i.field->AutoSizeShiftX() : 0)) / 20);
    case DisplayProperty::kY: return Value::Number(m.ty / 20);
    case DisplayProperty::kXScale: known(); return Value::Number(i.xscale);
    case DisplayProperty::kYScale: known(); return Value::Number(i.yscale);
    case DisplayProperty::kRotation: known(); return Value::Number(i.rotation);
    case DisplayProperty::kCurrentFrame:
      // A clip made empty stands before its only frame until a goto enters it.
      if (IsMadeEmpty(i)) return Value::Number(i.frame + 1);
      return Value::Number(i.IsTimeline() ? std::max(i.frame, 0) + 1 : 1);
    case DisplayProperty::kTotalFrames:
    case DisplayProperty::kFramesLoaded: return Value::Number(i.IsTimeline() ? i.TotalFrames() : 1);
    case DisplayProperty::kAlpha: return Value::Number(i.place.cx.am * 100.0);
    case DisplayProperty::kVisible: return Value::Bool(i.place.visible);
    case DisplayProperty::kWidth:
    case DisplayProperty::kHeight: {
      Rect b = Bounds(i, i.parent ? i.place.matrix : i.place.matrix);
      if (b.xmin == kFarBounds) return Value::Number(0);
      double v = static_cast<double>(index == static_cast<int>(DisplayProperty::kWidth) ? b.Width() : b.Height()) / 20;
      return Value::Number(v);
    }
    case DisplayProperty::kTarget: return vm_->Str(i.TargetPath(true));
    case DisplayProperty::kName: return vm_->Str(i.place.name);
    case DisplayProperty::kDropTarget: return vm_->Str(i.dropTarget);
    case DisplayProperty::kUrl: return vm_->Str(UrlOf(&i));
    case DisplayProperty::kHighQuality: return Value::Number(quality ? 1 : 0);
    case DisplayProperty::kFocusRect:
      // SWF 5 scripts see the stage's setting as a number everywhere; later ones see a
      // clip's, button's or field's own (null while it follows the stage's), and the
      // stage's on a level.
      if (vm_->Version() <= 5) return Value::Number(focusRect ? 1 : 0);
      if (!i.parent) return Value::Bool(focusRect);
      return i.ownFocusRect < 0 ? Value::Null() : Value::Bool(i.ownFocusRect != 0);
    case DisplayProperty::kSoundBufTime: return Value::Number(soundBufTime);
    case DisplayProperty::kQuality: return vm_->Str(qualityName);
    case DisplayProperty::kXMouse:
    case DisplayProperty::kYMouse: {
      double x = mouseX_, y = mouseY_;
      LocalMouse(WorldMatrix(i), pixelRatio, x, y);
      return Value::Number((index == static_cast<int>(DisplayProperty::kXMouse) ? x : y) / 20);
    }
    default: return Value();
  }
}

void Runtime::SetDisplayProperty(Instance& i, int index, const Value& v) {
  Matrix& m = i.place.matrix;
  auto known = [&]() {
    if (!i.transformKnown) {
      Decomposed d = Decompose(m);
      i.xscale = d.xscale;
      i.yscale = d.yscale;
      i.rotation = d.rotation;
      i.transformKnown = true;
    }
  };
  auto skew = [&]() { return Decompose(m).skew; };
  // Undefined and null leave a property as it is in every SWF version.
  auto number = [&]() { return v.IsUndefined() || v.IsNull() ? std::nan("") : vm_->ToNumber(v); };
  double d = 0;
  switch (static_cast<DisplayProperty>(index)) {
    case DisplayProperty::kX:
      if (ValidNumber(d = number())) m.tx = d * 20 - (i.field ? i.field->AutoSizeShiftX() : 0);
      i.transformedByScript = true;
      break;
    case DisplayProperty::kY:
      if (ValidNumber(d = number())) m.ty = d * 20;
      i.transformedByScript = true;
      break;
    case DisplayProperty::kXScale:
    case DisplayProperty::kYScale:
    case DisplayProperty::kRotation: {
      d = number();
      if (!ValidNumber(d)) break;
      known();
      double sk = skew();
      if (index == static_cast<int>(DisplayProperty::kXScale)) i.xscale = d;
      else if (index == static_cast<int>(DisplayProperty::kYScale)) i.yscale = d;
      else {
        d = std::fmod(d, 360.0);
        if (d > 180) d -= 360;
        if (d < -180) d += 360;
        i.rotation = d;
      }
      Compose(m, i.xscale, i.yscale, i.rotation, sk);
      i.transformedByScript = true;
      break;
    }
    case DisplayProperty::kAlpha:
      if (ValidNumber(d = number())) i.place.cx.am = static_cast<float>(d / 100);
      i.transformedByScript = true;
      break;
    case DisplayProperty::kVisible: {
      // Only a number counts: a value that gives none leaves the clip as it is.
      if (!std::isnan(d = number())) i.place.visible = d != 0;
      break;
    }
    case DisplayProperty::kWidth:
    case DisplayProperty::kHeight: {
      d = number();
      if (!ValidNumber(d) || d < 0) break;
      if (i.field) {
        // A text field's box changes size; its text keeps its scale.
        Rect r = i.field->Bounds();
        const bool w = index == static_cast<int>(DisplayProperty::kWidth);
        double scale = w ? std::hypot(m.a, m.b) : std::hypot(m.c, m.d);
        if (scale <= 0) break;
        auto size = static_cast<int32_t>(std::clamp(d * 20 / scale, 0.0, 1e9));
        if (w) r.xmax = static_cast<int32_t>(std::min<int64_t>(int64_t{r.xmin} + size, INT32_MAX));
        else r.ymax = static_cast<int32_t>(std::min<int64_t>(int64_t{r.ymin} + size, INT32_MAX));
        i.field->SetBounds(r);
        break;
      }
      Rect local = Bounds(i, Matrix{});
      if (local.xmin == kFarBounds) break;
      // On a turned clip, Flash picks the scale of the named axis as if both axes were
      // scaled alike to fill the new extent, and moves the other axis towards the old
      // scale of the named one as far as the turn makes them trade places (at 90 degrees
      // the other axis takes it whole).
      const bool w = index == static_cast<int>(DisplayProperty::kWidth);
      known();
      const double turn = i.rotation * kPi / 180;
      const double c = std::fabs(std::cos(turn)), s = std::fabs(std::sin(turn));
      const double along = static_cast<double>(w ? local.Width() : local.Height());
      const double across = static_cast<double>(w ? local.Height() : local.Width());
      const double extent = along * c + across * s;
      if (extent <= 0) break;
      double sk = skew();
      double& named = w ? i.xscale : i.yscale;
      double& other = w ? i.yscale : i.xscale;
      const double blend = across * c + along * s;
      if (blend > 0) other = (along * s * named + across * c * other) / blend;
      named = d * 20 / extent * 100;
      Compose(m, i.xscale, i.yscale, i.rotation, sk);
      i.transformedByScript = true;
      break;
    }
    case DisplayProperty::kName: i.place.name = vm_->ToString(v); break;
    case DisplayProperty::kHighQuality: quality = vm_->ToNumber(v) != 0; break;
    case DisplayProperty::kQuality: qualityName = vm_->ToString(v); break;
    case DisplayProperty::kFocusRect: {
      // Any number but 0 turns it on, an object off; what is not a number leaves it, and
      // on an object of its own, undefined and null give it back to the stage's setting.
      const bool own = vm_->Version() > 5 && i.parent;
      int8_t on = -1;
      if (v.IsObject()) on = 0;
      else if (!v.IsUndefined() && !v.IsNull())
        if (double n = vm_->ToNumber(v); !std::isnan(n)) on = n != 0 ? 1 : 0;
      if (own) {
        if (on >= 0 || v.IsUndefined() || v.IsNull()) i.ownFocusRect = on;
      } else if (on >= 0) {
        focusRect = on != 0;
      }
      break;
    }
    case DisplayProperty::kSoundBufTime:
      if (ValidNumber(d = number())) soundBufTime = d;
      break;
    default: break;  // read-only
  }
}

}  // namespace lumadex::swf
