// Mouse and keyboard: hit tests, buttons and clips with mouse handlers, the events every
// clip and listener hears, key-press buttons, and dragging.
#include <algorithm>
#include <cmath>

#include "player/swf/display/Drawing.h"
#include "player/swf/display/Runtime.h"
#include "player/swf/sound/MovieSound.h"
#include "player/swf/model/Morph.h"
#include "player/swf/render/Bitmap.h"
#include "player/swf/render/FlatShape.h"
#include "player/swf/text/TextField.h"

namespace lumadex::swf {

using avm1::Value;

namespace {

// The character code a key gives without text input (letters lower case).
uint32_t AsciiFor(int code, bool shift) {
  if (code >= 'A' && code <= 'Z') return shift ? static_cast<uint32_t>(code) : static_cast<uint32_t>(code + 32);
  if (code >= '0' && code <= '9') return static_cast<uint32_t>(code);
  switch (code) {
    case 8: return 8;
    case 9: return 9;
    case 13: return 13;
    case 27: return 27;
    case 32: return 32;
    case 46: return 127;
    default: return 0;
  }
}

}  // namespace

bool Runtime::ShapeHit(const Shape& s, const Matrix& m, double x, double y) const {
  Matrix inv = m.Inverse();
  double lx = x, ly = y;
  inv.Apply(lx, ly);
  // (Strokes reach half their width past the bounds.)
  const double scale = m.MeanScale();
  const double grow = 10 / std::max(scale, 1e-9) + [&] {
    double w = 0;
    for (const auto& l : s.lines) w = std::max(w, l.width / 2.0);
    return w;
  }();
  if (lx < s.bounds.xmin - grow || lx > s.bounds.xmax + grow || ly < s.bounds.ymin - grow || ly > s.bounds.ymax + grow)
    return false;
  // The polygons the renderer fills and strokes, flattened to a tenth of a stage pixel.
  FlatShape flat;
  FlattenShape(s, 2 / std::max(scale, 1e-9), flat);
  return FlatShapeHit(s, flat, lx, ly, 10 / std::max(scale, 1e-9));
}

bool Runtime::InsideScriptMask(const Instance& i, const Matrix& world, double x, double y) const {
  // (Within the mask's own content, masks count no further, as in drawing.)
  if (!i.masker || inMaskHit_) return true;
  inMaskHit_ = true;
  const bool in = HitTest(*i.masker, world * MaskToMaskee(i), x, y, false);
  inMaskHit_ = false;
  return in;
}

bool Runtime::HitTest(const Instance& i, const Matrix& world, double x, double y, bool) const {
  // Where a script's mask leaves the object out, nothing of it is hit.
  if (!InsideScriptMask(i, world, x, y)) return false;
  // What a script drew, and a picture loaded into the clip, lie below its children.
  if (i.drawing && !i.drawing->Empty() && ShapeHit(*i.drawing->Picture(), world, x, y)) return true;
  if (i.bitmap && i.bitmap->width > 0) {
    double lx = x, ly = y;
    world.Inverse().Apply(lx, ly);
    if (lx >= 0 && ly >= 0 && lx < i.bitmap->width * 20.0 && ly < i.bitmap->height * 20.0) return true;
  }
  if (!i.def) {
    for (const auto& [d, c] : i.children)
      if (!c->removed && !c->unloading && !c->maskee && HitTest(*c, world * c->place.matrix, x, y, false)) return true;
    return false;
  }
  switch (i.def->kind) {
    case CharKind::kShape: return ShapeHit(static_cast<const ShapeDef*>(i.def)->shape, world, x, y);
    case CharKind::kMorph: return ShapeHit(MorphShapeAt(*static_cast<const MorphDef*>(i.def), i.place.ratio), world, x, y);
    case CharKind::kText:
    case CharKind::kEditText: {
      Rect b = i.def->kind == CharKind::kText ? static_cast<const TextDef*>(i.def)->bounds
               : i.field                        ? i.field->Bounds()
                                                : static_cast<const EditTextDef*>(i.def)->bounds;
      Matrix inv = (i.def->kind == CharKind::kText ? world * static_cast<const TextDef*>(i.def)->matrix : world).Inverse();
      double lx = x, ly = y;
      inv.Apply(lx, ly);
      return lx >= b.xmin && lx <= b.xmax && ly >= b.ymin && ly <= b.ymax;
    }
    case CharKind::kButton: {
      auto* b = static_cast<const ButtonDef*>(i.def);
      for (const auto& rec : b->records) {
        if (!(rec.states & 0x08)) continue;
        const Character* c = i.movie ? i.movie->Find(rec.charId) : nullptr;
        if (!c || c->kind == CharKind::kButton) continue;
        Instance tmp(nullptr, nullptr);
        tmp.def = c;
        tmp.movie = i.movie;
        if (c->kind == CharKind::kSprite) {
          // A sprite as hit area counts by what its first frame places.
          const auto& tl = static_cast<const SpriteDef*>(c)->timeline;
          if (!tl.frames.empty())
            for (const auto& t : tl.frames[0].tags) {
              if (t.kind != ControlTag::kPlace || !t.place.hasChar) continue;
              const Character* cc = i.movie->Find(t.place.charId);
              if (!cc || cc->kind == CharKind::kButton || cc->kind == CharKind::kSprite) continue;
              Instance inner(nullptr, nullptr);
              inner.def = cc;
              inner.movie = i.movie;
              if (HitTest(inner, world * rec.matrix * t.place.matrix, x, y, false)) return true;
            }
          continue;
        }
        if (HitTest(tmp, world * rec.matrix, x, y, false)) return true;
      }
      return false;
    }
    case CharKind::kSprite:
      for (const auto& [d, c] : i.children)
        if (!c->removed && !c->unloading && c->place.visible && !c->place.clipDepth && !c->maskee &&
            HitTest(*c, world * c->place.matrix, x, y, false))
          return true;
      return false;
    default: return false;
  }
}

bool Runtime::HitTestPoint(const Instance& i, double x, double y, bool shape) const {
  Matrix w = WorldMatrix(i);
  if (shape) return HitTest(i, w, x, y, false);
  // The box of the clip's own box on the stage.
  Rect b = Bounds(i, Matrix{});
  if (b.xmin != kFarBounds) b = TransformRect(b, w);
  return x >= b.xmin && x <= b.xmax && y >= b.ymin && y <= b.ymax;
}

namespace {

// Whether a script left a clip or button `enabled` (an object without the property is).
bool ScriptEnabled(Runtime& rt, Instance& i) {
  avm1::Vm& vm = rt.vm();
  avm1::VersionScope version(vm, rt.VersionOf(&i));
  const Value e = vm.GetProperty(&i, "enabled", nullptr, false);
  return e.IsUndefined() || vm.ToBool(e);
}

// Whether a clip or button acts as a menu item (trackAsMenu): it takes the mouse while
// held down from a press that began elsewhere.
bool TracksAsMenu(Runtime& rt, Instance& i) {
  avm1::Vm& vm = rt.vm();
  avm1::VersionScope version(vm, rt.VersionOf(&i));
  const Value v = vm.GetProperty(&i, "trackAsMenu", nullptr, false);
  if (!v.IsUndefined()) return vm.ToBool(v);
  return i.CharacterKind() == CharKind::kButton && static_cast<const ButtonDef*>(i.def)->trackAsMenu;
}

}  // namespace

bool Runtime::IsMouseTarget(Instance& i) {
  if (!i.enabled || !ScriptEnabled(*this, i)) return false;
  if (i.CharacterKind() == CharKind::kButton) return true;
  if (!i.IsTimeline()) return false;
  for (const auto& ca : i.place.clipActions)
    if (ca.events & kButtonClipEvents) return true;
  avm1::VersionScope version(*vm_, VersionOf(&i));
  for (const char* h : kButtonHandlerNames)
    if (vm_->GetProperty(&i, h, nullptr, false).IsObject()) return true;
  return false;
}

Instance* Runtime::FindMouseTarget(Instance& clip, const Matrix& parentWorld, double x, double y) {
  for (auto it = clip.children.rbegin(); it != clip.children.rend(); ++it) {
    Instance& c = *it->second;
    if (c.removed || c.unloading || !c.place.visible || c.place.clipDepth || c.maskee) continue;
    Matrix w = parentWorld * c.place.matrix;
    if (!InsideScriptMask(c, w, x, y)) continue;
    if (c.CharacterKind() == CharKind::kButton) {
      if (c.enabled && ScriptEnabled(*this, c) && HitTest(c, w, x, y, true)) return &c;
      continue;
    }
    if (!c.IsTimeline()) continue;
    if (Instance* inner = FindMouseTarget(c, w, x, y)) return inner;
    if (IsMouseTarget(c) && HitTest(c, w, x, y, false)) return &c;
  }
  return nullptr;
}

// A button's children are the characters of its current state's records; those that stay
// from one state to the next keep running (sprites in buttons animate).
void Runtime::SetButtonState(Instance& b, int state) {
  if (sound && b.buttonState != state) sound->ButtonStateChanged(b, b.buttonState, state);
  b.buttonState = state;
  const uint8_t bit = state == 0 ? 0x01 : state == 1 ? 0x02 : 0x04;
  auto* def = static_cast<const ButtonDef*>(b.def);
  std::map<int, const ButtonRecord*> want;
  for (const ButtonRecord& r : def->records)
    if (r.states & bit) want[r.depth] = &r;
  std::vector<int> depths;
  for (auto& [d, c] : b.children) depths.push_back(d);
  for (int d : depths) {
    auto w = want.find(d);
    if (w == want.end() || w->second->charId != b.children[d]->place.charId) RemoveAt(b, d);
  }
  for (auto& [d, r] : want) {
    if (b.children.count(d)) continue;
    const Character* c = b.movie ? b.movie->Find(r->charId) : nullptr;
    if (!c || c == b.def) continue;
    Instance* inst = NewInstance(c, &b, d);
    if (!inst) continue;
    inst->place.charId = r->charId;
    inst->place.matrix = r->matrix;
    inst->place.cx = r->cx;
    inst->place.effects = ButtonRecordEffects(*r);
    NameUnnamed(*inst);
    b.children[d] = inst;
    InitInstance(*inst, true);
  }
}

void Runtime::RunButtonActions(Instance& button, uint16_t mask) {
  auto* b = static_cast<const ButtonDef*>(button.def);
  Instance* owner = button.parent ? button.parent : root_;
  for (const auto& a : b->actions)
    if (a.conditions & mask) QueueActions(owner, a.actions);
}

void Runtime::ButtonEvent(Instance& target, uint16_t condition, const char* method, uint32_t clipEvent) {
  if (target.CharacterKind() == CharKind::kButton) {
    RunButtonActions(target, condition);
    QueueMethod(&target, method);
  } else {
    FireClipEvent(target, clipEvent, method);
  }
}

void Runtime::BroadcastClipEvent(uint32_t event, const char* method) {
  for (size_t k = execList_.size(); k-- > 0;) {
    Instance* c = execList_[k];
    if (!c->removed) FireClipEvent(*c, event, method);
  }
}

void Runtime::Broadcast(const char* object, const char* method, std::vector<Value> args) {
  avm1::Object* o = vm_->GetProperty(vm_->global(), object).AsObject();
  if (!o) return;
  Value fn = vm_->GetProperty(o, "broadcastMessage");
  if (!fn.IsObject()) return;
  Queued q;
  q.self = o;
  q.fn = fn;
  q.args.push_back(vm_->Str(method));
  for (auto& a : args) q.args.push_back(a);
  queue_.push_back(std::move(q));
}

void Runtime::UpdateDrag() {
  if (!drag_.clip || drag_.clip->removed) return;
  Instance& c = *drag_.clip;
  double px = mouseX_, py = mouseY_;
  if (c.parent) WorldMatrix(*c.parent).Inverse().Apply(px, py);
  px += drag_.offsetX;
  py += drag_.offsetY;
  if (drag_.constrained) {
    px = std::clamp(px, static_cast<double>(drag_.rect.xmin), static_cast<double>(drag_.rect.xmax));
    py = std::clamp(py, static_cast<double>(drag_.rect.ymin), static_cast<double>(drag_.rect.ymax));
  }
  c.place.matrix.tx = px;
  c.place.matrix.ty = py;
  c.transformedByScript = true;
}

bool Runtime::KeyPressAllLevels(int code) {
  // (A button's script may load or unload levels meanwhile.)
  std::vector<Instance*> levels;
  for (auto& [n, level] : levels_) levels.push_back(level);
  for (Instance* level : levels)
    if (!level->removed && KeyPressButtons(*level, code)) return true;
  return false;
}

void Runtime::MouseMove(double x, double y) {
  RefreshBudget();
  bool moved = x != mouseX_ || y != mouseY_;
  mouseX_ = x;
  mouseY_ = y;
  // Once the mouse moves, keys no longer go to the focused button or clip.
  focusTakesKeys_ = false;
  UpdateDrag();
  DragSelect(x, y);
  // Higher levels lie over lower ones.
  Instance* hit = nullptr;
  for (auto it = levels_.rbegin(); it != levels_.rend() && !hit; ++it)
    hit = FindMouseTarget(*it->second, it->second->place.matrix, x, y);
  if (hover_ && hover_->removed) hover_ = nullptr;
  // (A move to where the mouse already is leaves the highlight where the focus put it.)
  if (moved && hit != hover_) {
    if (hover_) {
      if (mouseDown_ && pressed_ == hover_) {
        if (hover_->CharacterKind() == CharKind::kButton) SetButtonState(*hover_, 1);
        ButtonEvent(*hover_, kCondDragOut, "onDragOut", kEventDragOut);
      } else if (!mouseDown_) {
        if (hover_->CharacterKind() == CharKind::kButton) SetButtonState(*hover_, 0);
        ButtonEvent(*hover_, kCondRollOut, "onRollOut", kEventRollOut);
      } else if (TracksAsMenu(*this, *hover_)) {
        if (hover_->CharacterKind() == CharKind::kButton) SetButtonState(*hover_, 0);
        ButtonEvent(*hover_, kCondOverDownToIdle, "onDragOut", kEventDragOut);
      }
    }
    if (hit) {
      if (mouseDown_ && pressed_ == hit) {
        if (hit->CharacterKind() == CharKind::kButton) SetButtonState(*hit, 2);
        ButtonEvent(*hit, kCondDragOver, "onDragOver", kEventDragOver);
      } else if (!mouseDown_) {
        if (hit->CharacterKind() == CharKind::kButton) SetButtonState(*hit, 1);
        ButtonEvent(*hit, kCondRollOver, "onRollOver", kEventRollOver);
      } else if (TracksAsMenu(*this, *hit)) {
        if (hit->CharacterKind() == CharKind::kButton) SetButtonState(*hit, 2);
        ButtonEvent(*hit, kCondIdleToOverDown, "onDragOver", kEventDragOver);
      }
    }
    hover_ = hit;
  }
  BroadcastClipEvent(kEventMouseMove, "onMouseMove");
  Broadcast("Mouse", "onMouseMove");
  RunQueue();
}

void Runtime::MouseButton(double x, double y, bool down) {
  RefreshBudget();
  if (x != mouseX_ || y != mouseY_) MouseMove(x, y);
  // The left button counts as key 1 for Key.isDown and Key.isToggled.
  if (down != keysDown_[1]) {
    keysDown_[1] = down;
    if (down) keysToggled_[1] = !keysToggled_[1];
  }
  if (down && !mouseDown_) {
    mouseDown_ = true;
    Instance* hadFocus = FocusedObject();
    MouseFocus(x, y);
    const bool focusTaken = hadFocus && !FocusedObject();
    pressed_ = hover_;
    // Every clip hears the button go down before what it went down on is pressed.
    BroadcastClipEvent(kEventMouseDown, "onMouseDown");
    Broadcast("Mouse", "onMouseDown");
    if (pressed_) {
      if (pressed_->CharacterKind() == CharKind::kButton) SetButtonState(*pressed_, 2);
      ButtonEvent(*pressed_, kCondPress, "onPress", kEventPress);
      // A click that took the focus away leaves nothing highlighted: what it pressed rolls
      // out after its press, until the mouse moves onto it again.
      if (focusTaken && hover_ == pressed_ && !pressed_->removed) {
        if (pressed_->CharacterKind() == CharKind::kButton) SetButtonState(*pressed_, 0);
        ButtonEvent(*pressed_, kCondRollOut, "onRollOut", kEventRollOut);
        hover_ = nullptr;
      }
    }
  } else if (!down && mouseDown_) {
    DragSelect(x, y);
    selecting_ = nullptr;
    mouseDown_ = false;
    Instance* p = pressed_;
    pressed_ = nullptr;
    if (p && !p->removed) {
      if (p == hover_) {
        if (p->CharacterKind() == CharKind::kButton) SetButtonState(*p, 1);
        ButtonEvent(*p, kCondRelease, "onRelease", kEventRelease);
      } else {
        if (p->CharacterKind() == CharKind::kButton) SetButtonState(*p, 0);
        ButtonEvent(*p, kCondReleaseOutside, "onReleaseOutside", kEventReleaseOutside);
        if (hover_ && hover_->CharacterKind() == CharKind::kButton) SetButtonState(*hover_, 1);
      }
    }
    BroadcastClipEvent(kEventMouseUp, "onMouseUp");
    Broadcast("Mouse", "onMouseUp");
  }
  RunQueue();
}

bool Runtime::KeyPressButtons(Instance& clip, int code) {
  for (auto& [d, c] : clip.children) {
    if (c->removed || c->unloading) continue;
    if (c->CharacterKind() == CharKind::kButton) {
      auto* b = static_cast<const ButtonDef*>(c->def);
      bool handled = false;
      for (const auto& a : b->actions) {
        int key = (a.conditions >> 1) & 0x7F;
        if (key && key == code) {
          QueueActions(clip.IsTimeline() ? &clip : root_, a.actions);
          handled = true;
        }
      }
      // The first button that handles the key takes it.
      if (handled) return true;
    } else if (!c->children.empty()) {
      if (KeyPressButtons(*c, code)) return true;
    }
  }
  return false;
}

void Runtime::Key(int code, bool down) {
  RefreshBudget();
  if (code <= 0 || code >= 256) return;
  bool wasDown = keysDown_[code];
  keysDown_[code] = down;
  if (down && !wasDown) keysToggled_[code] = !keysToggled_[code];
  lastKey_ = code;
  lastAscii_ = AsciiFor(code, keysDown_[16]);
  // The focused button or clip hears the key first.
  Instance* focused = KeyFocusTarget();
  if (focused) QueueMethod(focused, down ? "onKeyDown" : "onKeyUp");
  BroadcastClipEvent(down ? kEventKeyDown : kEventKeyUp, nullptr);
  Broadcast("Key", down ? "onKeyDown" : "onKeyUp");
  bool handled = false;
  if (down && !wasDown) {
    // Button key-press conditions use Flash's key numbers for the special keys; keys that
    // type a character trigger theirs by the character typed (TextInput).
    int buttonKey = 0;
    switch (code) {
      case 37: buttonKey = 1; break;   // left
      case 39: buttonKey = 2; break;   // right
      case 36: buttonKey = 3; break;   // home
      case 35: buttonKey = 4; break;   // end
      case 45: buttonKey = 5; break;   // insert
      case 46: buttonKey = 6; break;   // delete
      case 8: buttonKey = 8; break;    // backspace
      case 13: buttonKey = 13; break;  // enter
      case 38: buttonKey = 14; break;  // up
      case 40: buttonKey = 15; break;  // down
      case 33: buttonKey = 16; break;  // page up
      case 34: buttonKey = 17; break;  // page down
      case 9: buttonKey = 18; break;   // tab
      case 27: buttonKey = 19; break;  // escape
      default: break;
    }
    if (buttonKey) handled = KeyPressAllLevels(buttonKey);
  }
  // A key a button's key-press handler took does nothing else.
  if (down && !handled) {
    if (code == 9) {
      MoveFocusByTab(keysDown_[16]);
    } else if ((code == 13 || code == 32) && focused && FocusRectShown(*focused)) {
      // Enter and Space press and release the highlighted button or clip.
      ButtonEvent(*focused, kCondPress, "onPress", kEventPress);
      ButtonEvent(*focused, kCondRelease, "onRelease", kEventRelease);
    }
  }
  RunQueue();
}

void Runtime::TextInput(uint32_t codepoint) {
  RefreshBudget();
  lastAscii_ = codepoint;
  if (codepoint >= 32 && codepoint < 127) KeyPressAllLevels(static_cast<int>(codepoint));
  TypeIntoFocusedField(codepoint);
  RunQueue();
}

void Runtime::StartDrag(Instance& clip, bool lockCenter, const Rect* constraint) {
  drag_ = Drag{};
  drag_.clip = &clip;
  double px = mouseX_, py = mouseY_;
  if (clip.parent) WorldMatrix(*clip.parent).Inverse().Apply(px, py);
  if (!lockCenter) {
    drag_.offsetX = clip.place.matrix.tx - px;
    drag_.offsetY = clip.place.matrix.ty - py;
  }
  if (constraint) {
    drag_.constrained = true;
    drag_.rect = *constraint;
  }
  UpdateDrag();
}

Instance* Runtime::DropTargetAt(Instance& clip, const Instance& dragged, const Matrix& parentWorld, double x,
                                double y) {
  for (auto it = clip.children.rbegin(); it != clip.children.rend(); ++it) {
    Instance& c = *it->second;
    if (&c == &dragged || c.removed || c.unloading || !c.place.visible || c.place.clipDepth) continue;
    const Matrix w = parentWorld * c.place.matrix;
    if (c.IsTimeline()) {
      if (Instance* t = DropTargetAt(c, dragged, w, x, y)) return t;
      if (c.drawing && !c.drawing->Empty() && ShapeHit(*c.drawing->Picture(), w, x, y)) return &c;
      continue;
    }
    if (!HitTest(c, w, x, y, c.CharacterKind() == CharKind::kButton)) continue;
    if (c.CharacterKind() == CharKind::kButton || c.CharacterKind() == CharKind::kEditText) return &c;
    return clip.parent ? &clip : nullptr;  // a shape stands for its clip; a root is no target
  }
  return nullptr;
}

void Runtime::StopDrag() {
  if (drag_.clip && !drag_.clip->removed) {
    Instance* target = nullptr;
    for (auto it = levels_.rbegin(); it != levels_.rend() && !target; ++it)
      target = DropTargetAt(*it->second, *drag_.clip, WorldMatrix(*it->second), mouseX_, mouseY_);
    drag_.clip->dropTarget = target ? target->TargetPath(true) : std::string();
  }
  drag_ = Drag{};
}

}  // namespace lumadex::swf
