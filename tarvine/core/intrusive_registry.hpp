#pragma once

// A registry of records that link themselves: each record holds the pointer to the next one, so
// registering allocates nothing and works from static initialisers of any file, before main,
// whatever order the language runs them in. A registry object is constant-initialised (declare a
// namespace-scope one constinit), so it is ready before the first initialiser reaches it. It
// owns no record: a record must stay alive, and stay where it is, while it is linked. Not locked:
// each registry belongs to one thread, or registers before main and is read-only afterwards.
// Linking a record that is linked already raises tarvine::error: a second link would close the
// list into a ring, and every walk after it would never end.
//
//   struct backend { const char* name; backend* next; };
//   constinit intrusive_registry<backend, &backend::next> backends;
//   backends.push_front(record);
//   for (backend& b : backends) ...

#include <cstddef>
#include <iterator>
#include <utility>

namespace tarvine {

namespace detail {
// Raises the error of a record linked twice; out of line, so that this header stays lean.
[[noreturn]] void throw_record_linked_twice();
}  // namespace detail

template <class Node, Node* Node::*Link>
class intrusive_registry {
public:
    // Walks the records from the head; yields mutable records even from a const registry, which
    // holds no record itself.
    class iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Node;
        using difference_type = std::ptrdiff_t;
        using pointer = Node*;
        using reference = Node&;

        constexpr iterator() = default;
        constexpr explicit iterator(Node* at) : at_(at) {}

        Node& operator*() const { return *at_; }
        Node* operator->() const { return at_; }
        iterator& operator++() {
            at_ = at_->*Link;
            return *this;
        }
        iterator operator++(int) {
            iterator before = *this;
            ++*this;
            return before;
        }
        friend bool operator==(iterator, iterator) = default;

    private:
        Node* at_ = nullptr;
    };

    constexpr intrusive_registry() = default;
    // Copies would share records whose links only one of them could keep right.
    intrusive_registry(const intrusive_registry&) = delete;
    intrusive_registry& operator=(const intrusive_registry&) = delete;

    // The head: the record a walk meets first; null when the registry is empty.
    Node* front() const { return head_; }
    bool empty() const { return head_ == nullptr; }
    iterator begin() const { return iterator(head_); }
    iterator end() const { return iterator(); }

    // Links the record at the head.
    void push_front(Node& node) {
        refuse_linked(node);
        node.*Link = head_;
        head_ = &node;
    }
    // Links the record just before the first one for which goes_after(record) holds, or at the
    // end: with "holds for every record of a priority not below mine" the list stays sorted and
    // the last registered comes first among equals.
    template <class Predicate>
    void insert_before_first(Node& node, Predicate goes_after) {
        refuse_linked(node);
        Node** link = &head_;
        while (*link != nullptr && !goes_after(**link))
            link = &((*link)->*Link);
        node.*Link = *link;
        *link = &node;
    }
    // Unlinks the record wherever it stands; a record not in this registry changes nothing.
    void remove(const Node& node) {
        for (Node** link = &head_; *link != nullptr; link = &((*link)->*Link)) {
            if (*link == &node) {
                *link = node.*Link;
                return;
            }
        }
    }
    // Forgets every record at once, without touching them: for a registry whose records may
    // already be gone, as at exit.
    void clear() { head_ = nullptr; }
    // Puts the list that starts at `head` in place and returns the head it had: a test swaps a
    // registry of its own in and the old one back.
    Node* exchange(Node* head) { return std::exchange(head_, head); }

    // The first record from the head for which the predicate holds; null when none does.
    template <class Predicate>
    Node* find_if(Predicate predicate) const {
        for (Node* node = head_; node != nullptr; node = node->*Link)
            if (predicate(*node))
                return node;
        return nullptr;
    }

private:
    // The record's own link cannot tell: the last record's is null like a free one's.
    void refuse_linked(const Node& node) const {
        for (const Node* linked = head_; linked != nullptr; linked = linked->*Link)
            if (linked == &node)
                detail::throw_record_linked_twice();
    }

    Node* head_ = nullptr;
};

}  // namespace tarvine
