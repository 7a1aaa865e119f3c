#pragma once

// Audio backends by name. Each backend's source file holds a static backend_registrar, so the
// list is complete before main runs, provided the backend's object file is linked (the engine's
// programs link the audio library whole).

#include <memory>
#include <string>
#include <vector>

namespace tarvine::audio {

class device_impl;

struct backend_registration {
    // Raises an engine error when the backend cannot open.
    using factory_function = std::unique_ptr<device_impl> (*)();

    factory_function factory = nullptr;
    const char* name = nullptr;
    backend_registration* next = nullptr;
};

// Fills the record and links it at the head of the list.
void register_backend(backend_registration& record, backend_registration::factory_function factory,
                      const char* name);
// The first record from the head whose name is exactly `name`; null when there is none.
const backend_registration* find_backend(const std::string& name);
// Every record, the most recently registered first.
std::vector<const backend_registration*> backend_names();
// Empties the whole list.
void clear_backends();

// The static registration object of one backend: registers at start-up, empties the list at
// exit.
class backend_registrar {
public:
    backend_registrar(backend_registration::factory_function factory, const char* name) {
        register_backend(record_, factory, name);
    }
    ~backend_registrar() { clear_backends(); }
    backend_registrar(const backend_registrar&) = delete;
    backend_registrar& operator=(const backend_registrar&) = delete;

private:
    backend_registration record_;
};

}  // namespace tarvine::audio
