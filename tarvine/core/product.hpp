#pragma once

namespace tarvine {

// Texts that describe the product the engine runs. They are fixed when the program is built;
// the data name also names the per-user directory and the saved-game extension, so changing it
// moves every player's files.
extern const char* const app_name;
// The build's project version, which the game's data repeats in its "version.txt".
extern const char* const app_version;
extern const char* const app_data_name;
extern const char* const app_notice;
// The line the title screen shows beneath the notice.
extern const char* const app_second_notice;
extern const char* const app_url;  // null when the product has no web address
extern const char* const app_type;

// The maker: the creator of the application metadata and the organisation under which the
// platform keeps the per-user preference directory.
extern const char* const app_organisation;

}  // namespace tarvine
