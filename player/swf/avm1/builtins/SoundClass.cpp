// The Sound class: sounds a script attaches (by linkage name) or loads (an MP3 file beside
// the movie), starts and stops, and the volume and transform of a clip's sounds
// (new Sound(clip)) or of every sound of the movie (new Sound()).
//
// A Sound object names its clip as it was given (a clip, or a path) and finds it again at
// every call: while no clip answers, its methods do nothing and return undefined. The
// volume and transform belong to the clip, so every Sound object of one clip shares them.
#include <cmath>
#include <memory>

#include "player/swf/avm1/Interpreter.h"
#include "player/swf/avm1/builtins/Builtins.h"
#include "player/swf/display/Runtime.h"
#include "player/swf/sound/Decode.h"
#include "player/swf/sound/Id3.h"
#include "player/swf/sound/MovieSound.h"

namespace lumadex::swf::avm1 {

namespace {

class SoundObject : public Object {
 public:
  explicit SoundObject(Object* proto) : Object(proto) {}
  ObjectKind Kind() const override { return ObjectKind::kNative; }
  void Trace(Tracer& t) override {
    Object::Trace(t);
    target.Trace(t);
    t.Mark(base);
    t.Mark(id3);
  }
  size_t Footprint() const override { return Object::Footprint() + sizeof(SoundObject) - sizeof(Object); }

  bool hasTarget = false;
  Value target;               // a clip or a path; resolved at every call
  Instance* base = nullptr;   // the timeline a path is resolved from
  // The sound: none, loading (a streaming load until its onLoad), or ready.
  enum class State : uint8_t { kNone, kLoading, kReady } state = State::kNone;
  std::shared_ptr<const Pcm> pcm;
  const void* identity = nullptr;  // the definition, or the loaded samples
  double durationMs = 0;            // as the definition declares it, or as decoded
  std::shared_ptr<const Pcm> pending;  // a streaming load's sound until it is loaded
  uint32_t loadSerial = 0;
  size_t bytes = 0;                 // of the loaded file
  Object* id3 = nullptr;
  VoiceId voice = 0;                // the voice last started
  double stoppedAtMs = 0;           // where it was when it stopped or ended
};

SoundObject* AsSound(const Value& v) {
  Object* o = v.AsObject();
  return o && o->Kind() == ObjectKind::kNative ? dynamic_cast<SoundObject*>(o) : nullptr;
}

// Flash's integer of a number: truncated, and the lowest integer for NaN and for what does
// not fit in 32 bits. An absent argument counts as 0.
int32_t FlashInt(Vm& vm, const Value& v) {
  if (v.IsUndefined()) return 0;
  double d = vm.ToNumber(v);
  if (!(d > -2147483649.0 && d < 2147483648.0)) return INT32_MIN;
  return static_cast<int32_t>(d);
}

int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

// The clip the object names now (null with `found` for the movie's own sound); false when
// it names a clip that is not there.
bool Resolve(Runtime& rt, SoundObject& s, Instance*& clip) {
  clip = nullptr;
  if (!s.hasTarget) return true;
  if (Object* o = s.target.AsObject(); o && o->Kind() == ObjectKind::kDisplay) {
    clip = LiveInstance(static_cast<Instance*>(o));
  } else {
    Instance* from = LiveInstance(s.base);
    clip = rt.ResolvePath(from ? from : rt.RootInstance(), rt.vm().ToString(s.target));
  }
  return clip && !clip->removed && clip->IsTimeline();
}

// The volume and transform the object stands for; null when its clip is not there.
SoundControl* ControlOf(Runtime& rt, SoundObject& s) {
  Instance* clip = nullptr;
  if (!Resolve(rt, s, clip)) return nullptr;
  return clip ? &clip->soundControl : &rt.globalSound;
}

struct Call {
  Runtime* rt = nullptr;
  SoundObject* s = nullptr;
  Instance* clip = nullptr;
  bool ok = false;
};

// The runtime, the object and its clip, for methods that act only while the clip is there.
Call Begin(Vm& vm, const Value& self) {
  Call c;
  c.rt = Runtime::Of(vm);
  c.s = AsSound(self);
  c.ok = c.rt && c.s && Resolve(*c.rt, *c.s, c.clip);
  return c;
}

void Changed(Runtime& rt) {
  if (rt.sound) rt.sound->RefreshTransforms();
}

double PositionMs(Runtime& rt, SoundObject& s) {
  uint64_t pos44 = 0;
  int plays = 0;
  if (s.voice && rt.sound && rt.sound->mixer().Position(s.voice, pos44, plays)) return pos44 * 1000.0 / Mixer::kRate;
  return s.stoppedAtMs;
}

// getDuration, getPosition and the duration and position properties: undefined without a
// sound, 0 while a streaming load runs.
Value Duration(Vm& vm, Value self, Args) {
  Call c = Begin(vm, self);
  if (!c.ok || c.s->state == SoundObject::State::kNone) return Value();
  if (c.s->state == SoundObject::State::kLoading) return Value::Number(0);
  return Value::Number(std::round(c.s->durationMs));
}

Value Position(Vm& vm, Value self, Args) {
  Call c = Begin(vm, self);
  if (!c.ok || c.s->state == SoundObject::State::kNone) return Value();
  if (c.s->state == SoundObject::State::kLoading) return Value::Number(0);
  return Value::Number(std::round(PositionMs(*c.rt, *c.s)));
}

Value Id3(Vm&, Value self, Args) {
  SoundObject* s = AsSound(self);
  return s && s->id3 ? Value::Obj(s->id3) : Value();
}

// Once a sound is attached or loaded, the object shows its duration and position as
// properties (read-only), unless a script has already stored both names on it.
void ShowProperties(Vm& vm, SoundObject& s) {
  const bool cs = vm.CaseSensitive();
  if (!s.FindOwn("duration", cs) || !s.FindOwn("position", cs)) {
    s.DefineAccessor("duration", vm.NewNative(Duration), nullptr, kDontEnum);
    s.DefineAccessor("position", vm.NewNative(Position), nullptr, kDontEnum);
  }
}

void StopVoice(Runtime& rt, SoundObject& s) {
  if (!s.voice || !rt.sound) return;
  s.stoppedAtMs = PositionMs(rt, s);
  rt.sound->mixer().Stop(s.voice);
  s.voice = 0;
}

Value SoundCtor(Vm& vm, Value self, Args args) {
  SoundObject* s = AsSound(self);
  if (!s) return Value();
  s->hasTarget = !args[0].IsUndefined() && !args[0].IsNull();
  s->target = args[0];
  if (!vm.activations.empty()) s->base = TargetClip(*vm.activations.back());
  return Value();
}

Value AttachSound(Vm& vm, Value self, Args args) {
  Call c = Begin(vm, self);
  if (!c.ok) return Value();
  const Movie& m = c.rt->movie();
  const Character* def = m.Find(m.ExportedId(vm.ToString(args[0])));
  if (!def || def->kind != CharKind::kSound) return Value();
  auto* sd = static_cast<const SoundDef*>(def);
  c.s->pcm = c.rt->sound ? c.rt->sound->Decoded(*sd) : nullptr;
  c.s->identity = sd;
  // An event sound lasts as long as its definition says (MP3 data may decode to less).
  const double rate = sd->format.Rate();
  c.s->durationMs = sd->sampleCount && rate > 0 ? sd->sampleCount * 1000.0 / rate : c.s->pcm ? c.s->pcm->DurationMs() : 0;
  c.s->state = SoundObject::State::kReady;
  c.s->pending.reset();
  c.s->stoppedAtMs = 0;
  ShowProperties(vm, *c.s);
  return Value();
}

Value Start(Vm& vm, Value self, Args args) {
  Call c = Begin(vm, self);
  if (!c.ok || c.s->state != SoundObject::State::kReady || !c.s->pcm || !c.rt->sound) return Value();
  double offset = vm.ToNumber(args[0]);
  if (!(offset > 0)) offset = 0;
  int32_t loops = args.size() > 1 ? IntArg(vm, args[1]) : 1;
  const uint64_t offset44 = static_cast<uint64_t>(std::min(offset, 1e7) * Mixer::kRate);
  c.s->voice = c.rt->sound->StartScriptSound(c.s->pcm, c.s->identity, c.clip, offset44, std::max(loops, 1), c.s);
  c.s->stoppedAtMs = std::min(offset * 1000, c.s->durationMs);
  return Value();
}

Value Stop(Vm& vm, Value self, Args args) {
  Call c = Begin(vm, self);
  if (!c.ok || !c.rt->sound) return Value();
  if (!args.empty()) {
    const Movie& m = c.rt->movie();
    const Character* def = m.Find(m.ExportedId(vm.ToString(args[0])));
    if (!def || def->kind != CharKind::kSound) return Value();
    if (c.s->identity == def) StopVoice(*c.rt, *c.s);
    c.rt->sound->mixer().StopSound(def);
    return Value();
  }
  StopVoice(*c.rt, *c.s);
  if (c.clip) c.rt->sound->StopOwner(*c.clip);
  else c.rt->sound->StopAll();
  return Value();
}

Value GetVolume(Vm& vm, Value self, Args) {
  Call c = Begin(vm, self);
  SoundControl* k = c.ok ? ControlOf(*c.rt, *c.s) : nullptr;
  return k ? Value::Number(k->volume) : Value();
}

Value SetVolume(Vm& vm, Value self, Args args) {
  Call c = Begin(vm, self);
  SoundControl* k = c.ok ? ControlOf(*c.rt, *c.s) : nullptr;
  if (!k) return Value();
  k->volume = FlashInt(vm, args[0]);
  Changed(*c.rt);
  return Value();
}

// The pan is read from the left-to-left and right-to-right levels; setting it lowers one
// side from full level.
Value GetPan(Vm& vm, Value self, Args) {
  Call c = Begin(vm, self);
  SoundControl* k = c.ok ? ControlOf(*c.rt, *c.s) : nullptr;
  if (!k) return Value();
  int64_t pan = k->ll == 100 ? std::abs(static_cast<int64_t>(k->rr)) - 100 : 100 - std::abs(static_cast<int64_t>(k->ll));
  return Value::Number(Wrap(pan));
}

Value SetPan(Vm& vm, Value self, Args args) {
  Call c = Begin(vm, self);
  SoundControl* k = c.ok ? ControlOf(*c.rt, *c.s) : nullptr;
  if (!k) return Value();
  const int64_t pan = FlashInt(vm, args[0]);
  k->ll = pan >= 0 ? Wrap(100 - pan) : 100;
  k->rr = pan >= 0 ? 100 : Wrap(100 + pan);
  k->lr = k->rl = 0;
  Changed(*c.rt);
  return Value();
}

Value GetTransform(Vm& vm, Value self, Args) {
  Call c = Begin(vm, self);
  SoundControl* k = c.ok ? ControlOf(*c.rt, *c.s) : nullptr;
  if (!k) return Value();
  Object* o = vm.NewObject();
  o->Put("ll", Value::Number(k->ll));
  o->Put("lr", Value::Number(k->lr));
  o->Put("rr", Value::Number(k->rr));
  o->Put("rl", Value::Number(k->rl));
  return Value::Obj(o);
}

// Takes the levels the object itself holds (not those of its prototypes); the others stay.
Value SetTransform(Vm& vm, Value self, Args args) {
  Call c = Begin(vm, self);
  SoundControl* k = c.ok ? ControlOf(*c.rt, *c.s) : nullptr;
  Object* from = args[0].AsObject();
  if (!k || !from) return Value();
  const std::pair<const char*, int32_t*> fields[] = {{"ll", &k->ll}, {"lr", &k->lr}, {"rl", &k->rl}, {"rr", &k->rr}};
  for (const auto& [name, field] : fields)
    if (vm.HasOwnProperty(from, name)) *field = vm.ToInt32(vm.GetProperty(from, name));
  Changed(*c.rt);
  return Value();
}

Value BytesLoaded(Vm& vm, Value self, Args) {
  Call c = Begin(vm, self);
  if (!c.ok || c.s->state == SoundObject::State::kNone) return Value();
  return Value::Number(static_cast<double>(c.s->bytes));
}

// The end of a streaming load: the sound is there and plays, then onLoad hears of it.
Value LoadDone(Vm& vm, Value self, Args args) {
  Runtime* rt = Runtime::Of(vm);
  SoundObject* s = AsSound(self);
  if (!rt || !s || s->state != SoundObject::State::kLoading || vm.ToNumber(args[0]) != s->loadSerial)
    return Value();
  s->state = SoundObject::State::kReady;
  s->pcm = std::move(s->pending);
  s->identity = s->pcm.get();
  s->durationMs = s->pcm->DurationMs();
  s->stoppedAtMs = 0;
  Instance* clip = nullptr;
  if (rt->sound && Resolve(*rt, *s, clip)) s->voice = rt->sound->StartScriptSound(s->pcm, s->identity, clip, 0, 1, s);
  const Value success = args[1];
  vm.CallMethod(self, "onLoad", Args(&success, 1));
  return Value();
}

// loadSound(url, streaming): the file is read from beside the movie. An event sound is
// ready at once and waits for start(); a streaming one is ready when its onLoad comes,
// and plays from there. onID3 comes first when the file has tags, onLoad(success) last.
Value LoadSound(Vm& vm, Value self, Args args) {
  Call c = Begin(vm, self);
  if (!c.ok) return Value();
  SoundObject& s = *c.s;
  const bool streaming = vm.ToBool(args[1]);
  std::vector<uint8_t> file;
  auto pcm = std::make_shared<Pcm>();
  const bool ok = c.rt->ReadLocalFile(vm.ToString(args[0]), file) && DecodeMp3File(file.data(), file.size(), *pcm);
  StopVoice(*c.rt, s);
  ++s.loadSerial;
  s.bytes = ok ? file.size() : 0;
  s.pending.reset();
  if (!ok) {
    s.state = SoundObject::State::kNone;
    s.pcm.reset();
    c.rt->QueueCall(&s, Value(), "onLoad", {Value::Bool(false)});
    return Value();
  }
  vm.Charge(file.size() / 64);
  ShowProperties(vm, s);
  Id3Tags tags = ReadId3(file.data(), file.size());
  if (!s.FindOwn("id3", vm.CaseSensitive())) s.DefineAccessor("id3", vm.NewNative(Id3), nullptr, kDontEnum);
  if (!tags.empty()) {
    s.id3 = vm.NewObject(nullptr);
    for (auto& [name, value] : tags) s.id3->Put(name, vm.Str(value));
    c.rt->QueueCall(&s, Value(), "onID3");
  }
  if (streaming) {
    s.state = SoundObject::State::kLoading;
    s.pending = std::move(pcm);
    std::vector<Value> done{Value::Number(s.loadSerial), Value::Bool(true)};
    c.rt->QueueCall(&s, Value::Obj(vm.NewNative(LoadDone)), "", std::move(done));
  } else {
    s.state = SoundObject::State::kReady;
    s.pcm = std::move(pcm);
    s.identity = s.pcm.get();
    s.durationMs = s.pcm->DurationMs();
    s.stoppedAtMs = 0;
    c.rt->QueueCall(&s, Value(), "onLoad", {Value::Bool(true)});
  }
  return Value();
}

}  // namespace

void QueueSoundEvents(Vm& vm) {
  Runtime* rt = Runtime::Of(vm);
  if (!rt || !rt->sound) return;
  for (const auto& [voice, notify] : rt->sound->TakeCompleted()) {
    if (SoundObject* s = AsSound(Value::Obj(notify)); s && s->voice == voice) {
      s->voice = 0;
      s->stoppedAtMs = s->durationMs;
    }
    rt->QueueCall(notify, Value(), "onSoundComplete");
  }
}

void InstallSound(Vm& vm) {
  Realm& r = vm.realm();
  Object* proto = NewProto(vm, "Sound");
  r.allocators.emplace_back(proto, [](Vm& v, Object* p) -> Object* { return v.heap().New<SoundObject>(p); });
  vm.DefineClass(vm.global(), "Sound", SoundCtor, SoundCtor, proto);
  struct {
    const char* name;
    NativeFn fn;
  } methods[] = {{"attachSound", AttachSound},   {"start", Start},
                 {"stop", Stop},                 {"getVolume", GetVolume},
                 {"setVolume", SetVolume},       {"getPan", GetPan},
                 {"setPan", SetPan},             {"getTransform", GetTransform},
                 {"setTransform", SetTransform}, {"getDuration", Duration},
                 {"getPosition", Position},      {"loadSound", LoadSound},
                 {"getBytesLoaded", BytesLoaded}, {"getBytesTotal", BytesLoaded}};
  for (const auto& m : methods) vm.DefineMethod(proto, m.name, m.fn, kDontDelete);
}

}  // namespace lumadex::swf::avm1
