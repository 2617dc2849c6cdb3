// The parser of the engine's SQL dialect (translator internals): one
// recursive-descent parser over the tokens (dialect_tokens.cpp), its
// statements and expressions in dialect_parser.cpp, its data definition in
// dialect_ddl.cpp.
#pragma once

#include "platform/db/dialect_ast.h"
#include "platform/db/dialect_errors.h"

#include <algorithm>

namespace db::dialect::ast {

// Words that end an expression or a name and so cannot be an implicit alias.
bool isReserved(const QString& w);

// The constructor makes the tokens once and at_ marks the next one to read; the accept, expect and
// name helpers move it through next(). A failed accept leaves at_ where it was, so a grammar
// method can try one alternative after another, while a failed expect throws.
class Parser {
public:
    Parser(const QString& text, int errorNumber)
        : text_(text), toks_(tokenize(text, errorNumber)) {}

    Statement statement();
    // Reads a lone expression. The test for the end token stops text after the expression from
    // being silently dropped.
    NodeP criterion() {
        clause_ = err::SyntaxError;
        NodeP e = expr();
        if (peek().kind != Tok::End) {
            fail();
        }
        return e;
    }

private:
    // Held by reference, so the string given to the constructor must outlive the parser; Nest
    // still cuts error text from it during parsing.
    const QString& text_;
    // Must hold at least one token: peek() takes size() - 1, which wraps round for an empty
    // vector.
    std::vector<Token> toks_;
    size_t at_ = 0;
    // The error number fail() reports when its caller passes 0.
    int clause_ = err::InvalidSql;
    int depth_ = 0;

    // Counts one level of recursion for as long as it lives; text nested
    // deeper than any real statement fails instead of exhausting the stack.
    struct Nest {
        Parser& p;
        explicit Nest(Parser& parser) : p(parser) {
            // The count goes up before the test, so nesting equal to maxNesting still passes and
            // the next level throws.
            if (++p.depth_ > maxNesting) {
                const Token& t = p.peek();
                throwSyntax(errQueryTooComplex, t.text.isEmpty() ? p.text_.mid(t.pos, 20) : t.text,
                            t.pos, QStringLiteral("Query is too complex"));
            }
        }
        ~Nest() { --p.depth_; }
        // A copy would lower depth_ a second time when it is destroyed.
        Nest(const Nest&) = delete;
        Nest& operator=(const Nest&) = delete;
    };

    // A look past the end gives the last token: with five tokens and at_ at 3, peek(4) returns the
    // token at index 4.
    const Token& peek(size_t ahead = 0) const {
        const size_t i = std::min(at_ + ahead, toks_.size() - 1);
        return toks_[i];
    }
    // Stays put on the last token, so reading on at the end returns that token again and at_
    // remains a valid index.
    const Token& next() {
        const Token& t = toks_[at_];
        if (at_ + 1 < toks_.size()) {
            ++at_;
        }
        return t;
    }
    // Quoted tokens do not match, so a bracketed name spelled like a keyword remains a name.
    bool isKw(const char* kw, size_t ahead = 0) const {
        const Token& t = peek(ahead);
        return t.kind == Tok::Ident && t.text.compare(QLatin1String(kw), Qt::CaseInsensitive) == 0;
    }
    bool acceptKw(const char* kw) {
        if (isKw(kw)) {
            next();
            return true;
        }
        return false;
    }
    void expectKw(const char* kw, int number = 0) {
        if (!acceptKw(kw)) {
            fail(number);
        }
    }
    bool isOp(const char* op, size_t ahead = 0) const {
        const Token& t = peek(ahead);
        return t.kind == Tok::Op && t.text == QLatin1String(op);
    }
    bool acceptOp(const char* op) {
        if (isOp(op)) {
            next();
            return true;
        }
        return false;
    }
    void expectOp(const char* op, int number = 0) {
        if (!acceptOp(op)) {
            fail(number);
        }
    }
    // Consumes nothing and reports the token at at_, so it must be called before moving past the
    // offending one.
    [[noreturn]] void fail(int number = 0) const {
        const Token& t = peek();
        QString tokText;
        switch (t.kind) {
        case Tok::End:
            tokText = QStringLiteral("end of statement");
            break;
        case Tok::String:
            tokText = QLatin1Char('"') + t.text + QLatin1Char('"');
            break;
        case Tok::Quoted:
            tokText = QLatin1Char('[') + t.text + QLatin1Char(']');
            break;
        case Tok::Date:
            tokText = QLatin1Char('#') + t.text + QLatin1Char('#');
            break;
        default:
            tokText = t.text;
        }
        throwSyntax(number ? number : clause_, tokText, t.pos);
    }

    // Takes reserved words too, unlike atName(), so a caller for whom the name is optional has to
    // ask atName() first.
    QString name() {
        const Token& t = peek();
        if (t.kind == Tok::Ident || t.kind == Tok::Quoted) {
            if (t.connect) {
                fail();
            }
            next();
            return t.text;
        }
        fail();
    }
    bool atName() const {
        const Token& t = peek();
        return (t.kind == Tok::Ident && !isReserved(t.text)) ||
               (t.kind == Tok::Quoted && !t.connect);
    }

    void parameters(std::vector<Parameter>& out);
    DataType paramType();
    std::shared_ptr<Select> select();
    void selectItems(Select& s);
    std::vector<TableRefP> fromList();
    TableRefP tableExpr();
    TableRefP tablePrimary();
    External externalClause();
    void tail(Select& s);
    NodeP expr();
    NodeP orExpr();
    NodeP andExpr();
    NodeP notExpr();
    NodeP compare();
    NodeP concat();
    NodeP additive();
    NodeP modExpr();
    NodeP intDiv();
    NodeP multiplicative();
    NodeP unary();
    NodeP power();
    NodeP primary();
    Statement insert();
    Statement update();
    Statement remove();
    Statement create();
    Statement alter();
    Statement drop();
    ColumnDef columnDef(std::vector<ConstraintDef>& constraints);
    bool columnType(ColumnDef& c);
    ConstraintDef tableConstraint(const QString& name);
    QStringList nameList();
    void end();

    NodeP make(Node::Kind k, int pos) {
        auto n = std::make_unique<Node>();
        n->kind = k;
        n->pos = pos;
        return n;
    }
};

} // namespace db::dialect::ast
