#pragma once
// The garbage-collected heap of script objects. Every AVM1 object, function, string and
// display object is a Cell; a collection marks what is reachable from the roots (the
// global object, the display list, timers, queued actions and whatever the engine pins)
// and deletes the rest, so cycles (a prototype's constructor pointing back at its
// function, clip.owner = this, closures) cost nothing after they become unreachable.
//
// Collections run only at safe points, when no script is running: between the scripts of
// a frame and at the end of a frame. Native code may therefore hold raw Cell pointers for
// as long as it runs.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace lumadex::swf::avm1 {

class Heap;
class Tracer;

class Cell {
 public:
  Cell() = default;
  Cell(const Cell&) = delete;
  Cell& operator=(const Cell&) = delete;
  virtual ~Cell() = default;
  // Marks every cell this one refers to.
  virtual void Trace(Tracer&) {}
  // A rough size in bytes, for deciding when to collect.
  virtual size_t Footprint() const { return 64; }

 private:
  friend class Heap;
  friend class Tracer;
  bool marked_ = false;
};

class Tracer {
 public:
  void Mark(const Cell* c) {
    if (c && !c->marked_) {
      const_cast<Cell*>(c)->marked_ = true;
      stack_.push_back(const_cast<Cell*>(c));
    }
  }

 private:
  friend class Heap;
  std::vector<Cell*> stack_;
};

class Heap {
 public:
  Heap() = default;
  Heap(const Heap&) = delete;
  Heap& operator=(const Heap&) = delete;
  ~Heap();

  template <class T, class... A>
  T* New(A&&... args) {
    T* c = new T(std::forward<A>(args)...);
    cells_.push_back(c);
    allocated_ += c->Footprint();
    return c;
  }

  // Things outside the heap that hold cells: each provider marks its cells when asked.
  using RootProvider = std::function<void(Tracer&)>;
  int AddRoots(RootProvider p);
  void RemoveRoots(int id);
  // Cells the host holds on to; counted, so nested pins are fine.
  void Pin(Cell* c) { if (c) ++pins_[c]; }
  void Unpin(Cell* c);

  // Collects when enough was allocated since the last collection. Call at safe points.
  bool MaybeCollect();
  void Collect();

  size_t CellCount() const { return cells_.size(); }
  size_t Collections() const { return collections_; }

 private:
  std::vector<Cell*> cells_;
  std::vector<std::pair<int, RootProvider>> providers_;
  std::unordered_map<Cell*, int> pins_;
  int nextProvider_ = 1;
  size_t allocated_ = 0;      // bytes since the last collection
  size_t liveBytes_ = 0;      // after the last collection
  size_t collections_ = 0;
};

// Keeps a cell alive while the holder exists (host-side references).
template <class T>
class Pinned {
 public:
  Pinned() = default;
  Pinned(Heap& h, T* c) : heap_(&h), cell_(c) { heap_->Pin(cell_); }
  Pinned(const Pinned&) = delete;
  Pinned& operator=(const Pinned&) = delete;
  Pinned(Pinned&& o) noexcept : heap_(o.heap_), cell_(o.cell_) { o.cell_ = nullptr; }
  Pinned& operator=(Pinned&& o) noexcept {
    if (this != &o) {
      Reset();
      heap_ = o.heap_;
      cell_ = o.cell_;
      o.cell_ = nullptr;
    }
    return *this;
  }
  ~Pinned() { Reset(); }
  void Reset() {
    if (heap_ && cell_) heap_->Unpin(cell_);
    cell_ = nullptr;
  }
  T* get() const { return cell_; }
  T* operator->() const { return cell_; }
  explicit operator bool() const { return cell_ != nullptr; }

 private:
  Heap* heap_ = nullptr;
  T* cell_ = nullptr;
};

}  // namespace lumadex::swf::avm1
