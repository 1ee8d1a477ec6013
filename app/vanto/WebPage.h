#pragma once
// The browser build's side of the page (web/index.html, web/pre.js): the address it was served
// from, its query as the program's options, and the device services a page offers in place of
// the desktop stand-ins (file picker, new tab for links, the browser's geolocation).
#include <memory>
#include <string>
#include <vector>

#include "sdk/gallery/GalleryPicker.h"

namespace app::web {

// "http://host:port" of the page: the game API is served from the same origin.
std::string PageOrigin();

// The program's arguments from the page's query (app::ArgumentsFromQuery); unknown keys are
// ignored with a warning. Outside a page (node) the command line as given.
std::vector<std::string> PageArguments(int argc, char** argv);

// A file input for pictures: the chosen file is copied into the page's memory file system and
// its path is the pick.
std::shared_ptr<sdk::gallery::Picker> PagePicker();

// Links in a new tab, location from the browser (its own prompt). Installed before the platform.
void InstallPageServices();

}  // namespace app::web
