#include "tarvine/core/product.hpp"

namespace tarvine {

const char* const app_name = "Harrowmere";
const char* const app_version = TARVINE_VERSION;
const char* const app_data_name = "harrowmere";
const char* const app_notice = "Copyright (C) 2026 Tarvine. All rights reserved.";
const char* const app_second_notice = "Made with the Tarvine engine.";
// A reserved documentation domain: the maker has no public site yet.
const char* const app_url = "https://harrowmere.example/";
const char* const app_type = "game";
const char* const app_organisation = "Tarvine";

}  // namespace tarvine
