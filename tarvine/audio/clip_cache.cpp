/*
 * Turns names into shared clips on demand, through one map that both getters fill. Nothing is
 * evicted, so the map's references keep loaded clips alive until the cache goes.
 */
#include "tarvine/audio/clip_cache.hpp"

#include <utility>

#include "tarvine/audio/isong.hpp"
#include "tarvine/audio/loader.hpp"
#include "tarvine/audio/sample_clip.hpp"

namespace tarvine::audio {

clip_cache::clip_cache(fs::path directory, const qstring& extension, bool decode)
    : directory_(std::move(directory)),
      extension_("." + extension.str()),
      type_(extension.str() == "it" ? qstring("module") : extension),
      decode_(decode) {
    clips_.max_load_factor(1.0f);
}

clip_cache::~clip_cache() = default;

clip_ptr clip_cache::get(const qstring& name) {
    clip_ptr& entry = clips_[name];
    if (entry)
        return entry;
    clip_ptr clip = load_clip((directory_ / (name.str() + extension_.str())).read(), type_);
    if (decode_)
        clip = make_sample_clip(clip->make_source());
    // Stored only after decoding, so a throw above leaves the entry null, not half prepared.
    entry = std::move(clip);
    return entry;
}

// `decode_` plays no part here: the song is stored as loaded.
clip_ptr clip_cache::get_isong(const qstring& name) {
    clip_ptr& entry = clips_[name];
    if (!entry)
        entry = load_isong(directory_ / name.str());
    return entry;
}

}  // namespace tarvine::audio
