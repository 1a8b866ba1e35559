// Loads that scripts start (XML.load, LoadVars.load, loadVariables): queued while the
// frame's scripts run and answered once they are done, from files beside the movie.
#include "player/swf/avm1/builtins/Builtins.h"
#include "player/swf/avm1/builtins/DataLoading.h"
#include "player/swf/display/Runtime.h"

namespace lumadex::swf {

using avm1::Value;

namespace {
// Loads that may wait at once; a script asking for more gets false.
constexpr size_t kMaxPendingLoads = 1000;
}  // namespace

bool Runtime::QueueDataLoad(avm1::Object* target, const std::string& url) {
  if (!target || loads_.size() >= kMaxPendingLoads) return false;
  loads_.push_back({target, url, false});
  return true;
}

bool Runtime::QueueVariablesLoad(Instance* clip, const std::string& url) {
  if (!clip || loads_.size() >= kMaxPendingLoads) return false;
  loads_.push_back({clip, url, true});
  return true;
}

void Runtime::RunLoads() {
  if (loads_.empty()) return;
  // Loads that the handlers start wait for the next frame.
  std::vector<PendingLoad> batch;
  batch.swap(loads_);
  avm1::Object* system = vm_->GetProperty(vm_->global(), "System").AsObject();
  bool useCodepage = system && vm_->ToBool(vm_->GetProperty(system, "useCodepage"));
  std::vector<uint8_t> bytes;
  for (const PendingLoad& l : batch) {
    bool ok = ReadLocalFile(l.url, bytes);
    if (l.variables) {
      auto* clip = static_cast<Instance*>(l.target);
      if (!ok || clip->removed) continue;
      avm1::VersionScope version(*vm_, VersionOf(clip));
      RefreshBudget();
      avm1::DecodeVariables(*vm_, clip, avm1::TextFromFile(bytes, useCodepage));
      if (vm_->Throwing()) vm_->TakeException();
      vm_->aborting = false;
      FireClipEvent(*clip, kEventData, "onData");
      continue;
    }
    Queued q;
    q.self = l.target;
    q.method = "onData";
    if (ok) {
      auto size = Value::Number(static_cast<double>(bytes.size()));
      avm1::SetLoadState(l.target, "_bytesLoaded", size);
      avm1::SetLoadState(l.target, "_bytesTotal", size);
      q.args.push_back(vm_->Str(avm1::TextFromFile(bytes, useCodepage)));
    } else {
      q.args.push_back(Value());
    }
    queue_.push_back(std::move(q));
  }
  RefreshBudget();
  RunQueue();
}

}  // namespace lumadex::swf
