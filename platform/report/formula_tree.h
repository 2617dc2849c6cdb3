// Inside the formula language: the parsed tree, for the evaluator and for
// the translation of a record selection into the query's WHERE clause.
#pragma once

#include "platform/report/formula.h"

namespace report::formula {

enum class Op {
    Literal,
    Field,
    Formula,
    Call,
    Neg,
    Not,
    And,
    Or,
    Add,
    Sub,
    Mul,
    Div,
    Concat,
    Eq,
    Ne,
    Lt,
    Gt,
    Le,
    Ge,
    In,
    If,
};

struct Node {
    Op op = Op::Literal;
    FValue value;
    QString name; // field ref, formula name or function (lower case)
    std::vector<NodePtr> args;
};

inline NodePtr makeNode(Op op, std::vector<NodePtr> args, QString name = {}) {
    auto n = std::make_shared<Node>();
    n->op = op;
    n->args = std::move(args);
    n->name = std::move(name);
    return n;
}

} // namespace report::formula
