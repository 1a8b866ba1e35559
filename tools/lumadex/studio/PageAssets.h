#pragma once
// The studio's page (HTML, CSS, JavaScript), compiled into the program from
// tools/lumadex/studio/page/ by the build (cmake/EmbedFiles.cmake).
#include <span>
#include <string_view>

namespace lumadex::studio {

struct PageAsset {
  std::string_view name;  // file name in page/, e.g. "studio.js"
  std::string_view type;  // its media type
  std::string_view body;
};

std::span<const PageAsset> PageAssets();

}  // namespace lumadex::studio
