#pragma once
// The built-in classes and functions of ActionScript 1 and 2, one file each, installed on
// a machine's global object.
#include <memory>
#include <string_view>

#include "player/swf/avm1/ArrayObject.h"
#include "player/swf/avm1/Vm.h"
#include "player/swf/model/Types.h"

namespace lumadex::swf {
struct Image;
}

namespace lumadex::swf::avm1 {

void InstallBuiltins(Vm& vm);

// Each class's installer (called in this order by InstallBuiltins).
void InstallObject(Vm& vm);
void InstallFunction(Vm& vm);
void InstallArray(Vm& vm);
void InstallString(Vm& vm);
void InstallNumber(Vm& vm);
void InstallBoolean(Vm& vm);
void InstallMath(Vm& vm);
void InstallDate(Vm& vm);
void InstallGlobals(Vm& vm);
void InstallError(Vm& vm);
void InstallAsBroadcaster(Vm& vm);
void InstallMovieClip(Vm& vm);
void InstallDrawing(Vm& vm);            // MovieClip's drawing methods
void InstallMovieClipEffects(Vm& vm);  // blendMode, cacheAsBitmap, opaqueBackground
void InstallGeom(Vm& vm);              // flash.geom: Point, Rectangle, ColorTransform
void InstallBitmapData(Vm& vm);        // flash.display.BitmapData, MovieClip.attachBitmap
void InstallFilters(Vm& vm);           // flash.filters, MovieClip.filters
void InstallButton(Vm& vm);
void InstallSelection(Vm& vm);
void InstallFocusProperties(Vm& vm);
void InstallTextField(Vm& vm);
void InstallKey(Vm& vm);
void InstallMouse(Vm& vm);
void InstallStage(Vm& vm);
void InstallSystem(Vm& vm);
// Last: ASnative and the table of natives, read from the classes installed before.
void InstallNativeTable(Vm& vm);
void InstallXmlNode(Vm& vm);
void InstallXml(Vm& vm);
void InstallLoadVars(Vm& vm);
void InstallSharedObject(Vm& vm);
void InstallColor(Vm& vm);
void InstallSound(Vm& vm);
void InstallVideo(Vm& vm);
void InstallNetConnection(Vm& vm);
void InstallNetStream(Vm& vm);
void InstallMovieClipLoader(Vm& vm);
void InstallLocalConnection(Vm& vm);
void InstallXmlSocket(Vm& vm);
void InstallDevices(Vm& vm);           // Camera, Microphone
void InstallContextMenu(Vm& vm);       // ContextMenu, ContextMenuItem
void InstallPrintJob(Vm& vm);
void InstallExternalInterface(Vm& vm);
void InstallTextSnapshot(Vm& vm);
// MovieClip.getTextSnapshot (TextSnapshotClass.cpp).
Value MovieClipTextSnapshot(Vm& vm, Value self, Args args);

// Queues onSoundComplete for the Sound objects whose sounds came to their end (the
// runtime calls it as each frame begins).
void QueueSoundEvents(Vm& vm);

// Writes every shared object the movie opened back to its file (when the movie closes).
void FlushSharedObjects(Vm& vm);

// ---- helpers for writing built-ins
// Sets the flags of properties by name ("a,b" or all when null) as ASSetPropFlags does.
void SetPropFlags(Vm& vm, Object* o, const Value& names, uint16_t set, uint16_t clear);
// `this` as an object of kind k, or null.
template <class T>
T* ThisAs(const Value& self, ObjectKind k) {
  Object* o = self.AsObject();
  return o && o->Kind() == k ? static_cast<T*>(o) : nullptr;
}
inline ArrayObject* AsArray(const Value& v) { return ThisAs<ArrayObject>(v, ObjectKind::kArray); }
// A number argument as an integer the way Flash's methods take them (NaN -> 0).
int32_t IntArg(Vm& vm, const Value& v);
// AsBroadcaster.initialize(o): o gets the broadcaster's methods and an empty _listeners.
void MakeBroadcaster(Vm& vm, Object* o);
// Makes a prototype object for a class and registers it in the realm under `name`.
Object* NewProto(Vm& vm, std::string_view name, Object* parent = nullptr);
// The package object flash.`name` (made on first use), where flash.* classes live.
Object* FlashPackage(Vm& vm, std::string_view name);
// A ColorTransform-like object's eight fields (identity for a non-object).
CxForm ColorTransformOf(Vm& vm, const Value& v);
// A new flash.geom.Rectangle.
Value NewRectangle(Vm& vm, double x, double y, double w, double h);
// A new flash.geom.Point.
Value NewPoint(Vm& vm, double x, double y);
// Whether v is a BitmapData (usable or disposed), and the pixels of a usable one.
bool IsBitmapData(const Value& v);
std::shared_ptr<const Image> BitmapDataImage(const Value& v);

}  // namespace lumadex::swf::avm1
