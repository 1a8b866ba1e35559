// Timeline actions: goto and play, targets (tellTarget), display properties by number,
// duplicating and removing clips, dragging, frame waits and getURL.
#include <algorithm>
#include <cmath>

#include "player/swf/avm1/Interpreter.h"
#include "player/swf/display/Instance.h"
#include "player/swf/display/Runtime.h"
#include "player/swf/format/ActionCode.h"

namespace lumadex::swf::avm1 {

namespace {

using I = Interpreter;

Instance* AsClip(Object* o) {
  if (!o) return nullptr;
  // Live() may hand back another object or null, so o is tested again before its kind is read.
  o = o->Live();
  return o && o->Kind() == ObjectKind::kDisplay ? static_cast<Instance*>(o) : nullptr;
}

// Timeline actions after a tellTarget that found nothing act on nothing.
Instance* Clip(Activation& a) { return a.target ? AsClip(a.target) : nullptr; }

void GotoOn(Activation& a, Instance* clip, int frame, bool play) {
  // Gotos from the handlers below pass through here, so a missing clip or one without a timeline
  // is ignored in one place.
  if (clip && clip->IsTimeline()) a.rt.Goto(*clip, frame, play);
}

void OpGotoFrame(Activation& a, const Action& act) {
  if (act.length < 2) return;
  GotoOn(a, Clip(a), act.data[0] | (act.data[1] << 8), false);
}

void OpGotoLabel(Activation& a, const Action& act) {
  size_t p = 0;
  std::string label = MovieText(a, ReadCString(act, p));
  Instance* clip = Clip(a);
  if (!clip || !clip->timeline) return;
  int f = clip->timeline->FindLabel(label);
  // A negative result means the label is unknown, and the clip stays where it is.
  if (f >= 0) GotoOn(a, clip, f, false);
}

void OpGotoFrame2(Activation& a, const Action& act) {
  // Popped before the length check, so an action without operands still takes its value off the
  // stack.
  Value frame = I::Pop(a);
  if (act.length < 1) return;
  bool play = act.data[0] & 1;
  // Bit 0 chooses play over stop, and bit 1 says that a two-byte bias follows. Operands 03 0A 00
  // mean play with a bias of 10.
  int bias = (act.data[0] & 2) && act.length >= 3 ? (act.data[1] | (act.data[2] << 8)) : 0;
  Instance* clip = Clip(a);
  if (!clip) return;
  Instance* target = clip;
  // FrameFor may point target at a different clip, and the goto then acts on that one.
  int f = a.rt.FrameFor(*clip, frame, &target);
  // A label that is not found does nothing. A negative result from a number goes on, since the
  // bias is still to be added: -1 with a bias of 10 is 9.
  if (f < 0 && !frame.IsNumber()) return;
  GotoOn(a, target, f + bias, play);
}

void OpNextFrame(Activation& a, const Action&) {
  if (Instance* c = Clip(a)) GotoOn(a, c, c->frame + 1, false);
}

void OpPrevFrame(Activation& a, const Action&) {
  // The first frame's neighbour is not ruled out here; the number goes to Goto as it is.
  if (Instance* c = Clip(a)) GotoOn(a, c, c->frame - 1, false);
}

void OpPlay(Activation& a, const Action&) {
  if (Instance* c = Clip(a)) c->playing = true;
}

void OpStop(Activation& a, const Action&) {
  if (Instance* c = Clip(a)) c->playing = false;
}

void OpToggleQuality(Activation& a, const Action&) { a.rt.quality = !a.rt.quality; }

void OpStopSounds(Activation& a, const Action&) { a.rt.StopAllSounds(); }

void SetTargetTo(Activation& a, Object* o) {
  // The scope restarts from the base each time, so one target replaces another instead of nesting
  // in it. If nothing was found, target becomes null and timeline actions do nothing, while
  // variables still resolve through the base scope.
  a.scope = a.baseScope;
  if (!o) {
    a.target = nullptr;
    return;
  }
  a.target = AsClip(o);
  a.scope = a.vm.heap().New<Scope>(a.baseScope, Scope::kTarget, o);
}

void OpSetTarget(Activation& a, const Action& act) {
  size_t p = 0;
  std::string path = MovieText(a, ReadCString(act, p));
  // An empty path ends a tellTarget: the target returns to the code's own clip, which is not the
  // same as the null of a failed lookup.
  if (path.empty()) {
    a.target = a.baseClip;
    a.scope = a.baseScope;
    return;
  }
  SetTargetTo(a, ResolveTarget(a, path));
}

void OpSetTarget2(Activation& a, const Action&) {
  Value v = I::Pop(a);
  // An empty string ends the tellTarget here too. An object is used directly, and other values are
  // read as a path.
  if (v.IsString() && v.s->str().empty()) {
    a.target = a.baseClip;
    a.scope = a.baseScope;
    return;
  }
  SetTargetTo(a, v.IsObject() ? v.o : ResolveTarget(a, a.vm.ToString(v)));
}

// GetProperty and SetProperty take a clip, or a path read on the display list from the
// current target (no variable stands in for a part of it).
Instance* PropertyTarget(Activation& a, const Value& v) {
  if (v.IsString()) {
    const std::string& path = v.s->str();
    if (path.empty()) return TargetClip(a);
    Instance* clip = a.rt.ResolvePath(TargetClip(a), path);
    // A path can lead to a clip that has already been removed; it counts as not found.
    return clip && !clip->removed ? clip : nullptr;
  }
  return AsClip(ResolveTargetValue(a, v));
}

void OpGetProperty(Activation& a, const Action&) {
  Value index = I::Pop(a);
  Value target = I::Pop(a);
  Instance* clip = PropertyTarget(a, target);
  // The index is truncated toward zero: -0.8 is 0 (_x).
  double i = std::trunc(a.vm.ToNumber(index));
  // The negated test also refuses NaN. It keeps -0.8, because trunc gives -0.0 and that compares
  // equal to 0.
  if (!clip || !(i >= 0) || i >= static_cast<double>(DisplayProperty::kCount)) {
    I::Push(a, Value());
    return;
  }
  I::Push(a, a.rt.GetDisplayProperty(*clip, static_cast<int>(i)));
}

void OpSetProperty(Activation& a, const Action&) {
  Value v = I::Pop(a);
  Value index = I::Pop(a);
  Value target = I::Pop(a);
  Instance* clip = PropertyTarget(a, target);
  double i = std::trunc(a.vm.ToNumber(index));
  // All three values are popped by now, so a bad clip or index drops the write without upsetting
  // the stack.
  if (!clip || !(i >= 0) || i >= static_cast<double>(DisplayProperty::kCount)) return;
  a.rt.SetDisplayProperty(*clip, static_cast<int>(i), v);
}

void OpCloneSprite(Activation& a, const Action&) {
  double depth = a.vm.ToNumber(I::Pop(a));
  std::string name = a.vm.ToString(I::Pop(a));
  Instance* source = AsClip(ResolveTargetValue(a, I::Pop(a)));
  // NaN and infinity are turned away before the conversion to int below.
  if (!source || !std::isfinite(depth)) return;
  // The action's depth counts from the bottom of the timeline's range; depths far outside
  // it are refused like any other outside it.
  depth = std::clamp(std::trunc(depth), -2147483648.0 - kTimelineDepthOffset, 2147483647.0);
  // The clamp's lower limit already has the offset taken off, so adding it back gives no less than
  // -2147483648, the smallest int.
  a.rt.Duplicate(*source, name, static_cast<int>(depth + kTimelineDepthOffset), nullptr);
}

void OpRemoveSprite(Activation& a, const Action&) {
  if (Instance* clip = AsClip(ResolveTargetValue(a, I::Pop(a)))) a.rt.RemoveByScript(*clip);
}

void OpStartDrag(Activation& a, const Action&) {
  Value target = I::Pop(a);
  bool lock = a.vm.ToBool(I::Pop(a));
  bool constrain = a.vm.ToBool(I::Pop(a));
  Rect r;
  // The four bounds are on the stack only when constrain is true, so popping them otherwise would
  // take values that belong to later actions.
  if (constrain) {
    double y2 = a.vm.ToNumber(I::Pop(a)), x2 = a.vm.ToNumber(I::Pop(a));
    double y1 = a.vm.ToNumber(I::Pop(a)), x1 = a.vm.ToNumber(I::Pop(a));
    // Pixels become twips, 20 to a pixel: 12.5 gives 250. The clamp keeps the result within
    // int32_t, and NaN or infinity becomes 0.
    auto tw = [](double v) { return static_cast<int32_t>(std::isfinite(v) ? std::clamp(v * 20, -1e9, 1e9) : 0); };
    // The corners may come in either order; min and max sort them into left, right, top, bottom.
    r = {tw(std::min(x1, x2)), tw(std::max(x1, x2)), tw(std::min(y1, y2)), tw(std::max(y1, y2))};
  }
  if (Instance* clip = PropertyTarget(a, target)) a.rt.StartDrag(*clip, lock, constrain ? &r : nullptr);
}

void OpEndDrag(Activation& a, const Action&) { a.rt.StopDrag(); }

// Skips the next `count` actions.
void Skip(Activation& a, int count) {
  const uint8_t* bytes = a.code->data();
  for (int i = 0; i < count && a.pc < a.end; ++i) {
    uint8_t code = bytes[a.pc];
    // Codes from 0x80 up carry a two-byte length after the code, so the step is 3 plus that
    // length: an action with 5 bytes of data moves pc by 8. Lower codes are a single byte. The
    // loop also ends when pc reaches the end of the block, however many actions are left to skip.
    if (code >= 0x80 && a.pc + 3 <= a.end) a.pc += 3 + (bytes[a.pc + 1] | (bytes[a.pc + 2] << 8));
    else a.pc += 1;
  }
}

constexpr int kMaxFrames = 16000;

bool FrameLoaded(Activation& a, const Value& frame) {
  Instance* clip = Clip(a);
  // With no target clip the frame counts as not loaded, and the caller skips its actions.
  if (!clip) return false;
  Instance* target = clip;
  int f = a.rt.FrameFor(*clip, frame, &target);
  // The whole movie is loaded at once, so every frame a movie may have counts as loaded,
  // even past the movie's end; only numbers past the format's 16000 frames wait for ever.
  (void)target;
  // A negative result, as for an unknown label, also passes as loaded.
  return f <= kMaxFrames;
}

void OpWaitForFrame(Activation& a, const Action& act) {
  if (act.length < 3) return;
  int frame = act.data[0] | (act.data[1] << 8);
  // The operand counts frames from 0, while FrameFor is given numbers that count from 1. The third
  // byte is the number of actions to skip, not of bytes.
  if (!FrameLoaded(a, Value::Number(frame + 1))) Skip(a, act.data[2]);
}

void OpWaitForFrame2(Activation& a, const Action& act) {
  Value frame = I::Pop(a);
  if (act.length < 1) return;
  // The frame came from the stack, so the skip count is the first operand byte here.
  if (!FrameLoaded(a, frame)) Skip(a, act.data[0]);
}

void OpGetUrl(Activation& a, const Action& act) {
  size_t p = 0;
  std::string url = MovieText(a, ReadCString(act, p));
  // Both strings lie back to back in the operands, and p carries on from the end of the first.
  std::string target = MovieText(a, ReadCString(act, p));
  a.rt.GetUrl(url, target, 0, TargetClip(a));
}

void OpGetUrl2(Activation& a, const Action& act) {
  // The target is on top with the URL below it. Without an operand byte the method is 0, the value
  // OpGetUrl passes.
  std::string target = a.vm.ToString(I::Pop(a));
  std::string url = a.vm.ToString(I::Pop(a));
  int method = act.length >= 1 ? act.data[0] : 0;
  a.rt.GetUrl(url, target, method, TargetClip(a));
}

}  // namespace

// Enters the timeline handlers in t under their action codes. A handler that is not set here is
// not reached by the interpreter through this table.
void RegisterTimelineOps(Interpreter::Handler* t) {
  auto set = [&](ActionCode c, Interpreter::Handler h) { t[static_cast<uint8_t>(c)] = h; };
  set(ActionCode::kGotoFrame, OpGotoFrame);
  set(ActionCode::kGotoLabel, OpGotoLabel);
  set(ActionCode::kGotoFrame2, OpGotoFrame2);
  set(ActionCode::kNextFrame, OpNextFrame);
  set(ActionCode::kPrevFrame, OpPrevFrame);
  set(ActionCode::kPlay, OpPlay);
  set(ActionCode::kStop, OpStop);
  set(ActionCode::kToggleQuality, OpToggleQuality);
  set(ActionCode::kStopSounds, OpStopSounds);
  set(ActionCode::kSetTarget, OpSetTarget);
  set(ActionCode::kSetTarget2, OpSetTarget2);
  set(ActionCode::kGetProperty, OpGetProperty);
  set(ActionCode::kSetProperty, OpSetProperty);
  set(ActionCode::kCloneSprite, OpCloneSprite);
  set(ActionCode::kRemoveSprite, OpRemoveSprite);
  set(ActionCode::kStartDrag, OpStartDrag);
  set(ActionCode::kEndDrag, OpEndDrag);
  set(ActionCode::kWaitForFrame, OpWaitForFrame);
  set(ActionCode::kWaitForFrame2, OpWaitForFrame2);
  set(ActionCode::kGetUrl, OpGetUrl);
  set(ActionCode::kGetUrl2, OpGetUrl2);
}

}  // namespace lumadex::swf::avm1
