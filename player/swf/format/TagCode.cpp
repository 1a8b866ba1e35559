/*
 * Answers two questions about a raw tag code: what it is called and whether it counts as
 * supported. Both answers come from one constant table, searched by Find, and a code that isn't
 * listed gets an empty name and false. The table only describes tags: Parser::Note copies the
 * supported mark into the movie's statistics, while the switch in Parser::Tag decides what is
 * really parsed, so the two have to be kept in step by hand.
 */
#include "player/swf/format/TagCode.h"

namespace lumadex::swf {

namespace {

// `supported` is a statement for the statistics and switches nothing on or off.
struct TagInfo {
  TagCode code;
  const char* name;
  bool supported;
};

// True doesn't imply a handler: Protect and Metadata are marked so, yet Parser::Tag skips them by
// their length. False doesn't imply silence either, as both DoABC codes make the parser refuse the
// movie. Those two share a name, so a name can't always be turned back into one code.
constexpr TagInfo kTags[] = {
    {TagCode::kEnd, "End", true},
    {TagCode::kShowFrame, "ShowFrame", true},
    {TagCode::kDefineShape, "DefineShape", true},
    {TagCode::kPlaceObject, "PlaceObject", true},
    {TagCode::kRemoveObject, "RemoveObject", true},
    {TagCode::kDefineBits, "DefineBits", true},
    {TagCode::kDefineButton, "DefineButton", true},
    {TagCode::kJpegTables, "JPEGTables", true},
    {TagCode::kSetBackgroundColor, "SetBackgroundColor", true},
    {TagCode::kDefineFont, "DefineFont", true},
    {TagCode::kDefineText, "DefineText", true},
    {TagCode::kDoAction, "DoAction", true},
    {TagCode::kDefineFontInfo, "DefineFontInfo", true},
    {TagCode::kDefineSound, "DefineSound", true},
    {TagCode::kStartSound, "StartSound", true},
    {TagCode::kDefineButtonSound, "DefineButtonSound", true},
    {TagCode::kSoundStreamHead, "SoundStreamHead", true},
    {TagCode::kSoundStreamBlock, "SoundStreamBlock", true},
    {TagCode::kDefineBitsLossless, "DefineBitsLossless", true},
    {TagCode::kDefineBitsJpeg2, "DefineBitsJPEG2", true},
    {TagCode::kDefineShape2, "DefineShape2", true},
    {TagCode::kDefineButtonCxform, "DefineButtonCxform", true},
    {TagCode::kProtect, "Protect", true},
    {TagCode::kPlaceObject2, "PlaceObject2", true},
    {TagCode::kRemoveObject2, "RemoveObject2", true},
    {TagCode::kDefineShape3, "DefineShape3", true},
    {TagCode::kDefineText2, "DefineText2", true},
    {TagCode::kDefineButton2, "DefineButton2", true},
    {TagCode::kDefineBitsJpeg3, "DefineBitsJPEG3", true},
    {TagCode::kDefineBitsLossless2, "DefineBitsLossless2", true},
    {TagCode::kDefineEditText, "DefineEditText", true},
    {TagCode::kDefineSprite, "DefineSprite", true},
    {TagCode::kProductInfo, "ProductInfo", true},
    {TagCode::kFrameLabel, "FrameLabel", true},
    {TagCode::kSoundStreamHead2, "SoundStreamHead2", true},
    {TagCode::kDefineMorphShape, "DefineMorphShape", true},
    {TagCode::kDefineFont2, "DefineFont2", true},
    {TagCode::kExportAssets, "ExportAssets", true},
    {TagCode::kImportAssets, "ImportAssets", false},
    {TagCode::kEnableDebugger, "EnableDebugger", true},
    {TagCode::kDoInitAction, "DoInitAction", true},
    {TagCode::kDefineVideoStream, "DefineVideoStream", true},
    {TagCode::kVideoFrame, "VideoFrame", true},
    {TagCode::kDefineFontInfo2, "DefineFontInfo2", true},
    {TagCode::kDebugId, "DebugID", true},
    {TagCode::kEnableDebugger2, "EnableDebugger2", true},
    {TagCode::kScriptLimits, "ScriptLimits", true},
    {TagCode::kSetTabIndex, "SetTabIndex", true},
    {TagCode::kFileAttributes, "FileAttributes", true},
    {TagCode::kPlaceObject3, "PlaceObject3", true},
    {TagCode::kImportAssets2, "ImportAssets2", false},
    {TagCode::kDoAbcDefine, "DoABC", false},
    {TagCode::kDefineFontAlignZones, "DefineFontAlignZones", true},
    {TagCode::kCsmTextSettings, "CSMTextSettings", true},
    {TagCode::kDefineFont3, "DefineFont3", true},
    {TagCode::kSymbolClass, "SymbolClass", false},
    {TagCode::kMetadata, "Metadata", true},
    {TagCode::kDefineScalingGrid, "DefineScalingGrid", true},
    {TagCode::kDoAbc, "DoABC", false},
    {TagCode::kDefineShape4, "DefineShape4", true},
    {TagCode::kDefineMorphShape2, "DefineMorphShape2", true},
    {TagCode::kDefineSceneAndFrameLabelData, "DefineSceneAndFrameLabelData", true},
    {TagCode::kDefineBinaryData, "DefineBinaryData", false},
    {TagCode::kDefineFontName, "DefineFontName", true},
    {TagCode::kStartSound2, "StartSound2", true},
    {TagCode::kDefineBitsJpeg4, "DefineBitsJPEG4", true},
    {TagCode::kDefineFont4, "DefineFont4", false},
};

// Takes the plain number because a file can hold codes that TagCode has no name for. The scan goes
// from the top, so the order of the entries doesn't matter as long as no code is listed twice.
// Null means not listed.
const TagInfo* Find(uint16_t code) {
  for (const auto& t : kTags)
    if (static_cast<uint16_t>(t.code) == code) return &t;
  return nullptr;
}

}  // namespace

// Never returns null, so the result can be printed as it is. It points to a string literal that
// the caller must not free.
const char* TagName(uint16_t code) {
  const TagInfo* t = Find(code);
  return t ? t->name : "";
}

// An unlisted code and one listed with false give the same answer; an empty TagName tells them
// apart.
bool TagSupported(uint16_t code) {
  const TagInfo* t = Find(code);
  return t && t->supported;
}

}  // namespace lumadex::swf
