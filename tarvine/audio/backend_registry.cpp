#include "tarvine/audio/backend_registry.hpp"

namespace tarvine::audio {

namespace {

// Constant-initialised, so registrations from any static initialiser find it ready.
backend_registration* head = nullptr;

}  // namespace

void register_backend(backend_registration& record, backend_registration::factory_function factory,
                      const char* name) {
    record.factory = factory;
    record.name = name;
    record.next = head;
    head = &record;
}

const backend_registration* find_backend(const std::string& name) {
    for (const backend_registration* r = head; r; r = r->next)
        if (r->name == name)
            return r;
    return nullptr;
}

std::vector<const backend_registration*> backend_names() {
    std::vector<const backend_registration*> records;
    for (const backend_registration* r = head; r; r = r->next)
        records.push_back(r);
    return records;
}

void clear_backends() {
    head = nullptr;
}

}  // namespace tarvine::audio
