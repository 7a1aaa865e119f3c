/*
 * Keeps the audio backends in one list that links the callers' own records through `next`, so a
 * record must stay alive and in place while listed.
 */
#include "tarvine/audio/backend_registry.hpp"

#include "tarvine/core/intrusive_registry.hpp"

namespace tarvine::audio {

namespace {

// Constant initialisation makes the list ready before a static registrar in another source file
// can push to it.
constinit intrusive_registry<backend_registration, &backend_registration::next>
    backend_registrations;

}  // namespace

void register_backend(backend_registration& record, backend_registration::factory_function factory,
                      const char* name) {
    record.factory = factory;
    record.name = name;
    backend_registrations.push_front(record);
}

const backend_registration* find_backend(const std::string& name) {
    // Compares the text, so a listed name must not be null.
    return backend_registrations.find_if(
        [&](const backend_registration& r) { return r.name == name; });
}

std::vector<const backend_registration*> backend_names() {
    std::vector<const backend_registration*> records;
    for (const backend_registration& r : backend_registrations)
        records.push_back(&r);
    return records;
}

void clear_backends() {
    backend_registrations.clear();
}

}  // namespace tarvine::audio
