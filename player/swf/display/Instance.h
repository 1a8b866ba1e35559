#pragma once
// A display object at run time: a shape, sprite (movie clip), button, text or bitmap placed
// on a timeline or made by a script. Movie clips, buttons and text fields are AVM1 objects
// as well: scripts set variables on them and read their display properties (_x, _alpha,
// ...) and children by instance name. Display objects are cells of the script heap: a
// removed one lives on while a script still refers to it, and such a reference then
// stands for whatever now has the removed object's target path.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "player/swf/avm1/Object.h"
#include "player/swf/model/Movie.h"

namespace lumadex::swf {

class Runtime;
class Drawing;
class TextField;
struct Image;
namespace video {
class VideoDisplay;
}

// What a PlaceObject left at a depth; the rebuild after a backward goto replays tags into
// these records and compares them with the live instances.
struct PlaceState {
  uint16_t charId = 0;
  int placedFrame = -1;                 // frame of the parent's timeline that created it
  Matrix matrix;
  CxForm cx;
  uint16_t ratio = 0;
  std::string name;
  int clipDepth = 0;                    // masks up to this depth (script depths); 0: no mask
  DisplayEffects effects;               // filters, blend mode, caching, ...
  bool visible = true;
  std::vector<PlaceTag::ClipAction> clipActions;
};

// Display property numbers, as GetProperty/SetProperty actions give them.
enum class DisplayProperty : int {
  kX = 0, kY, kXScale, kYScale, kCurrentFrame, kTotalFrames, kAlpha, kVisible, kWidth, kHeight,
  kRotation, kTarget, kFramesLoaded, kName, kDropTarget, kUrl, kHighQuality, kFocusRect,
  kSoundBufTime, kQuality, kXMouse, kYMouse,
  kCount
};
// -1 when the name is not a display property.
int DisplayPropertyIndex(std::string_view name);
const char* DisplayPropertyName(int index);

// AVM1 depths: timeline depth d is script depth d - 16384; scripts place at 0 and up.
constexpr int kTimelineDepthOffset = -16384;

class Instance : public avm1::Object {
 public:
  Instance(Runtime* rt, avm1::Object* proto) : avm1::Object(proto), rt(rt) {}

  Runtime* rt;
  const Character* def = nullptr;       // null for a root timeline and script-made clips
  const Movie* movie = nullptr;         // the movie whose character this is
  int depth = 0;
  PlaceState place;
  Instance* parent = nullptr;
  int nesting = 0;
  uint64_t serial = 0;                  // unique per instance, keys the renderer's caches
  bool removed = false;
  std::string removedPath;              // its target path when it was removed
  // Taken off its timeline while unload handlers wait to run: it stays in its parent's list
  // (scripts still find it by name, with all its properties) at a depth below every other,
  // is neither drawn nor run nor hit, and goes when the next frame begins.
  bool unloading = false;

  // Timelines (roots and sprites).
  const Timeline* timeline = nullptr;
  int frame = -1;                       // 0-based; -1 before the first frame ran
  bool playing = true;
  uint64_t bornTick = 0;                // the tick it was made in
  std::map<int, Instance*> children;    // by depth

  // Buttons: 0 up, 1 over, 2 down.
  int buttonState = 0;
  // Text fields: the field (text, formats, layout), and the variable's value last shown.
  std::shared_ptr<TextField> field;
  std::string text;
  avm1::Object* styleSheet = nullptr;   // the TextField.StyleSheet its HTML text takes
  // Where it was last dragged to (_droptarget): the slash path of what lay under it.
  std::string dropTarget;
  // Static text: the characters a TextSnapshot selected, and the colour that marks them.
  std::vector<bool> textSelected;
  uint32_t textSelectColor = 0xFFFF00;
  // Sound(clip): the volume and transform of the sounds this clip and those inside it play.
  SoundControl soundControl;
  // A bitmap attached by a script (BitmapData, shared with it), and whether it is smoothed.
  std::shared_ptr<Image> bitmap;
  bool bitmapSmoothing = false;
  // Video objects: the embedded stream's frames, or the NetStream attached.
  std::shared_ptr<video::VideoDisplay> video;
  // Content loaded into the clip from a file: its size in bytes (-1: none loaded), and its
  // address.
  double loadedBytes = -1;
  std::string loadedUrl;
  // What scripts drew into a clip (moveTo, lineTo, ...), shown below its children.
  std::shared_ptr<Drawing> drawing;
  // Masks set by scripts (setMask): the object that masks this one, and the one this
  // object masks. A mask is not drawn in its own place; it cuts the one it masks, from
  // where it stands. Both links go when either object leaves the display list.
  Instance* masker = nullptr;
  Instance* maskee = nullptr;

  // Script state.
  bool scriptOwned = false;             // made or moved by a script: the timeline leaves it
  bool transformedByScript = false;     // the timeline no longer moves or tints it
  bool loaded = false;                  // its load event ran
  bool enabled = true;
  // Its own _focusrect (SWF 6 on; the stage's setting counts while unset): -1 unset, 0
  // off, 1 on.
  int8_t ownFocusRect = -1;
  // tabIndex of a clip or button, once a script set it.
  bool hasTabIndex = false;
  double tabIndex = 0;
  int level = -1;                       // a root's level number
  bool lockRoot = false;                // _lockroot: _root inside it means the clip
  // Scale and rotation as scripts set them (kept apart from the matrix so that values
  // like -100 % survive); valid while transformKnown.
  bool transformKnown = false;
  double xscale = 100, yscale = 100, rotation = 0;

  CharKind CharacterKind() const { return def ? def->kind : CharKind::kSprite; }
  bool IsTimeline() const { return timeline != nullptr; }
  bool IsClip() const { return CharacterKind() == CharKind::kSprite; }
  int TotalFrames() const { return timeline ? static_cast<int>(timeline->frames.size()) : 0; }
  int Version() const { return movie ? movie->version : 0; }
  Instance* ChildByName(std::string_view name, bool caseSensitive) const;
  // What a script reaches by a child's name: the child, or this for a named shape (which
  // is no object of its own).
  Instance* NamedObject(std::string_view name, bool caseSensitive);
  // "_level0.mc.inner" or, slash form, "/mc/inner".
  std::string TargetPath(bool slash) const;
  Instance* Root();

  // ---- avm1::Object
  avm1::ObjectKind Kind() const override { return avm1::ObjectKind::kDisplay; }
  avm1::Object* Live() override;
  const char* TypeName() const override;
  bool StringValue(avm1::Vm& vm, std::string& out) override;
  bool GetComputed(avm1::Vm& vm, std::string_view name, avm1::Value& out) override;
  bool SetComputed(avm1::Vm& vm, std::string_view name, const avm1::Value& v) override;
  bool HasComputed(avm1::Vm& vm, std::string_view name) override;
  void ComputedKeys(avm1::Vm& vm, std::vector<std::string>& keys) override;
  void Trace(avm1::Tracer& t) override;
  size_t Footprint() const override { return sizeof(Instance) + 256; }
};

// The matrix from the space of `maskee`'s script mask to `maskee`'s own space: the mask
// cuts the object from where the mask stands on the stage.
Matrix MaskToMaskee(const Instance& maskee);

// The instance a reference stands for now: itself while on the display list; once
// removed, whatever has its target path, or null.
Instance* LiveInstance(Instance* i);

}  // namespace lumadex::swf
