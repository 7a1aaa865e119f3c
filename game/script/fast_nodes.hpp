#pragma once

// Faster forms of nodes, which the compiler slots in for the generic ones as it builds a tree. A
// faster form is an object of the same node class with the same fields, and so the same printed
// form; only its evaluation skips work in the common cases (integer operands, locals and
// integer constants read in place) and falls back to the generic operation otherwise.

#include <memory>

#include "game/script/code.hpp"

namespace tarvine::corvel {

// The node itself where there is no faster form.
template <typename Node>
code_ptr specialise(std::shared_ptr<const Node> node) {
    return node;
}

code_ptr specialise(std::shared_ptr<const BinaryExpression> node);
code_ptr specialise(std::shared_ptr<const DivisionSite> node);
code_ptr specialise(std::shared_ptr<const ForStatement> node);
code_ptr specialise(std::shared_ptr<const FuncCall> node);
code_ptr specialise(std::shared_ptr<const IfStatement> node);
code_ptr specialise(std::shared_ptr<const LocalAssignment> node);
code_ptr specialise(std::shared_ptr<const MethodCall> node);
code_ptr specialise(std::shared_ptr<const MultiStatement> node);
code_ptr specialise(std::shared_ptr<const ReturnStatement> node);

}  // namespace tarvine::corvel
