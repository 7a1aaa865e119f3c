#pragma once

// Clips loaded by name from one directory, each file read once.

#include <unordered_map>

#include "tarvine/audio/clip.hpp"
#include "tarvine/core/qstring.hpp"
#include "tarvine/fs/path.hpp"

namespace tarvine::audio {

class clip_cache {
public:
    // `extension` is the file-name ending without its dot; "it" loads as type "module", any
    // other word as itself. With `decode`, every clip becomes a sample clip when it is loaded.
    clip_cache(fs::path directory, const qstring& extension, bool decode);
    ~clip_cache();
    clip_cache(const clip_cache&) = delete;
    clip_cache& operator=(const clip_cache&) = delete;

    // The clip of the file <directory>/<name><.extension>, loaded on the first request. Every
    // error of reading, loading and decoding passes to the caller and leaves the name without
    // a clip, so the next request tries again.
    clip_ptr get(const qstring& name);
    // The interactive song in the directory <directory>/<name>, loaded on the first request. An
    // entry that already holds a clip gives that clip, whatever its kind. Loading errors pass
    // as for get.
    clip_ptr get_isong(const qstring& name);

private:
    fs::path directory_;
    // A name without a clip has not loaded yet.
    std::unordered_map<qstring, clip_ptr> clips_;
    qstring extension_;
    qstring type_;
    bool decode_;
};

}  // namespace tarvine::audio
