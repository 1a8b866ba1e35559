// Movies and pictures loaded into clips and levels (MovieClipLoader.loadClip): queued
// while the frame's scripts run, then read from beside the movie. The new content takes
// the target's place as a new clip, and the loader hears how the load went.
#include "player/swf/avm1/builtins/DataLoading.h"
#include "player/swf/display/Runtime.h"
#include "player/swf/render/Bitmap.h"

namespace lumadex::swf {

using avm1::Value;

namespace {
// Loads that may wait at once; a script asking for more gets false.
constexpr size_t kMaxPendingClipLoads = 1000;
// Files' contents told apart by length and a 64-bit FNV-1a hash.
uint64_t ContentKey(const std::vector<uint8_t>& b) {
  uint64_t h = 0xcbf29ce484222325ull ^ b.size();
  for (uint8_t c : b) h = (h ^ c) * 0x100000001b3ull;
  return h;
}

bool LooksLikeSwf(const std::vector<uint8_t>& b) {
  return b.size() >= 8 && (b[0] == 'F' || b[0] == 'C' || b[0] == 'Z') && b[1] == 'W' && b[2] == 'S';
}

// A picture file (JPEG, PNG or GIF, told by its bytes, not its name), or null.
std::shared_ptr<Image> DecodePicture(const std::vector<uint8_t>& bytes) {
  BitmapDef def;
  def.tagCode = 21;
  def.data = bytes;
  return DecodeBitmap(def, {});
}

}  // namespace

bool Runtime::QueueClipLoad(avm1::Object* loader, Instance* target, int level, const std::string& url) {
  if (clipLoads_.size() >= kMaxPendingClipLoads) return false;
  if (!target && level < 0) return false;
  clipLoads_.push_back({loader, target, level, url});
  return true;
}

Instance* Runtime::ReplaceContent(Instance* old, int level, const std::shared_ptr<const Movie>& movie) {
  if (old && !old->parent) {
    level = old->level;
    old = nullptr;
  }
  Instance* parent = old ? old->parent : nullptr;
  if (old && (old->removed || !parent)) return nullptr;
  Instance* inst = NewInstance(nullptr, parent, old ? old->depth : 0);
  if (!inst) return nullptr;
  inst->timeline = movie ? &movie->root : &EmptyTimeline();
  if (movie) inst->movie = movie.get();
  if (old) {
    // The new clip stands where the old one stood, under its name.
    inst->place = old->place;
    inst->place.charId = 0;
    inst->scriptOwned = old->scriptOwned;
    inst->transformedByScript = old->transformedByScript;
    inst->transformKnown = old->transformKnown;
    inst->xscale = old->xscale;
    inst->yscale = old->yscale;
    inst->rotation = old->rotation;
    inst->lockRoot = old->lockRoot;   // set before the load, it holds for the new content
    FireClipEvent(*old, kEventUnload, "onUnload");
    parent->children[old->depth] = inst;
    Detach(*old);
  } else {
    inst->level = level;
    auto it = levels_.find(level);
    if (it != levels_.end()) {
      FireClipEvent(*it->second, kEventUnload, "onUnload");
      Detach(*it->second);
    }
    levels_[level] = inst;
    if (level == 0) {
      root_ = inst;
      // A movie loaded into the first level becomes the movie (its stage is Stage's);
      // the first one stays alive for whatever still points into it.
      if (movie) {
        if (!firstMovie_) firstMovie_ = movie_;
        movie_ = movie;
      }
    }
  }
  return inst;
}

void Runtime::UnloadClip(Instance* target, int level) {
  if (target && !target->parent) {
    level = target->level;
    target = nullptr;
  }
  if (target) {
    if (Instance* empty = ReplaceContent(target, -1, nullptr)) {
      empty->loadedBytes = 0;
      InitInstance(*empty, true);
    }
    return;
  }
  auto it = levels_.find(level);
  if (it == levels_.end()) return;
  if (level == 0) {
    // The first level is never taken away: it is left empty.
    if (Instance* empty = ReplaceContent(nullptr, 0, nullptr)) {
      empty->loadedBytes = 0;
      InitInstance(*empty, true);
    }
    return;
  }
  Instance* gone = it->second;
  FireClipEvent(*gone, kEventUnload, "onUnload");
  levels_.erase(it);
  Detach(*gone);
}

Runtime::LoadProgress Runtime::ProgressOf(Instance* clip) const {
  LoadProgress p;
  if (!clip) return p;
  if (clip->loadedBytes >= 0) {
    p.loaded = p.total = clip->loadedBytes;
  } else if (IsMadeEmpty(*clip)) {
    // Nothing of the file is in it.
  } else if (clip->def && clip->def->kind == CharKind::kSprite) {
    p.loaded = p.total = static_cast<const SpriteDef*>(clip->def)->byteSize;
  } else if (clip->movie) {
    p.loaded = p.total = clip->movie->fileSize;
  }
  return p;
}

std::string Runtime::UrlOf(const Instance* clip) const {
  // A clip made empty by a script tells the address of what holds it with an empty folder
  // name before the file's (".../folder//movie.swf"), as Flash Player writes it.
  const bool madeEmpty = clip && IsMadeEmpty(*clip);
  std::string url = movieUrl;
  for (const Instance* p = clip; p; p = p->parent) {
    if (p->loadedBytes < 0 || p->loadedUrl.empty()) continue;
    const std::string& u = p->loadedUrl;
    if (u.find("://") != std::string::npos) {
      url = u;
    } else {
      // Relative to the movie's own address.
      const size_t slash = movieUrl.rfind('/');
      url = slash == std::string::npos ? u : movieUrl.substr(0, slash + 1) + u;
    }
    break;
  }
  if (madeEmpty) {
    const size_t slash = url.rfind('/', url.find_first_of("?#"));
    if (slash != std::string::npos && slash + 1 < url.size()) url.insert(slash, "/");
  }
  return url;
}

void Runtime::RunClipLoads() {
  if (clipLoads_.empty()) return;
  // Loads that the handlers start wait for the next frame.
  std::vector<PendingClipLoad> batch;
  batch.swap(clipLoads_);
  auto tell = [&](avm1::Object* loader, std::vector<Value> args) {
    if (loader) QueueCall(loader, Value(), "broadcastMessage", std::move(args));
  };
  struct Done {
    avm1::Object* loader;
    Instance* clip;
  };
  std::vector<Done> done;
  std::vector<uint8_t> bytes;
  for (const PendingClipLoad& l : batch) {
    Instance* target = l.target ? LiveInstance(l.target) : nullptr;
    if (l.target && !target) continue;  // the clip went before its load was answered
    if (!ReadLocalFile(l.url, bytes)) {
      Value who = target ? Value::Obj(target) : Value();
      if (!target) {
        if (avm1::Object* lv = Level(l.level)) who = Value::Obj(lv);
      }
      tell(l.loader, {vm_->Str("onLoadError"), who, vm_->Str("URLNotFound"), Value::Number(0)});
      continue;
    }
    std::shared_ptr<const Movie> movie;
    std::shared_ptr<Image> picture;
    if (LooksLikeSwf(bytes)) {
      // Movies are kept for as long as the player runs (instances point into them), once
      // per distinct file content, so loading the same file again costs nothing more.
      auto& kept = loadedMovies_[ContentKey(bytes)];
      if (!kept) kept = Movie::Parse(bytes.data(), bytes.size());
      if (!kept->refused) movie = kept;
    } else {
      picture = DecodePicture(bytes);
    }
    Instance* clip = ReplaceContent(target, l.level, movie);
    if (!clip) continue;
    const bool known = movie || picture;
    clip->loadedBytes = known ? static_cast<double>(bytes.size()) : 0;
    clip->loadedUrl = l.url;
    clip->bitmap = picture;
    // Variables in the address's query ("movie.swf?a=1&b=2") are set on the new clip.
    if (size_t q = l.url.find('?'); q != std::string::npos) {
      std::string_view query = std::string_view(l.url).substr(q + 1);
      query = query.substr(0, query.find('#'));
      avm1::DecodeVariables(*vm_, clip, query);
    }
    const Value size = Value::Number(clip->loadedBytes);
    tell(l.loader, {vm_->Str("onLoadStart"), Value::Obj(clip)});
    tell(l.loader, {vm_->Str("onLoadProgress"), Value::Obj(clip), size, size});
    tell(l.loader, {vm_->Str("onLoadComplete"), Value::Obj(clip), Value::Number(0)});
    done.push_back({l.loader, clip});
  }
  // The new content starts once everyone heard of it; onLoadInit follows its first frame,
  // the most recent load first.
  for (const Done& d : done)
    if (!d.clip->removed) InitInstance(*d.clip, true);
  for (size_t k = done.size(); k-- > 0;)
    tell(done[k].loader, {vm_->Str("onLoadInit"), Value::Obj(done[k].clip)});
  RefreshBudget();
  RunQueue();
}

}  // namespace lumadex::swf
