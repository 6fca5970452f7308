#pragma once
// The page's files, built into the program (generated at build time from
// serve/web/page and the chart library npm installs from the lockfile),
// and the shipped example deck.

#include <cstddef>
#include <string_view>

namespace zevivad {

struct Asset {
  std::string_view path;         // "/", "/assets/main.js", "/assets/uPlot.min.css"
  std::string_view contentType;  // "text/html; charset=utf-8"
  std::string_view bytes;
};

// The asset served at that path, or none.
const Asset* findAsset(std::string_view path);

// The example deck (examples/container_ship.dat), its name and bytes.
extern const std::string_view kExampleDeckName;
extern const std::string_view kExampleDeck;

}  // namespace zevivad
