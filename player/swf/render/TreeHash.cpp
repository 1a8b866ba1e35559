/*
 * Folds what decides an object's picture into the caller's Hasher, in a fixed order that is itself
 * part of the result. Both entry points run HashObject, which adds the object's own state and
 * effects, then its mask, then recurses into the children. Bitmaps, text fields, videos and
 * drawings count by a serial or revision number instead of by their contents, so a change inside
 * one shows only when that number moves.
 */
#include "player/swf/render/TreeHash.h"

#include "player/swf/render/Bitmap.h"
#include "player/swf/text/TextField.h"
#include "player/swf/video/VideoDisplay.h"
#include "player/swf/display/Drawing.h"

namespace lumadex::swf {

void HashEffects(Hasher& hs, const DisplayEffects& fx) {
  // The count goes in ahead of the items, so a filter list cannot run unnoticed into the fields
  // that follow it.
  hs.Add(fx.filters.size());
  for (const Filter& f : fx.filters) {
    hs.Add(f.type);
    hs.Add(f.blurX);
    hs.Add(f.blurY);
    hs.Add(f.passes);
    hs.Add(f.angle);
    hs.Add(f.distance);
    hs.Add(f.strength);
    hs.Add(f.color);
    hs.Add(f.highlight);
    hs.Add(f.inner);
    hs.Add(f.knockout);
    hs.Add(f.compositeSource);
    hs.Add(f.onTop);
    for (const auto& s : f.stops) hs.Add(s);
    hs.Add(f.matrix);
    hs.Add(f.matrixX);
    hs.Add(f.matrixY);
    for (float k : f.kernel) hs.Add(k);
    hs.Add(f.divisor);
    hs.Add(f.bias);
    hs.Add(f.clamp);
    hs.Add(f.preserveAlpha);
    // This is the map's address, so fingerprints can be compared only within one run of the
    // program.
    hs.Add(f.map.get());
    if (f.map) hs.Add(f.map->serial);  // a script may draw into the map it shares
    hs.Add(f.mapX);
    hs.Add(f.mapY);
    hs.Add(f.componentX);
    hs.Add(f.componentY);
    hs.Add(f.scaleX);
    hs.Add(f.scaleY);
    hs.Add(f.edge);
  }
  hs.Add(fx.blend);
  hs.Add(fx.cacheAsBitmap);
  hs.Add(fx.hasOpaqueBackground);
  hs.Add(fx.opaqueBackground);
  hs.Add(fx.hasScrollRect);
  hs.Add(fx.scrollRect);
  hs.Add(fx.hasScale9);
  hs.Add(fx.scale9);
}

namespace {

// `followMasks`: a script mask's own content counts for the object it masks; within that
// content, masks count by who they are only (a mask may stand inside what it masks).
void HashObject(Hasher& hs, const Instance& i, bool withPlace, bool followMasks) {
  if (withPlace) {
    hs.Add(i.place.matrix);
    hs.Add(i.place.cx);
  }
  hs.Add(i.serial);
  hs.Add(i.place.ratio);
  hs.Add(i.place.clipDepth);
  hs.Add(i.place.visible);
  HashEffects(hs, i.place.effects);
  hs.Add(i.frame);
  hs.Add(i.buttonState);
  hs.Add(i.children.size());
  hs.Bytes(i.text.data(), i.text.size());
  if (i.field) hs.Add(i.field->Revision());
  if (i.bitmap) hs.Add(i.bitmap->serial);
  if (i.video) hs.Add(i.video->Revision());
  if (i.drawing) hs.Add(i.drawing->Revision());
  hs.Add(i.maskee != nullptr);
  // A serial of 0 stands for having no mask.
  hs.Add(i.masker ? i.masker->serial : 0);
  if (i.masker && followMasks) {
    hs.Add(MaskToMaskee(i));
    // Passing false for followMasks ends the chain here. A mask standing inside its own maskee
    // would otherwise lead back to this call without end.
    HashObject(hs, *i.masker, false, false);
  }
  for (const auto& [d, c] : i.children) {
    hs.Add(d);
    HashObject(hs, *c, true, followMasks);
  }
}

}  // namespace

void HashContent(Hasher& hs, const Instance& i) { HashObject(hs, i, false, true); }

void HashTree(Hasher& hs, const Instance& i) { HashObject(hs, i, true, true); }

}  // namespace lumadex::swf
