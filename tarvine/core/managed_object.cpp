#include "tarvine/core/managed_object.hpp"

#include <typeinfo>
#include <vector>

#include "tarvine/core/format.hpp"
#include "tarvine/core/log.hpp"

namespace tarvine {

managed_object::managed_object() : prev(this), next(this) {}

// Some ABIs mark local types with a leading '*'.
const char* managed_object::type_name() const {
    const char* name = typeid(*this).name();
    return name[0] == '*' ? name + 1 : name;
}

std::string managed_object::describe() const {
    return format_string("%s of type %s", static_cast<const void*>(this), type_name());
}

managed_object::~managed_object() {
    if (gc_refs == not_adopted) {
        // Handles still pointing here are left empty rather than dangling. Their references are
        // counts on this very object, which is going anyway: they are dropped without the
        // release path, which would finalize and free the object a second time.
        const std::vector<managed_ptr*> pointing(handles.begin(), handles.end());
        for (managed_ptr* h : pointing) {
            managed_object* object = h->object_;
            if (object == nullptr)
                continue;
            h->object_ = nullptr;
            if (object == this) {
                --ref_count;
                continue;
            }
            if (object->gc_refs == not_adopted)
                object->handles.erase(h);
            object->release();
        }
    }
    drop_weak_block();
    prev->next = next;
    next->prev = prev;
    ref_count = -1;
    gc_refs = -1;
    prev = next = this;
}

void managed_object::visit_references(reference_visitor) {}

void managed_object::finalize() {
    drop_weak_block();
    visit_references(&release_reference);
}

void managed_object::drop_weak_block() noexcept {
    if (weak_block == nullptr)
        return;
    weak_block->object = nullptr;
    if (weak_block->count-- == 1)
        delete weak_block;
    weak_block = nullptr;
}

void managed_object::release() {
    if (ref_count-- != 1)
        return;
    finalize();
    if (ref_count == 0) {
        delete this;
        return;
    }
    log_message(3, "Object ressurected in finalize function: %s", describe());
}

void release_reference(managed_ptr* handle) {
    managed_object* object = handle->object_;
    if (object == nullptr)
        return;
    // Emptied first, so that the finalize the release may run never sees the old object in it.
    handle->object_ = nullptr;
    if (object->gc_refs == managed_object::not_adopted)
        object->handles.erase(handle);
    object->release();
}

managed_ptr::managed_ptr(managed_object* object) {
    attach(object);
}

managed_ptr::managed_ptr(const managed_ptr& other) {
    attach(other.object_);
}

managed_ptr::managed_ptr(managed_ptr&& other) {
    take_over(other);
}

managed_ptr& managed_ptr::operator=(const managed_ptr& other) {
    // The new reference is taken before the old one goes: `other` may live inside the object
    // that dropping the old reference destroys, or hold the same object with its last count.
    managed_ptr incoming(other);
    reset();
    take_over(incoming);
    return *this;
}

managed_ptr& managed_ptr::operator=(managed_ptr&& other) {
    if (this == &other)
        return *this;
    managed_ptr incoming(std::move(other));
    reset();
    take_over(incoming);
    return *this;
}

managed_ptr& managed_ptr::operator=(managed_object* object) {
    managed_ptr incoming(object);
    reset();
    take_over(incoming);
    return *this;
}

managed_ptr::~managed_ptr() {
    reset();
}

void managed_ptr::reset() {
    release_reference(this);
}

void managed_ptr::attach(managed_object* object) {
    if (object == nullptr)
        return;
    // The handle only holds the object once registering it succeeded: without memory for the
    // set entry the handle stays null and nothing is counted.
    if (object->gc_refs == managed_object::not_adopted)
        object->handles.insert(this);
    ++object->ref_count;
    object_ = object;
}

void managed_ptr::take_over(managed_ptr& other) {
    managed_object* object = other.object_;
    if (object != nullptr && object->gc_refs == managed_object::not_adopted) {
        // Registered before the old handle is removed, so a failed insert leaves the object
        // held by `other` instead of counted by no handle at all.
        object->handles.insert(this);
        object->handles.erase(&other);
    }
    object_ = object;
    other.object_ = nullptr;
}

}  // namespace tarvine
