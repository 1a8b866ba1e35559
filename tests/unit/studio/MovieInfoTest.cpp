// What "lumadex info" and the studio say the engine cannot play of a movie.
#include <gtest/gtest.h>

#include "player/swfwriter/SwfWriter.h"
#include "tools/lumadex/MovieInfo.h"

namespace lumadex::test {
namespace {

using swf::SoundFormat;

TEST(MovieInfo, NamesSkippedTagsThenSoundCodecsTheEngineCannotDecode) {
  swfwriter::MovieWriter w(8, 100, 100, 12);
  w.DefineSound({SoundFormat::kNellymoser, 2, true, false}, 10, {9, 9});
  w.DefineSound({SoundFormat::kAdpcm, 1, true, false}, 4, {1, 2, 3, 4});  // playable: not named
  w.Tag(250, {1, 2, 3});                                                   // no tag of the format
  w.ShowFrame();
  auto bytes = w.Finish();
  auto m = swf::Movie::Parse(bytes.data(), bytes.size());
  ASSERT_TRUE(m);
  EXPECT_EQ(UnsupportedTags(*m), (std::vector<std::string>{"tag 250", "Nellymoser sound"}));
}

TEST(MovieInfo, APlayableMovieHasNothingToName) {
  swfwriter::MovieWriter w(8, 100, 100, 12);
  w.ShowFrame();
  auto bytes = w.Finish();
  auto m = swf::Movie::Parse(bytes.data(), bytes.size());
  ASSERT_TRUE(m);
  EXPECT_TRUE(UnsupportedTags(*m).empty());
}

}  // namespace
}  // namespace lumadex::test
