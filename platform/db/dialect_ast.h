// Tokens and syntax tree of the engine's SQL dialect (translator internals).
#pragma once

#include "platform/db/dialect.h"

#include <memory>
#include <vector>

namespace db::dialect::ast {

enum class Tok { End, Ident, Quoted, String, Number, Date, Op };

struct Token {
    Tok kind = Tok::End;
    QString text; // identifier, string contents, operator, number text
    int pos = 0;  // character offset in the statement
    double number = 0;
    bool integral = false;
    bool connect = false; // a "[; DATABASE=...;]" connect string
};

// Splits a statement into tokens; `errorNumber` is raised for an unclosed
// string, bracket or date.
std::vector<Token> tokenize(const QString& text, int errorNumber);

struct Select;

struct Node {
    enum Kind {
        Literal,
        Name,     // parts: [qualifier, ] name
        Unary,    // op: "-", "+", "NOT"
        Binary,   // op: arithmetic, comparison, AND/OR/XOR/EQV/IMP, "&", MOD, "\"
        Like,     // args: value, pattern; negate
        IsNull,   // negate
        Between,  // args: value, low, high; negate
        InList,   // args: value, items...; negate
        InSelect, // args: value; sub; negate
        Exists,   // sub
        SubQuery, // sub (a single value)
        Call,     // op: function name; args; star for count(*)
    };
    enum LitKind { LNull, LInt, LReal, LText, LDate, LBool };
    Kind kind = Literal;
    int pos = 0;
    QString op;
    QStringList parts;
    LitKind lit = LNull;
    QString text;
    double number = 0;
    qint64 integer = 0;
    bool negate = false;
    bool star = false;
    std::vector<std::unique_ptr<Node>> args;
    std::shared_ptr<Select> sub;
};
using NodeP = std::unique_ptr<Node>;

struct SelectItem {
    NodeP expr; // empty for a star
    QString alias;
    bool star = false;
    QString starQualifier; // "" for a bare *
    int pos = 0;
};

struct External {
    bool present = false;
    QString path;
};

struct TableRef {
    enum Kind { Table, SubQuery, Join } kind = Table;
    int pos = 0;
    QString name;  // Table
    QString alias; // Table, SubQuery
    External external;
    std::shared_ptr<Select> sub;
    std::unique_ptr<TableRef> left, right; // Join
    QString joinType;                      // INNER, LEFT, RIGHT
    NodeP on;
};
using TableRefP = std::unique_ptr<TableRef>;

struct OrderItem {
    NodeP expr;
    bool desc = false;
};

struct Select {
    int pos = 0;
    bool distinct = false;
    int top = -1;
    std::vector<SelectItem> items;
    std::vector<TableRefP> from;
    NodeP where;
    std::vector<NodeP> groupBy;
    NodeP having;
    std::vector<OrderItem> orderBy;
};

struct Assignment {
    NodeP target; // a Name
    NodeP value;
};

struct Statement {
    StatementKind kind = StatementKind::Select;
    std::vector<Parameter> parameters;
    std::shared_ptr<Select> select; // Select; Insert ... SELECT
    // Insert
    QString target;
    int targetPos = 0;
    External targetExternal;
    QStringList insertColumns;
    std::vector<NodeP> values;
    // Update / Delete
    std::vector<TableRefP> tables;
    std::vector<Assignment> assignments;
    QString deleteQualifier; // DELETE t.* FROM ...
    NodeP where;
    // Data definition
    std::optional<Ddl> ddl;
};

// Parses one statement; throws EngineError.
Statement parseStatement(const QString& text);
// Parses a lone expression (a FindFirst criterion); throws EngineError.
NodeP parseCriterion(const QString& text);

} // namespace db::dialect::ast
