#include "player/swf/display/Runtime.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "player/swf/avm1/Avm1.h"
#include "player/swf/model/Morph.h"
#include "player/swf/render/FlatShape.h"

namespace lumadex::swf {

namespace {

// A sprite that places itself (directly or through others) would nest without end.
constexpr int kMaxNesting = 64;
// Scripts queued by one tick; more means a script keeps re-triggering itself.
constexpr size_t kMaxQueuedPerRun = 100000;

enum class PlaceOp { kIgnore, kNew, kModify };

PlaceOp Classify(const PlaceState* existing, const PlaceTag& p) {
  if (p.hasChar) {
    if (p.move && existing && existing->charId == p.charId) return PlaceOp::kModify;
    return PlaceOp::kNew;
  }
  if (p.move && existing) return PlaceOp::kModify;
  return PlaceOp::kIgnore;
}

void ApplyFields(PlaceState& s, const PlaceTag& p) {
  if (p.hasMatrix) s.matrix = p.matrix;
  if (p.hasCx) s.cx = p.cx;
  if (p.hasRatio) s.ratio = p.ratio;
  if (p.hasName) s.name = p.name;
  if (p.hasClipDepth) s.clipDepth = p.clipDepth;
  ApplyPlaceEffects(s.effects, p);
  if (p.hasVisible) s.visible = p.visible;
}

PlaceState NewState(const PlaceState* existing, const PlaceTag& p, int frame) {
  // A "move" that swaps the character keeps the old object's placement.
  PlaceState s = (p.move && existing) ? *existing : PlaceState{};
  s.charId = p.charId;
  s.placedFrame = frame;
  s.clipActions = p.clipActions;
  ApplyFields(s, p);
  return s;
}

std::string StripHtml(const std::string& s) {
  std::string out;
  bool inTag = false;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (inTag) {
      if (c == '>') inTag = false;
      continue;
    }
    if (c == '<') {
      // Paragraph and line-break tags end a line.
      if (s.compare(i, 3, "<br") == 0 || s.compare(i, 3, "<BR") == 0 || s.compare(i, 4, "</p>") == 0 ||
          s.compare(i, 4, "</P>") == 0)
        out.push_back('\n');
      inTag = true;
      continue;
    }
    if (c == '&') {
      static const std::pair<const char*, char> ents[] = {
          {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}, {"&nbsp;", ' '}};
      bool done = false;
      for (auto& [name, ch] : ents) {
        size_t len = std::char_traits<char>::length(name);
        if (s.compare(i, len, name) == 0) {
          out.push_back(ch);
          i += len - 1;
          done = true;
          break;
        }
      }
      if (done) continue;
    }
    out.push_back(c);
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

}  // namespace

Value Value::Clip(const std::shared_ptr<Instance>& i) {
  Value v;
  v.type = kClip;
  v.clip = i;
  return v;
}

Instance* Instance::ChildByName(const std::string& n) const {
  for (const auto& [d, c] : children) {
    if (c->place.name.size() != n.size()) continue;
    bool same = true;
    for (size_t k = 0; k < n.size() && same; ++k)
      same = std::tolower(static_cast<unsigned char>(n[k])) ==
             std::tolower(static_cast<unsigned char>(c->place.name[k]));
    if (same) return c.get();
  }
  return nullptr;
}

Runtime::Runtime(std::shared_ptr<const Movie> movie) : movie_(std::move(movie)) {
  root_ = std::make_shared<Instance>();
  root_->timeline = &movie_->root;
  root_->serial = nextSerial_++;
  root_->place.name = "_level0";
  background = movie_->background;
}

void Runtime::Start() {
  if (root_->frame < 0 && root_->TotalFrames() > 0) RunFrameTags(*root_, 0, true);
  RunQueue();
}

void Runtime::Tick() {
  ++tick_;
  Advance(*root_);
  RunQueue();
}

std::shared_ptr<Instance> Runtime::NewInstance(const Character* def, Instance* parent, int depth) {
  if (!def || (parent && parent->nesting + 1 > kMaxNesting)) return nullptr;
  auto i = std::make_shared<Instance>();
  i->def = def;
  i->parent = parent;
  i->depth = depth;
  i->nesting = parent ? parent->nesting + 1 : 0;
  i->serial = nextSerial_++;
  i->bornTick = tick_;
  if (def->kind == CharKind::kSprite) i->timeline = &static_cast<const SpriteDef*>(def)->timeline;
  if (def->kind == CharKind::kEditText) {
    auto* e = static_cast<const EditTextDef*>(def);
    i->text = e->html ? StripHtml(e->initialText) : e->initialText;
  }
  return i;
}

void Runtime::InitTimeline(Instance& clip) {
  if (clip.Kind() == CharKind::kButton) SetButtonState(clip, 0);
  FireEvents(clip, 0x01);  // onClipEvent(load)
  if (clip.IsTimeline() && clip.frame < 0 && clip.TotalFrames() > 0) RunFrameTags(clip, 0, true);
}

void Runtime::RunFrameTags(Instance& clip, int f, bool actions) {
  if (!clip.timeline || f < 0 || f >= clip.TotalFrames()) return;
  clip.frame = f;
  for (const ControlTag& t : clip.timeline->frames[static_cast<size_t>(f)].tags) {
    switch (t.kind) {
      case ControlTag::kPlace: ApplyPlace(clip, t.place, f); break;
      case ControlTag::kRemove: RemoveAt(clip, t.depth); break;
      case ControlTag::kBackground: background = t.color; break;
      case ControlTag::kDoAction:
        if (t.initAction) {
          if (initDone_.insert(t.actions.get()).second) {
            // Init actions run once, now; they get a budget of their own.
            instructionBudget = std::max<uint64_t>(instructionBudget, 100'000);
            Avm1 vm(*this);
            vm.Run(clip.shared_from_this(), t.actions);
          }
        } else if (actions) {
          Enqueue(clip.shared_from_this(), t.actions);
        }
        break;
    }
  }
}

void Runtime::ApplyPlace(Instance& clip, const PlaceTag& p, int frame) {
  auto it = clip.children.find(p.depth);
  Instance* existing = it == clip.children.end() ? nullptr : it->second.get();
  switch (Classify(existing ? &existing->place : nullptr, p)) {
    case PlaceOp::kIgnore: return;
    case PlaceOp::kModify: ApplyFields(existing->place, p); return;
    case PlaceOp::kNew: break;
  }
  const Character* def = movie_->Find(p.charId);
  if (!def) return;  // an undefined character: the tag has nothing to place
  PlaceState st = NewState(existing ? &existing->place : nullptr, p, frame);
  auto inst = NewInstance(def, &clip, p.depth);
  if (!inst) return;
  if (existing) RemoveAt(clip, p.depth);
  inst->place = std::move(st);
  clip.children[p.depth] = inst;
  InitTimeline(*inst);
}

void Runtime::RemoveAt(Instance& clip, int depth) {
  auto it = clip.children.find(depth);
  if (it == clip.children.end()) return;
  auto inst = it->second;
  clip.children.erase(it);
  FireEvents(*inst, 0x04);  // onClipEvent(unload)
  // Mark the whole subtree so that scripts holding references see them gone.
  std::vector<Instance*> stack{inst.get()};
  while (!stack.empty()) {
    Instance* i = stack.back();
    stack.pop_back();
    i->removed = true;
    for (auto& [d, c] : i->children) stack.push_back(c.get());
  }
}

void Runtime::Rebuild(Instance& clip, int target) {
  std::map<int, PlaceState> sim;
  for (int f = 0; f <= target; ++f) {
    for (const ControlTag& t : clip.timeline->frames[static_cast<size_t>(f)].tags) {
      if (t.kind == ControlTag::kRemove) {
        sim.erase(t.depth);
      } else if (t.kind == ControlTag::kPlace) {
        const PlaceTag& p = t.place;
        auto it = sim.find(p.depth);
        PlaceState* ex = it == sim.end() ? nullptr : &it->second;
        switch (Classify(ex, p)) {
          case PlaceOp::kIgnore: break;
          case PlaceOp::kModify: ApplyFields(*ex, p); break;
          case PlaceOp::kNew:
            if (movie_->Find(p.charId)) sim[p.depth] = NewState(ex, p, f);
            break;
        }
      } else if (t.kind == ControlTag::kBackground) {
        background = t.color;
      }
    }
  }
  // Keep the instances that a forward run would still have (same character placed by the
  // same frame); everything else is removed and created afresh.
  std::vector<int> depths;
  for (auto& [d, c] : clip.children) depths.push_back(d);
  for (int d : depths) {
    auto s = sim.find(d);
    auto& inst = clip.children[d];
    if (s == sim.end() || s->second.charId != inst->place.charId ||
        s->second.placedFrame != inst->place.placedFrame) {
      RemoveAt(clip, d);
    } else {
      inst->place = s->second;
    }
  }
  clip.frame = target;
  for (auto& [d, st] : sim) {
    if (clip.children.count(d)) continue;
    auto inst = NewInstance(movie_->Find(st.charId), &clip, d);
    if (!inst) continue;
    inst->place = st;
    clip.children[d] = inst;
    InitTimeline(*inst);
  }
  for (const ControlTag& t : clip.timeline->frames[static_cast<size_t>(target)].tags) {
    if (t.kind != ControlTag::kDoAction) continue;
    if (!t.initAction) Enqueue(clip.shared_from_this(), t.actions);
  }
}

void Runtime::Goto(Instance& clip, int frame, bool play) {
  // A goto replays tags and creates objects: scripts pay for it from their budget, so two
  // frames that jump to each other cannot keep a tick busy.
  instructionBudget = instructionBudget > 256 ? instructionBudget - 256 : 0;
  int total = clip.TotalFrames();
  if (total == 0) return;
  frame = std::clamp(frame, 0, total - 1);
  clip.playing = play;
  if (frame == clip.frame) return;
  if (frame > clip.frame) {
    for (int f = clip.frame + 1; f <= frame; ++f) RunFrameTags(clip, f, f == frame);
  } else {
    Rebuild(clip, frame);
  }
}

void Runtime::Advance(Instance& clip) {
  if (&clip != root_.get() && clip.bornTick == tick_) return;  // showed its first frame already
  if (clip.playing) {
    int total = clip.TotalFrames();
    if (total > 1) {
      int next = clip.frame + 1;
      if (next < total) {
        RunFrameTags(clip, next, true);
      } else if (&clip == root_.get() && !loop) {
        clip.playing = false;
      } else {
        Rebuild(clip, 0);
      }
    }
  }
  FireEvents(clip, 0x02);  // onClipEvent(enterFrame)
  std::vector<std::shared_ptr<Instance>> kids;
  kids.reserve(clip.children.size());
  for (auto& [d, c] : clip.children) kids.push_back(c);
  for (auto& k : kids)
    if (!k->removed && (k->IsTimeline() || !k->children.empty())) Advance(*k);
}

void Runtime::FireEvents(Instance& clip, uint32_t mask) {
  for (const auto& ca : clip.place.clipActions)
    if (ca.events & mask) Enqueue(clip.shared_from_this(), ca.actions);
}

void Runtime::Enqueue(const std::shared_ptr<Instance>& target, ActionBlock code) {
  if (code && !code->empty()) queue_.push_back({target, std::move(code)});
}

void Runtime::RunQueue() {
  // Enough for any real movie's frame scripts; a script that runs past it is stopped, as
  // Flash stops a script that hangs, so the saver never freezes.
  instructionBudget = 500'000;
  for (size_t i = 0; i < queue_.size() && i < kMaxQueuedPerRun && instructionBudget > 0; ++i) {
    Queued q = queue_[i];
    auto t = q.target.lock();
    if (!t || t->removed) continue;
    Avm1 vm(*this);
    vm.Run(t, q.code);
  }
  queue_.clear();
  UpdateBoundTexts(*root_);
}

// A text field with a variable name shows that variable of its timeline ("path:name" or
// a dotted path also work); a variable not yet set takes the field's own text.
void Runtime::UpdateBoundTexts(Instance& clip) {
  for (auto& [d, c] : clip.children) {
    if (c->Kind() == CharKind::kEditText) {
      const auto* e = static_cast<const EditTextDef*>(c->def);
      if (e->variable.empty()) continue;
      std::string path, name = e->variable;
      size_t sep = name.find_last_of(":.");
      if (sep != std::string::npos) {
        path = name.substr(0, sep);
        name = name.substr(sep + 1);
      }
      Instance* owner = path.empty() ? &clip : ResolvePath(&clip, path);
      if (!owner || name.empty()) continue;
      auto it = owner->vars.find(name);
      if (it == owner->vars.end()) owner->vars[name] = Value::Str(c->text);
      else if (it->second.type != Value::kUndefined) c->text = Avm1::ToString(it->second, movie_->version);
    } else if (!c->children.empty()) {
      UpdateBoundTexts(*c);
    }
  }
}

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
    cur = root_.get();
    i = 1;
  }
  while (i < path.size() && cur) {
    size_t j = path.find_first_of("/.", i);
    // ".." is a component of its own in slash paths.
    if (path.compare(i, 2, "..") == 0) j = i + 2;
    if (j == std::string::npos) j = path.size();
    std::string part = path.substr(i, j - i);
    i = j + 1;
    if (part.empty() || part == "this") continue;
    if (part == "_root" || part == "_level0") cur = root_.get();
    else if (part == ".." || part == "_parent") cur = cur->parent;
    else cur = cur->ChildByName(part);
  }
  return cur;
}

// ------------------------------------------------------------------ mouse and buttons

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

bool Runtime::HitTest(const Instance& i, const Matrix& world, double x, double y, bool) const {
  if (!i.def) return false;
  switch (i.def->kind) {
    case CharKind::kShape: return ShapeHit(static_cast<const ShapeDef*>(i.def)->shape, world, x, y);
    case CharKind::kMorph: return ShapeHit(MorphShapeAt(*static_cast<const MorphDef*>(i.def), i.place.ratio), world, x, y);
    case CharKind::kText:
    case CharKind::kEditText: {
      Rect b = i.def->kind == CharKind::kText ? static_cast<const TextDef*>(i.def)->bounds
                                               : static_cast<const EditTextDef*>(i.def)->bounds;
      Matrix inv = world.Inverse();
      double lx = x, ly = y;
      inv.Apply(lx, ly);
      return lx >= b.xmin && lx <= b.xmax && ly >= b.ymin && ly <= b.ymax;
    }
    case CharKind::kButton: {
      auto* b = static_cast<const ButtonDef*>(i.def);
      for (const auto& rec : b->records) {
        if (!(rec.states & 0x08)) continue;
        const Character* c = movie_->Find(rec.charId);
        if (!c || c->kind == CharKind::kButton) continue;
        Instance tmp;
        tmp.def = c;
        if (HitTest(tmp, world * rec.matrix, x, y, false)) return true;
      }
      return false;
    }
    case CharKind::kSprite:
      for (const auto& [d, c] : i.children)
        if (HitTest(*c, world * c->place.matrix, x, y, false)) return true;
      return false;
    default: return false;
  }
}

Instance* Runtime::FindButtonAt(Instance& clip, const Matrix& parentWorld, double x, double y) {
  for (auto it = clip.children.rbegin(); it != clip.children.rend(); ++it) {
    Instance& c = *it->second;
    if (!c.place.visible || c.place.clipDepth) continue;
    Matrix w = parentWorld * c.place.matrix;
    if (c.Kind() == CharKind::kButton) {
      if (HitTest(c, w, x, y, true)) return &c;
    } else if (c.IsTimeline()) {
      if (Instance* b = FindButtonAt(c, w, x, y)) return b;
    }
  }
  return nullptr;
}

// A button's children are the characters of its current state's records; those that stay
// from one state to the next keep running (sprites in buttons animate).
void Runtime::SetButtonState(Instance& b, int state) {
  b.buttonState = state;
  const uint8_t bit = state == 0 ? 0x01 : state == 1 ? 0x02 : 0x04;
  auto* def = static_cast<const ButtonDef*>(b.def);
  std::map<int, const ButtonRecord*> want;
  for (size_t i = 0; i < def->records.size(); ++i) {
    const ButtonRecord& r = def->records[i];
    if (r.states & bit) want[r.depth] = &r;
  }
  std::vector<int> depths;
  for (auto& [d, c] : b.children) depths.push_back(d);
  for (int d : depths) {
    auto w = want.find(d);
    if (w == want.end() || w->second->charId != b.children[d]->place.charId) RemoveAt(b, d);
  }
  for (auto& [d, r] : want) {
    if (b.children.count(d)) continue;
    const Character* c = movie_->Find(r->charId);
    if (!c || c == b.def) continue;
    auto inst = NewInstance(c, &b, d);
    if (!inst) continue;
    inst->place.charId = r->charId;
    inst->place.matrix = r->matrix;
    inst->place.cx = r->cx;
    inst->place.effects = ButtonRecordEffects(*r);
    b.children[d] = inst;
    InitTimeline(*inst);
  }
}

void Runtime::RunButtonActions(Instance& button, uint16_t mask) {
  auto* b = static_cast<const ButtonDef*>(button.def);
  auto owner = button.parent ? button.parent->shared_from_this() : root_;
  for (const auto& a : b->actions)
    if (a.conditions & mask) Enqueue(owner, a.actions);
}

void Runtime::MouseMove(double x, double y) {
  mouseX_ = x;
  mouseY_ = y;
  Instance* hit = FindButtonAt(*root_, root_->place.matrix, x, y);
  auto prev = hover_.lock();
  if (prev && prev->removed) prev.reset();
  if (prev.get() != hit) {
    if (prev) {
      RunButtonActions(*prev, mouseDown_ ? 0x1000 : 0x0200);  // drag out / roll out
      SetButtonState(*prev, 0);
    }
    if (hit) {
      SetButtonState(*hit, mouseDown_ ? 2 : 1);
      RunButtonActions(*hit, mouseDown_ ? 0x2000 : 0x0100);  // drag in / roll over
      hover_ = hit->shared_from_this();
    } else {
      hover_.reset();
    }
  }
  RunQueue();
}

void Runtime::MouseButton(double x, double y, bool down) {
  MouseMove(x, y);
  auto h = hover_.lock();
  if (down && !mouseDown_) {
    mouseDown_ = true;
    if (h) {
      SetButtonState(*h, 2);
      RunButtonActions(*h, 0x0400);  // press
    }
  } else if (!down && mouseDown_) {
    mouseDown_ = false;
    if (h) {
      bool wasDown = h->buttonState == 2;
      SetButtonState(*h, 1);
      if (wasDown) RunButtonActions(*h, 0x0800);  // release
    }
  }
  // onClipEvent(mouseDown / mouseUp) reaches every clip.
  std::vector<Instance*> stack{root_.get()};
  while (!stack.empty()) {
    Instance* i = stack.back();
    stack.pop_back();
    FireEvents(*i, down ? 0x10 : 0x20);
    for (auto& [d, c] : i->children) stack.push_back(c.get());
  }
  RunQueue();
}

}  // namespace lumadex::swf
