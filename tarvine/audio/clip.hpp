#pragma once

// Sound data, never changed once made and shared by counted references, so that sources on the
// audio thread and the game thread may hold one clip at the same time.

#include <memory>

#include <boost/intrusive_ptr.hpp>
#include <boost/smart_ptr/intrusive_ref_counter.hpp>

#include "tarvine/audio/source.hpp"

namespace tarvine::audio {

class clip : public boost::intrusive_ref_counter<clip, boost::thread_safe_counter> {
public:
    clip() = default;
    clip(const clip&) = delete;
    clip& operator=(const clip&) = delete;
    virtual ~clip();

    // A new source reading the clip from its first sample; it holds the clip while it lives.
    virtual std::unique_ptr<source> make_source() const = 0;
};

using clip_ptr = boost::intrusive_ptr<const clip>;

}  // namespace tarvine::audio
