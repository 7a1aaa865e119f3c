#include "tarvine/core/garbage_collector.hpp"

#include "tarvine/core/log.hpp"

namespace tarvine {

namespace {

// Adoptions between two collections of generation 0; an older generation is collected in place
// of the younger one every 16th time the younger one is due.
constexpr std::int32_t adoptions_per_collection = 512;
constexpr std::int32_t turns_per_older_collection = 16;
constexpr int shutdown_passes = 16;

// Collections are not reentrant: adoptions and requests made by finalize operations during a
// collection do not start a nested one.
bool collection_running = false;

auto_init_ptr<garbage_collector> the_singleton("garbage collector", 1);

void link_front(managed_object* head, managed_object* object) {
    object->prev = head;
    object->next = head->next;
    head->next->prev = object;
    head->next = object;
}

// Moves every object of `from`'s ring to the end of `to`'s ring, leaving `from` empty.
void append_ring(managed_object* to, managed_object* from) {
    if (from->next == from)
        return;
    managed_object* first = from->next;
    managed_object* last = from->prev;
    first->prev = to->prev;
    to->prev->next = first;
    last->next = to;
    to->prev = last;
    from->next = from->prev = from;
}

bool in_collection(const managed_object* object) {
    return object != nullptr && object->gc_refs != managed_object::not_adopted &&
           object->gc_refs != managed_object::reachable;
}

// What stays above zero after this pass is referenced from outside the collected generations.
void subtract_inner_reference(managed_ptr* handle) {
    if (in_collection(handle->get()))
        --handle->get()->gc_refs;
}

void mark_reachable(managed_ptr* handle) {
    managed_object* object = handle->get();
    if (!in_collection(object))
        return;
    object->gc_refs = managed_object::reachable;
    object->visit_references(&mark_reachable);
}

}  // namespace

garbage_collector::garbage_collector() {
    for (auto& head : heads_)
        head = new managed_object();
}

garbage_collector::~garbage_collector() {
    while (!roots_.empty()) {
        managed_ptr* root = *roots_.begin();
        roots_.erase(roots_.begin());
        release_reference(root);
    }
    for (int pass = 0; pass < shutdown_passes; ++pass) {
        if (!collect())
            break;
    }
    for (managed_object* head : heads_) {
        for (managed_object* o = head->next; o != head; o = o->next)
            log_message(4, "Uncollected object: %s (ref_count = %s)", o->describe(), o->ref_count);
    }
    roots_.clear();
    // The objects left over stay linked to one another once their head has gone.
    for (int g = generations - 1; g >= 0; --g)
        delete heads_[g];
}

garbage_collector* garbage_collector::instance() {
    return the_singleton.get();
}

void garbage_collector::adopt(managed_object* object) {
    instance()->adopt_object(object);
}

void garbage_collector::adopt_object(managed_object* object) {
    // The object joins its generation before its creator's reference goes: when that was the
    // last reference, the release destroys the object, and its destructor must then find it
    // marked adopted and linked, not have it written to afterwards.
    object->gc_refs = managed_object::reachable;
    link_front(heads_[0], object);
    object->handles.clear();
    object->release();

    if (++counters_[0] < adoptions_per_collection)
        return;
    if (++counters_[1] < turns_per_older_collection)
        collect_generation(0);
    else if (++counters_[2] < turns_per_older_collection)
        collect_generation(1);
    else if (++counters_[3] < turns_per_older_collection)
        collect_generation(2);
    else
        collect();
}

bool garbage_collector::collect() {
    return collect_generation(generations - 1);
}

bool garbage_collector::collect_generation(int generation) {
    if (collection_running)
        return false;
    collection_running = true;

    managed_object* const head = heads_[generation];
    for (int younger = 0; younger < generation; ++younger)
        append_ring(head, heads_[younger]);
    for (int i = 0; i <= generation; ++i)
        counters_[i] = 0;

    int count = 0;
    for (managed_object* o = head->next; o != head; o = o->next) {
        if (o->gc_refs != managed_object::reachable) {
            log_message(5,
                        "Object in garbage collector not marked reachable:\n  %s of type %s, "
                        "ref_count %s, gc_refs %s.\n",
                        static_cast<const void*>(o), o->type_name(), o->ref_count, o->gc_refs);
        }
        o->gc_refs = o->ref_count;
        ++count;
    }
    log_message(2, "Collecting garbage, generation %s, %s objects.", generation, count);

    for (managed_object* o = head->next; o != head; o = o->next)
        o->visit_references(&subtract_inner_reference);

    for (managed_object* o = head->next; o != head; o = o->next) {
        if (o->gc_refs == 0)
            continue;
        managed_ptr hold(o);
        if (in_collection(o)) {
            o->gc_refs = managed_object::reachable;
            o->visit_references(&mark_reachable);
        }
    }

    // Whatever is still at zero is unreachable. Finalizing it makes it drop its references, so
    // it and its neighbours may be destroyed on the spot and leave the ring; the handles keep the
    // current object and its follower in place while the walk stands on them.
    bool finalized = false;
    managed_ptr current(head->next != head ? head->next : nullptr);
    while (current) {
        managed_object* o = current.get();
        if (o->gc_refs == 0) {
            o->gc_refs = managed_object::reachable;
            o->finalize();
            finalized = true;
        }
        current = o->next != head ? o->next : nullptr;
    }

    if (generation < generations - 1)
        append_ring(heads_[generation + 1], head);

    collection_running = false;
    return finalized;
}

std::size_t garbage_collector::generation_size(int generation) const {
    std::size_t n = 0;
    for (const managed_object* o = heads_[generation]->next; o != heads_[generation]; o = o->next)
        ++n;
    return n;
}

bool garbage_collector::holds(int generation, const managed_object* object) const {
    for (const managed_object* o = heads_[generation]->next; o != heads_[generation]; o = o->next) {
        if (o == object)
            return true;
    }
    return false;
}

auto_init_ptr<garbage_collector>& garbage_collector_singleton() {
    return the_singleton;
}

void collect_garbage() {
    if (garbage_collector* gc = garbage_collector::instance())
        gc->collect();
}

void add_gc_root(managed_ptr* handle) {
    if (garbage_collector* gc = garbage_collector::instance())
        gc->roots_.insert(handle);
}

void remove_gc_root(managed_ptr* handle) {
    if (garbage_collector* gc = garbage_collector::instance())
        gc->roots_.erase(handle);
}

}  // namespace tarvine
