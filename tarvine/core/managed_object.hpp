#pragma once

// Objects shared through counted references that the garbage collector can take over.
//
// A managed object counts its references itself (plain, not atomic: managed objects and their
// handles belong to one thread). Until the collector adopts an object, the object also knows the
// address of every handle pointing at it, so destroying it can empty those handles instead of
// leaving them dangling. Once adopted, that set is no longer kept: the collector finds
// references through visit_references instead.

#include <cstdint>
#include <string>
#include <unordered_set>

namespace tarvine {

class managed_ptr;
class garbage_collector;

// Called once with the address of every handle an object holds as a member.
using reference_visitor = void (*)(managed_ptr* handle);

class managed_object {
public:
    // Through this block weak references learn that the object has gone. `count` is the number
    // of weak references plus one share held by the object.
    struct weak_block {
        std::int32_t count = 1;
        managed_object* object = nullptr;
    };

    // gc_refs values outside a collection.
    static constexpr std::int32_t not_adopted = -1;
    static constexpr std::int32_t reachable = -2;

    managed_object();
    managed_object(const managed_object&) = delete;
    managed_object& operator=(const managed_object&) = delete;

    // "<address> of type <run-time type name>", for diagnostics.
    virtual std::string describe() const;
    // The name of the dynamic type as the run-time type information gives it.
    const char* type_name() const;
    virtual ~managed_object();
    // Every class that holds handles as members overrides this and passes each one's address to
    // `visit`; without it the collector cannot see those references.
    virtual void visit_references(reference_visitor visit);
    // Runs when the count falls to zero, and when the collector finds the object unreachable:
    // gives up the weak block and every reference the object holds.
    virtual void finalize();

    void retain() { ++ref_count; }
    // Drops one reference; the last one finalizes and destroys the object, unless finalize
    // stored a new reference to it somewhere.
    void release();

    // Links of the circular list of the collector generation holding the object; an object
    // outside the collector links to itself.
    managed_object* prev;
    managed_object* next;
    // A new object starts with the one reference of its creator.
    std::int32_t ref_count = 1;
    // not_adopted, reachable (adopted and at rest), or a working count during a collection.
    std::int32_t gc_refs = not_adopted;
    // The member hides the type's name; outside the class the type is
    // std::remove_pointer_t<decltype(managed_object::weak_block)>.
    struct weak_block* weak_block = nullptr;
    // The handles pointing at the object; kept only while gc_refs is not_adopted.
    std::unordered_set<managed_ptr*> handles;

private:
    void drop_weak_block() noexcept;
};

// A counted handle to a managed object, or null. Its own address is its identity in the
// object's handle set, so moving a handle re-registers it.
class managed_ptr {
public:
    managed_ptr() noexcept = default;
    managed_ptr(managed_object* object);
    managed_ptr(const managed_ptr& other);
    // Takes the object over without changing its count; `other` becomes null.
    managed_ptr(managed_ptr&& other);
    managed_ptr& operator=(const managed_ptr& other);
    managed_ptr& operator=(managed_ptr&& other);
    managed_ptr& operator=(managed_object* object);
    ~managed_ptr();

    managed_object* get() const noexcept { return object_; }
    managed_object* operator->() const noexcept { return object_; }
    managed_object& operator*() const noexcept { return *object_; }
    explicit operator bool() const noexcept { return object_ != nullptr; }

    // Detaches the object (releasing it) and leaves the handle null.
    void reset();

private:
    friend void release_reference(managed_ptr* handle);
    friend class managed_object;

    void attach(managed_object* object);
    void take_over(managed_ptr& other);

    managed_object* object_ = nullptr;
};

// The visitor that finalize passes to visit_references: empties the handle and gives back the
// reference it held.
void release_reference(managed_ptr* handle);

}  // namespace tarvine
