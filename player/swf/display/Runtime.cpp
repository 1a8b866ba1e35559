#include "player/swf/display/Runtime.h"

#include <algorithm>
#include <cmath>

#include "player/swf/avm1/Interpreter.h"
#include "player/swf/avm1/builtins/Builtins.h"
#include "player/swf/display/TextBinding.h"
#include "player/swf/sound/MovieSound.h"

namespace lumadex::swf {

using avm1::Value;

namespace {
// Scripts queued by one run; more means a script keeps re-triggering itself.
constexpr size_t kMaxQueuedPerRun = 200000;
// Actions a frame may run before its scripts are stopped (Flash asks the user to stop a
// script that runs too long; the saver cannot ask, so it stops it).
constexpr uint64_t kFrameBudget = 1'000'000;
// Timers that may wait at once.
constexpr size_t kMaxTimers = 10000;
}  // namespace

Runtime::Runtime(std::shared_ptr<const Movie> movie) : movie_(std::move(movie)) {
  vm_ = std::make_unique<avm1::Vm>(heap_, *this, movie_->version);
  vm_->SetScriptRunner(&avm1::Interpreter::RunFunction);
  heap_.AddRoots([this](avm1::Tracer& t) { TraceRoots(t); });
  avm1::InstallBuiltins(*vm_);
  root_ = NewInstance(nullptr, nullptr, 0);
  root_->timeline = &movie_->root;
  root_->movie = movie_.get();
  root_->level = 0;
  levels_[0] = root_;
  background = movie_->background;
  if (movie_->frameRate > 0) frameMs = 1000.0 / movie_->frameRate;
}

Runtime::~Runtime() {
  // Flash writes shared objects back when the movie closes.
  trace_ = nullptr;
  avm1::FlushSharedObjects(*vm_);
}

void Runtime::TraceRoots(avm1::Tracer& t) {
  for (auto& [n, l] : levels_) t.Mark(l);
  for (Instance* i : execList_) t.Mark(i);
  for (Instance* i : unloading_) t.Mark(i);
  for (const Queued& q : queue_) {
    t.Mark(q.clip);
    t.Mark(q.self);
    q.fn.Trace(t);
    for (const Value& v : q.args) v.Trace(t);
  }
  for (const Timer& tm : timers_) {
    t.Mark(tm.target);
    tm.fn.Trace(t);
    for (const Value& v : tm.args) v.Trace(t);
  }
  for (auto& [n, c] : registeredClasses) t.Mark(c);
  for (const PendingLoad& l : loads_) t.Mark(l.target);
  for (const PendingClipLoad& l : clipLoads_) {
    t.Mark(l.loader);
    t.Mark(l.target);
  }
  for (auto& [k, so] : sharedObjects) t.Mark(so);
  for (ClockedObject* o : clocked_) t.Mark(o);
  t.Mark(hover_);
  t.Mark(focus_);
  t.Mark(selecting_);
  t.Mark(pressed_);
  t.Mark(drag_.clip);
  if (sound) sound->Trace(t);
}

void Runtime::StopAllSounds() {
  if (sound) sound->StopAll();
}

int Runtime::VersionOf(const Instance* i) const {
  for (const Instance* p = i; p; p = p->parent)
    if (p->movie) return p->movie->version;
  return movie_->version;
}

Instance* Runtime::RootOf(Instance* clip) {
  // A clip whose _lockroot is set is the root of everything inside it.
  Instance* r = clip;
  while (r && r->parent && !r->lockRoot) r = r->parent;
  return r ? r : root_;
}

avm1::Object* Runtime::RootOf(avm1::Object* clip) {
  if (clip && clip->Kind() == avm1::ObjectKind::kDisplay) return RootOf(static_cast<Instance*>(clip));
  return root_;
}

avm1::Object* Runtime::Level(int n) {
  auto it = levels_.find(n);
  return it == levels_.end() ? nullptr : it->second;
}

void Runtime::RefreshBudget() { vm_->SetBudget(kFrameBudget); }

void Runtime::Start() {
  vm_->SetBudget(kFrameBudget);
  if (root_->frame < 0 && root_->TotalFrames() > 0) {
    execList_.push_back(root_);
    RunFrameTags(*root_, 0, true);
  }
  root_->loaded = true;
  RunQueue();
  RunLoads();
  RunClipLoads();
  heap_.MaybeCollect();
}

void Runtime::Tick() {
  ++tick_;
  leftButtons_.clear();
  timeMs_ += frameMs;
  vm_->SetBudget(kFrameBudget);
  // Clips that stayed for their unload handlers during the last frame go now.
  FinishUnloads();
  // Sounds that ended since the last frame tell their Sound objects first.
  avm1::QueueSoundEvents(*vm_);
  AdvanceClocked();
  // Every timeline, newest first; those made during this pass wait for the next frame.
  size_t n = execList_.size();
  for (size_t k = n; k-- > 0;) {
    if (k >= execList_.size()) continue;
    Instance* clip = execList_[k];
    if (!clip->removed && !Unloading(clip)) RunFrame(*clip);
  }
  execList_.erase(std::remove_if(execList_.begin(), execList_.end(), [](Instance* i) { return i->removed; }),
                  execList_.end());
  RunQueue();
  RunTimers();
  RunLoads();
  RunClipLoads();
  heap_.MaybeCollect();
}

void Runtime::QueueActions(Instance* clip, const avm1::Code& code) {
  if (clip && code && !code->empty()) {
    Queued q;
    q.clip = clip;
    q.code = code;
    queue_.push_back(std::move(q));
  }
}

void Runtime::AddClocked(ClockedObject* o) {
  if (o && std::find(clocked_.begin(), clocked_.end(), o) == clocked_.end()) clocked_.push_back(o);
}

void Runtime::AdvanceClocked() {
  std::vector<ClockedObject*> now = clocked_;
  for (ClockedObject* o : now)
    if (!o->Advance(*this, frameMs)) clocked_.erase(std::find(clocked_.begin(), clocked_.end(), o));
}

void Runtime::QueueMethod(Instance* clip, const std::string& name) {
  if (!clip) return;
  Queued q;
  q.clip = clip;
  q.method = name;
  queue_.push_back(std::move(q));
}

void Runtime::QueueCall(avm1::Object* self, Value fn, std::string method, std::vector<Value> args) {
  if (!self) return;
  Queued q;
  q.self = self;
  q.fn = fn;
  q.method = std::move(method);
  q.args = std::move(args);
  queue_.push_back(std::move(q));
}

void Runtime::FireClipEvent(Instance& clip, uint32_t event, const char* method) {
  for (const auto& ca : clip.place.clipActions)
    if (ca.events & event) QueueActions(&clip, ca.actions);
  if (method) QueueMethod(&clip, method);
}

void Runtime::RunQueue() {
  for (size_t i = 0; i < queue_.size() && i < kMaxQueuedPerRun; ++i) {
    Queued q = queue_[i];
    // Unload handlers still run for the clip that goes, which stands as it was for them.
    const bool gone = q.clip && q.clip->removed;
    if (gone && !q.unload && (q.code || q.method != "onUnload")) continue;
    // A clip that waits to go runs its unload handlers only.
    if (!gone && !q.unload && Unloading(q.clip)) continue;
    struct Restore {
      Instance* clip;
      ~Restore() {
        if (clip) clip->removed = true;
      }
    } restore{gone && q.unload ? q.clip : nullptr};
    if (restore.clip) restore.clip->removed = false;
    if (q.code) {
      avm1::Interpreter::RunActions(*vm_, *this, q.clip, q.code);
    } else if (!q.method.empty() || q.fn.IsObject()) {
      avm1::Object* self = q.self ? q.self : q.clip;
      if (!self) continue;
      Value fn = q.fn.IsObject() ? q.fn : vm_->GetProperty(self, q.method);
      if (fn.IsObject()) {
        avm1::VersionScope version(*vm_, q.clip ? VersionOf(q.clip) : movie_->version);
        vm_->Call(fn, Value::Obj(self), avm1::Args(q.args));
        if (vm_->Throwing()) {
          Value e = vm_->TakeException();
          Trace("Warning: Uncaught exception, " + vm_->ToString(e));
        }
        vm_->aborting = false;
      }
    }
  }
  queue_.clear();
  UpdateBoundTexts(*root_);
}

int Runtime::AddTimer(avm1::Object* target, Value fn, std::string method, double ms, std::vector<Value> args,
                      bool once) {
  if (timers_.size() >= kMaxTimers) return 0;
  Timer t;
  t.id = nextTimer_++;
  t.target = target;
  t.fn = fn;
  t.method = std::move(method);
  // Flash runs intervals no more often than every 10 ms or so; each waits at least a frame.
  t.interval = std::isfinite(ms) ? std::max(ms, 1.0) : 1e12;
  t.due = timeMs_ + t.interval;
  t.args = std::move(args);
  t.once = once;
  timers_.push_back(std::move(t));
  return timers_.back().id;
}

bool Runtime::RemoveTimer(int id) {
  auto it = std::find_if(timers_.begin(), timers_.end(), [&](const Timer& t) { return t.id == id; });
  if (it == timers_.end()) return false;
  timers_.erase(it);
  return true;
}

void Runtime::RunTimers() {
  // Each due timer runs once per frame at most: a 1 ms interval cannot take over a frame.
  std::vector<int> due;
  for (const Timer& t : timers_)
    if (t.due <= timeMs_) due.push_back(t.id);
  for (int id : due) {
    auto it = std::find_if(timers_.begin(), timers_.end(), [&](const Timer& t) { return t.id == id; });
    if (it == timers_.end()) continue;
    Timer t = *it;
    if (t.once) timers_.erase(it);
    else it->due = std::max(it->due + it->interval, timeMs_ + 1e-9);
    Value fn = t.fn;
    Value self = t.target ? Value::Obj(t.target) : Value();
    if (!t.method.empty() && t.target) fn = vm_->GetProperty(t.target, t.method);
    vm_->SetBudget(kFrameBudget);
    vm_->Call(fn, self, avm1::Args(t.args));
    if (vm_->Throwing()) {
      Value e = vm_->TakeException();
      Trace("Warning: Uncaught exception, " + vm_->ToString(e));
    }
    vm_->aborting = false;
  }
  if (!due.empty()) {
    RunQueue();
  }
}

void Runtime::GetUrl(const std::string& url, const std::string& target, int method, Instance* from) {
  // loadVariables and loadVariablesNum: the target names the clip or level.
  if (method & kGetUrlLoadVariables) {
    if (Instance* clip = ResolvePath(from ? from : root_, target)) QueueVariablesLoad(clip, url);
    return;
  }
  static const char kFs[] = "fscommand:";
  if (url.size() >= sizeof kFs - 1 && avm1::EqualsFolded(std::string_view(url).substr(0, sizeof kFs - 1), kFs)) {
    if (fscommand_) fscommand_(url.substr(sizeof kFs - 1), target);
    return;
  }
  // loadMovie and loadMovieNum: a level by name, or the clip the target names; an empty
  // address unloads it.
  int level = -1;
  if (target.size() > 6 && avm1::EqualsFolded(std::string_view(target).substr(0, 6), "_level")) {
    level = 0;
    for (size_t k = 6; k < target.size() && level >= 0; ++k)
      level = target[k] >= '0' && target[k] <= '9' && level < 100000 ? level * 10 + (target[k] - '0') : -1;
  }
  Instance* clip = nullptr;
  if (level < 0 && (method & kGetUrlTargetIsClip)) clip = ResolvePath(from ? from : root_, target);
  if (level < 0 && !clip) return;  // other addresses would open a browser window
  if (url.empty()) UnloadClip(clip, level);
  else QueueClipLoad(nullptr, clip, level, url);
}

void Runtime::UpdateBoundTexts(Instance& clip) { BindTextFields(*this, clip); }

Matrix Runtime::WorldMatrix(const Instance& i) const {
  Matrix m = i.place.matrix;
  for (const Instance* p = i.parent; p; p = p->parent) m = p->place.matrix * m;
  return m;
}

Instance* Runtime::ResolvePath(Instance* from, const std::string& path) {
  if (!from) return nullptr;
  Instance* cur = from;
  size_t i = 0;
  if (!path.empty() && path[0] == '/') {
    cur = RootOf(from);
    i = 1;
  }
  while (i < path.size() && cur) {
    size_t j = path.find_first_of("/.", i);
    if (path.compare(i, 2, "..") == 0) j = i + 2;
    if (j == std::string::npos) j = path.size();
    std::string part = path.substr(i, j - i);
    i = j + 1;
    if (part.empty() || part == "this") continue;
    if (avm1::EqualsFolded(part, "_root")) cur = RootOf(cur);
    else if (part.size() > 6 && avm1::EqualsFolded(part.substr(0, 6), "_level"))
      cur = static_cast<Instance*>(Level(std::atoi(part.c_str() + 6)));
    else if (part == ".." || avm1::EqualsFolded(part, "_parent")) cur = cur->parent;
    else cur = cur->NamedObject(part, false);
  }
  return cur;
}

}  // namespace lumadex::swf
