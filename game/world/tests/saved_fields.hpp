#pragma once

// Saved forms of one object as other stream versions or damaged data give them: the object as the
// game writes it, with its own fields, which close the stream, replaced, read back as a stream
// of a chosen version.

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>

#include "game/script/serialization/deserializer.hpp"
#include "game/script/serialization/object_stream.hpp"
#include "game/script/serialization/serializer.hpp"
#include "game/world/entities/entity.hpp"

namespace tarvine::corvel::testing {

inline std::string varints(std::initializer_list<std::int32_t> values) {
    std::string out;
    for (const std::int32_t v : values)
        object_stream::append_signed(out, v);
    return out;
}

// The saved object with its own fields `own` replaced by `others`.
inline std::string with_fields(const entity_ref& e, const std::string& own,
                               const std::string& others) {
    serializer out("savegame");
    out.write_object(e);
    const std::string& bytes = out.bytes();
    EXPECT_TRUE(bytes.ends_with(own));
    return bytes.substr(0, bytes.size() - own.size()) + others;
}

inline entity_ref load_as_version(const std::string& bytes, std::int32_t version) {
    deserializer in(bytes, "savegame");
    in.version = version;
    entity_ref e;
    read_entity_reference(in, e);
    EXPECT_EQ(in.bytes_left(), 0u);
    return e;
}

}  // namespace tarvine::corvel::testing
