// NetStream: plays an FLV file from beside the movie (never from the network) on the
// movie's clock. Status changes reach onStatus with an info object {code, level}; the
// file's script data calls the method it names (onMetaData, onCuePoint, ...) with its
// object; its audio plays through the movie's mixer. time, bufferLength, bufferTime,
// bytesLoaded, bytesTotal and currentFps are read-only properties.
#include "player/swf/avm1/builtins/NetStreamClass.h"

#include <cmath>

#include "player/swf/avm1/ArrayObject.h"
#include "player/swf/avm1/builtins/Builtins.h"
#include "player/swf/display/Runtime.h"
#include "player/swf/sound/FlvSound.h"
#include "player/swf/sound/MovieSound.h"

namespace lumadex::swf::avm1 {

namespace {

// Plays a stream on the runtime's clock and turns what happens in it into script calls. Play reads
// the whole file, hands the bytes to the playback and registers the object as clocked; Advance
// then moves the playback, queues its events as calls on this object and reports whether it is
// still active. The script methods find their object through Stream, which gives null for other
// values, so on a wrong self they do nothing. The playback is shared with callers of
// StreamPlaybackOf, and SetStreamShownIn sets the video object whose place decides the sound's
// owner.
class NetStreamObject final : public ClockedObject {
 public:
  explicit NetStreamObject(Object* proto) : ClockedObject(proto) {}

  std::shared_ptr<video::StreamPlayback> playback = std::make_shared<video::StreamPlayback>();
  double bufferTime = 0.1;
  std::shared_ptr<FlvSound> sink;
  Instance* shownIn = nullptr;   // the video object showing the pictures

  ObjectKind Kind() const override { return ObjectKind::kNative; }

  void Trace(Tracer& t) override {
    ClockedObject::Trace(t);
    // The collector must see this pointer, or the video object could be freed while the stream
    // still refers to it.
    t.Mark(shownIn);
  }

  bool Advance(Runtime& rt, double ms) override {
    // Dropped before it is used below, so a removed video object neither decides the sound's owner
    // nor is kept alive by Trace.
    if (shownIn && shownIn->removed) shownIn = nullptr;
    if (sink && rt.sound) sink->SetOwner(rt.sound->Own(shownIn));
    playback->Advance(ms);
    // Events are queued before Active is asked, so those of the tick in which playback ends still
    // reach the script.
    for (video::StreamEvent& e : playback->TakeEvents()) {
      Vm& vm = rt.vm();
      if (e.kind == video::StreamEvent::kStatus) {
        Object* info = vm.NewObject();
        info->Put("code", vm.Str(e.code));
        info->Put("level", vm.Str(e.level));
        rt.QueueCall(this, Value(), "onStatus", {Value::Obj(info)});
      } else {
        rt.QueueCall(this, Value(), e.handler, {ToValue(vm, e.data)});
      }
    }
    return playback->Active();
  }

  // Works recursively: nested objects and arrays become new script objects with their members
  // converted in turn. A date becomes a plain number, and a type without a case becomes undefined.
  static Value ToValue(Vm& vm, const video::AmfValue& a) {
    switch (a.type) {
      case video::AmfValue::kNull: return Value::Null();
      case video::AmfValue::kNumber: return Value::Number(a.number);
      case video::AmfValue::kBool: return Value::Bool(a.number != 0);
      case video::AmfValue::kString: return vm.Str(a.text);
      case video::AmfValue::kDate: return Value::Number(a.number);
      case video::AmfValue::kObject: {
        Object* o = vm.NewObject();
        for (const auto& [k, v] : a.props) o->Put(k, ToValue(vm, v));
        return Value::Obj(o);
      }
      case video::AmfValue::kArray: {
        ArrayObject* arr = vm.NewArray();
        for (const auto& v : a.items) arr->Push(ToValue(vm, v));
        return Value::Obj(arr);
      }
      default: return Value();
    }
  }

  bool Named(Vm& vm, std::string_view name, const char* what) const {
    return vm.CaseSensitive() ? name == what : EqualsFolded(name, what);
  }

  // The values are worked out at each read instead of being stored as properties. Both byte counts
  // give the total, since Play reads the whole file before it starts the playback.
  bool GetComputed(Vm& vm, std::string_view name, Value& out) override {
    if (Named(vm, name, "time")) out = Value::Number(playback->Time());
    else if (Named(vm, name, "bufferLength")) out = Value::Number(playback->BufferLength(bufferTime));
    else if (Named(vm, name, "bufferTime")) out = Value::Number(bufferTime);
    else if (Named(vm, name, "bytesLoaded") || Named(vm, name, "bytesTotal"))
      out = Value::Number(static_cast<double>(playback->BytesTotal()));
    else if (Named(vm, name, "currentFps")) out = Value::Number(playback->CurrentFps());
    else return false;
    return true;
  }
  // Returns true for the computed names and drops the value, which makes them read-only;
  // bufferTime changes through setBufferTime instead.
  bool SetComputed(Vm& vm, std::string_view name, const Value&) override { return HasComputed(vm, name); }
  bool HasComputed(Vm& vm, std::string_view name) override {
    Value ignored;
    return GetComputed(vm, name, ignored);
  }
  // Adds the file's bytes, which sizeof does not count because they are held through the playback.
  size_t Footprint() const override { return sizeof(*this) + playback->BytesTotal(); }
};

NetStreamObject* Stream(const Value& self) {
  Object* o = self.AsObject();
  return o ? dynamic_cast<NetStreamObject*>(o) : nullptr;
}

Value Play(Vm& vm, Value self, Args args) {
  NetStreamObject* s = Stream(self);
  Runtime* rt = Runtime::Of(vm);
  if (!s || !rt) return Value();
  std::string url = vm.ToString(args[0]);
  vm.Charge(url.size());
  auto data = std::make_shared<std::vector<uint8_t>>();
  // The null test comes first, so play(null) never tries to read a file named after the converted
  // value.
  const bool read = !args[0].IsNullish() && rt->ReadLocalFile(url, *data);
  // The file's sound goes to the movie's mixer (it stays silent while sound is off).
  if (rt->sound && !s->sink) {
    // Made once and kept, so later plays on this stream reuse the same sink.
    s->sink = std::make_shared<FlvSound>(*rt->sound);
    s->playback->SetAudioSink(s->sink);
  }
  // A file that could not be read is passed on as a null pointer, not as an empty buffer.
  s->playback->Play(read ? std::move(data) : nullptr);
  rt->AddClocked(s);
  return Value();
}

Value Pause(Vm& vm, Value self, Args args) {
  // Three cases: no argument or undefined gives -1, a true value 1, a false value 0. So pause()
  // stays distinct from pause(false).
  if (NetStreamObject* s = Stream(self)) s->playback->Pause(args.size() == 0 || args[0].IsUndefined() ? -1 : vm.ToBool(args[0]) ? 1 : 0);
  return Value();
}

Value Seek(Vm& vm, Value self, Args args) {
  if (NetStreamObject* s = Stream(self)) s->playback->Seek(vm.ToNumber(args[0]));
  return Value();
}

Value Close(Vm&, Value self, Args) {
  if (NetStreamObject* s = Stream(self)) s->playback->Close();
  return Value();
}

Value SetBufferTime(Vm& vm, Value self, Args args) {
  if (NetStreamObject* s = Stream(self)) {
    double t = vm.ToNumber(args[0]);
    // NaN, infinities and negative times become 0: setBufferTime(-2) stores 0, setBufferTime(1.5)
    // stores 1.5.
    s->bufferTime = std::isfinite(t) && t > 0 ? t : 0;
  }
  return Value();
}

Value Construct(Vm&, Value self, Args) { return self; }

}  // namespace

void SetStreamShownIn(const Value& stream, Instance* video) {
  if (NetStreamObject* s = Stream(stream)) s->shownIn = video;
}

std::shared_ptr<video::StreamPlayback> StreamPlaybackOf(const Value& v) {
  NetStreamObject* s = Stream(v);
  return s ? s->playback : nullptr;
}

void InstallNetStream(Vm& vm) {
  Realm& r = vm.realm();
  Object* proto = NewProto(vm, "NetStream");
  // The allocator makes the native object for this prototype, so Construct can return self
  // unchanged and Stream's cast succeeds on it.
  r.allocators.emplace_back(proto, [](Vm& v, Object* p) -> Object* { return v.heap().New<NetStreamObject>(p); });
  vm.DefineClass(vm.global(), "NetStream", Construct, Construct, proto);
  vm.DefineMethod(proto, "play", Play);
  vm.DefineMethod(proto, "pause", Pause);
  vm.DefineMethod(proto, "seek", Seek);
  vm.DefineMethod(proto, "close", Close);
  vm.DefineMethod(proto, "setBufferTime", SetBufferTime);
}

}  // namespace lumadex::swf::avm1
