/*
 * Links dynamic types to class ids for saving and class ids to factories for loading. Static
 * initialisers put records on a global list, and the registry copies that list into two maps when
 * it is constructed. Saving looks up the object's type and writes its class id; loading reads the
 * id and calls the matching factory with the reader. While there is no registry, both directions
 * treat every class as unregistered.
 */
#include "tarvine/serialization/serializable_class.hpp"

#include <boost/type_index.hpp>

#include "tarvine/core/error.hpp"
#include "tarvine/core/log.hpp"
#include "tarvine/serialization/coder.hpp"
#include "tarvine/serialization/nesting.hpp"
#include "tarvine/serialization/object_reader.hpp"
#include "tarvine/serialization/object_writer.hpp"

namespace tarvine {

namespace {

// Being constinit, the list is ready before any dynamic initialiser runs, so records from other
// source files can be linked in whatever their order.
constinit serializable_registration_list serializable_registrations;

auto_init_ptr<registry_t> the_registry("serializer", 2);

}  // namespace

serializable::serializable(object_reader& in) {
    in.set_current_object(this);
}

void serializable::serialize(object_writer&) const {}

void serializable::after_deserialize(object_reader&) {}

serializable_registration* register_serializable_class(serializable_registration& record,
                                                       const char* class_id,
                                                       const std::type_info& type,
                                                       serializable_factory factory) {
    // The pointer is kept, not the text, and the registry's factory map is keyed by a view of it,
    // so the characters must outlive the registry. A string literal does.
    record.class_id = class_id;
    record.type = &type;
    record.factory = factory;
    serializable_registrations.push_front(record);
    return record.next;
}

registry_t::registry_t() : registry_t(serializable_registrations) {}

registry_t::registry_t(const serializable_registration_list& records) {
    // Newest first, each record overwriting: a type or class id registered twice ends with the
    // values of its first registration.
    for (const serializable_registration& r : records) {
        class_ids_[std::type_index(*r.type)] = qstring(r.class_id);
        factories_[r.class_id] = r.factory;
    }
}

const qstring* registry_t::class_id_of(const std::type_info& type) const {
    const auto found = class_ids_.find(std::type_index(type));
    // The pointer leads into the map, which is filled only during construction, so it holds as
    // long as the registry does.
    return found != class_ids_.end() ? &found->second : nullptr;
}

serializable_factory registry_t::factory_of(std::string_view class_id) const {
    const auto found = factories_.find(class_id);
    return found != factories_.end() ? found->second : nullptr;
}

auto_init_ptr<registry_t>& serializer_registry() {
    return the_registry;
}

qstring get_class_id(const managed_object& object) {
    // Without a registry (before the engine starts or after it stops) no class is registered.
    const registry_t* registry = the_registry.get();
    // typeid gives the object's dynamic type and the match is exact: an unregistered class derived
    // from a registered one is refused.
    const qstring* class_id = registry ? registry->class_id_of(typeid(object)) : nullptr;
    if (class_id == nullptr || dynamic_cast<const serializable*>(&object) == nullptr) {
        BOOST_THROW_EXCEPTION(
            serialization_error("Attempt to serialize non-serializable object, class '" +
                                boost::typeindex::type_id_runtime(object).pretty_name() + "'"));
    }
    return *class_id;
}

object_writer& write_class_id(object_writer& out, const serializable& object) {
    out.encoder().write_symbol(get_class_id(object));
    return out;
}

void create_serializable(managed_ptr& out, object_reader& in, const qstring& class_id) {
    const registry_t* registry = the_registry.get();
    const serializable_factory factory = registry ? registry->factory_of(class_id.str()) : nullptr;
    if (factory == nullptr) {
        log_message(4, "Invalid class id: '%s'", class_id);
        in.decoder().fail("invalid class id");
    }
    factory(out, in);
}

void read_new_serializable(managed_ptr& out, object_reader& in) {
    // A class may read objects of its own kind this way, so hostile data could nest them as
    // deep as it is long: they count with the reader's inline objects.
    const serialization_detail::nesting_level level(in.depth_, [&in] { in.too_deep(); });
    // The symbol precedes the fields, which the factory's loading constructor then reads.
    create_serializable(out, in, in.decoder().read_symbol());
}

void read_static_object(managed_ptr& out, object_reader& in) {
    const qstring name = in.decoder().read_symbol();
    out = in.static_objects().find(name.str());
    // An unknown name does not stop the load: its symbol has been consumed, so reading can go on
    // with a null object.
    if (!out)
        log_message(3, "Static object not found: '%s'", name);
}

}  // namespace tarvine
