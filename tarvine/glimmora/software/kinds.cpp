/*
 * Picks one pixel operation for a whole bitmap draw. The mode and the relation between the unlit
 * and lit sources narrow the choice to a family; in modes 0 and 6 the pixel class then picks its
 * opaque, keyed or blending member. The other modes never question the source, so neither alpha
 * nor the pixels affect their kind.
 */
#include "tarvine/glimmora/software/kinds.hpp"

#include "tarvine/glimmora/software/pixel_source.hpp"

namespace tarvine::glimmora::software_driver {

pixel_class classify(std::uint8_t alpha, const pixel_source& source,
                     const rect<std::int32_t>* read) {
    if (alpha != 255)
        return pixel_class::translucent;
    // Translucency is tested first because such a source is not opaque either and must blend. What
    // falls through to keyed has top bytes of 0 and 255 only.
    const pixel_class whole = source.has_translucent_pixels() ? pixel_class::translucent
                              : source.is_opaque()            ? pixel_class::opaque
                                                              : pixel_class::keyed;
    // A part of an opaque source cannot have a cheaper class, so the region is queried only where
    // the answer can improve the result.
    if (whole == pixel_class::opaque || read == nullptr)
        return whole;
    switch (source.pixels_in(*read)) {
        case region_pixels::opaque:
            return pixel_class::opaque;
        case region_pixels::opaque_or_invisible:
            return pixel_class::keyed;
        // A mixed answer may mean that the source did not look, so the class of the whole stands:
        // a keyed source stays keyed.
        default:
            return whole;
    }
}

namespace {

kind by_class(pixel_class c, kind opaque, kind keyed, kind translucent) {
    switch (c) {
        case pixel_class::opaque:
            return opaque;
        case pixel_class::keyed:
            return keyed;
        default:
            return translucent;
    }
}

}  // namespace

std::optional<kind> select_bitmap_kind(std::int32_t mode, std::uint8_t alpha,
                                       const pixel_source& source, source_relation relation,
                                       const rect<std::int32_t>* read) {
    const bool absent = relation == source_relation::unlit_absent;
    const bool same = relation == source_relation::same;
    switch (mode) {
        case 0: {
            const pixel_class c = classify(alpha, source, read);
            // Alpha 128 with equal sources, for example, classifies as translucent without a query
            // and gives over.
            if (absent)
                return by_class(c, kind::lit_copy, kind::lit_copy_keyed, kind::lit_over);
            if (same)
                return by_class(c, kind::copy, kind::copy_keyed, kind::over);
            return by_class(c, kind::mix_copy, kind::mix_copy_keyed, kind::mix_over);
        }
        case 1:
            return absent ? kind::lit_add : same ? kind::add : kind::mix_add;
        case 2:
            return absent ? kind::lit_subtract : same ? kind::subtract : kind::mix_subtract;
        case 3:
            // std::nullopt and a bare kind have no common type, so the explicit optional gives the
            // conditional one.
            return absent ? std::nullopt : std::optional(kind::light_add);
        case 4:
            return absent ? std::nullopt : std::optional(kind::light_max);
        case 5:
            return absent ? std::nullopt : std::optional(kind::light_subtract);
        case 6:
            if (absent)
                return std::nullopt;
            return by_class(classify(alpha, source, read), kind::light_store,
                            kind::light_store_keyed, kind::light_over);
        default:
            return std::nullopt;
    }
}

}  // namespace tarvine::glimmora::software_driver
