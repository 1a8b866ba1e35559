#include "player/swf/avm1/Heap.h"

#include <algorithm>

namespace lumadex::swf::avm1 {

namespace {
// Below this the heap never collects; above it, a collection follows once as much again
// as survived the last one has been allocated (the heap at most doubles between them).
constexpr size_t kMinCollectBytes = 4u << 20;
}  // namespace

Heap::~Heap() {
  for (Cell* c : cells_) delete c;
}

int Heap::AddRoots(RootProvider p) {
  int id = nextProvider_++;
  providers_.emplace_back(id, std::move(p));
  return id;
}

void Heap::RemoveRoots(int id) {
  providers_.erase(std::remove_if(providers_.begin(), providers_.end(), [&](const auto& e) { return e.first == id; }),
                   providers_.end());
}

void Heap::Unpin(Cell* c) {
  auto it = pins_.find(c);
  if (it != pins_.end() && --it->second <= 0) pins_.erase(it);
}

bool Heap::MaybeCollect() {
  if (allocated_ < std::max(kMinCollectBytes, liveBytes_)) return false;
  Collect();
  return true;
}

void Heap::Collect() {
  Tracer t;
  for (auto& [id, p] : providers_) p(t);
  for (auto& [c, n] : pins_) t.Mark(c);
  while (!t.stack_.empty()) {
    Cell* c = t.stack_.back();
    t.stack_.pop_back();
    c->Trace(t);
  }
  size_t live = 0;
  size_t kept = 0;
  for (Cell* c : cells_) {
    if (c->marked_) {
      c->marked_ = false;
      live += c->Footprint();
      cells_[kept++] = c;
    } else {
      delete c;
    }
  }
  cells_.resize(kept);
  liveBytes_ = live;
  allocated_ = 0;
  ++collections_;
}

}  // namespace lumadex::swf::avm1
