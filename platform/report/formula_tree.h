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

// The function a call names, known once as it is parsed: a formula worked
// out for every row of a long list would otherwise compare names each time.
enum class Fn {
    Other,
    Sum,
    Count,
    CurrentDate,
    Date,
    IsNull,
    Trim,
    UpperCase,
    LowerCase,
    Length,
    ToText,
    Round,
    RoundMoney,
    Year,
    Month,
    WeekdayName,
};

inline Fn functionOf(const QString& name) {
    static const std::pair<const char*, Fn> known[] = {{"sum", Fn::Sum},
                                                       {"count", Fn::Count},
                                                       {"currentdate", Fn::CurrentDate},
                                                       {"date", Fn::Date},
                                                       {"isnull", Fn::IsNull},
                                                       {"trim", Fn::Trim},
                                                       {"uppercase", Fn::UpperCase},
                                                       {"lowercase", Fn::LowerCase},
                                                       {"length", Fn::Length},
                                                       {"totext", Fn::ToText},
                                                       {"round", Fn::Round},
                                                       {"roundmoney", Fn::RoundMoney},
                                                       {"year", Fn::Year},
                                                       {"month", Fn::Month},
                                                       {"weekdayname", Fn::WeekdayName}};
    for (const auto& [text, fn] : known)
        if (name == QLatin1String(text))
            return fn;
    return Fn::Other;
}

struct Node {
    Op op = Op::Literal;
    FValue value;
    QString name; // field ref, formula name or function (lower case)
    std::vector<NodePtr> args;
    Fn fn = Fn::Other; // of a call
};

inline NodePtr makeNode(Op op, std::vector<NodePtr> args, QString name = {}) {
    auto n = std::make_shared<Node>();
    n->op = op;
    n->args = std::move(args);
    n->name = std::move(name);
    if (op == Op::Call)
        n->fn = functionOf(n->name);
    return n;
}

} // namespace report::formula
