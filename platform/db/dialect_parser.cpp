// The recursive-descent parser of the engine's SQL dialect: the statements
// and expressions (the tokens in dialect_tokens.cpp, data definition in
// dialect_ddl.cpp).
#include "platform/db/dialect_parser.h"
#include "platform/db/dialect_support.h"

#include <QRegularExpression>
#include <QSet>

#include <climits>

namespace db::dialect::ast {

// Takes at most one closing ";" and then insists that the tokens are used up, so a second
// statement in the same text is an error. select() never calls this, because it also reads
// subqueries that stop at ")".
void Parser::end() {
    acceptOp(";");
    if (peek().kind != Tok::End) {
        // The token's own text goes into the error, or, when that is empty, up to 20 characters of
        // the source from its position.
        const Token& t = peek();
        throwSyntax(errCharactersAfterEnd, t.text.isEmpty() ? text_.mid(t.pos, 20) : t.text, t.pos);
    }
}

// Matches the type word without regard to case and folds the aliases into one DataType: SMALLINT
// gives Integer, while INTEGER and INT give Long. VALUE and VARIANT give DataType::Null instead of
// a concrete type.
DataType Parser::paramType() {
    const Token& t = peek();
    if (t.kind != Tok::Ident) {
        fail();
    }
    const QString w = t.text.toUpper();
    // t is still read after this step, here and in many functions below, so next() must leave the
    // token storage where it is. The error further down names t itself because the parser already
    // stands past the word.
    next();
    DataType type;
    if (w == QLatin1String("BYTE") || w == QLatin1String("TINYINT")) {
        type = DataType::Byte;
    } else if (w == QLatin1String("SHORT") || w == QLatin1String("SMALLINT") ||
               w == QLatin1String("INTEGER2")) {
        type = DataType::Integer;
    } else if (w == QLatin1String("LONG") || w == QLatin1String("INTEGER") ||
               w == QLatin1String("INT") || w == QLatin1String("INTEGER4") ||
               w == QLatin1String("COUNTER") || w == QLatin1String("AUTOINCREMENT")) {
        type = DataType::Long;
    } else if (w == QLatin1String("SINGLE") || w == QLatin1String("REAL") ||
               w == QLatin1String("FLOAT4") || w == QLatin1String("IEEESINGLE")) {
        type = DataType::Single;
    } else if (w == QLatin1String("DOUBLE") || w == QLatin1String("FLOAT") ||
               w == QLatin1String("FLOAT8") || w == QLatin1String("IEEEDOUBLE") ||
               w == QLatin1String("NUMBER") || w == QLatin1String("NUMERIC")) {
        type = DataType::Double;
    } else if (w == QLatin1String("CURRENCY") || w == QLatin1String("MONEY")) {
        type = DataType::Currency;
    } else if (w == QLatin1String("TEXT") || w == QLatin1String("CHAR") ||
               w == QLatin1String("VARCHAR") || w == QLatin1String("STRING") ||
               w == QLatin1String("ALPHANUMERIC") || w == QLatin1String("MEMO") ||
               w == QLatin1String("LONGTEXT") || w == QLatin1String("NVARCHAR") ||
               w == QLatin1String("CHARACTER")) {
        type = DataType::Text;
    } else if (w == QLatin1String("DATE") || w == QLatin1String("DATETIME") ||
               w == QLatin1String("TIME") || w == QLatin1String("TIMESTAMP")) {
        type = DataType::Date;
    } else if (w == QLatin1String("BIT") || w == QLatin1String("YESNO") ||
               w == QLatin1String("LOGICAL") || w == QLatin1String("LOGICAL1") ||
               w == QLatin1String("BOOLEAN")) {
        type = DataType::Boolean;
    } else if (w == QLatin1String("VALUE") || w == QLatin1String("VARIANT")) {
        type = DataType::Null;
    } else {
        throwSyntax(errParameterClause, t.text, t.pos);
    }
    // A size is accepted after whichever type was named and then dropped. It must be a single
    // number, so NUMERIC(10,2) stops at the comma with a parameter error.
    if (acceptOp("(")) { // TEXT(50)
        if (peek().kind != Tok::Number) {
            fail(errParameterClause);
        }
        next();
        expectOp(")", errParameterClause);
    }
    return type;
}

// Reads "name type" pairs up to the ";" that must close the clause, appending them to out. Names
// already in out count as taken, and two names clash when support::nameKey gives the same key for
// both.
void Parser::parameters(std::vector<Parameter>& out) {
    QSet<QString> seen;
    for (const Parameter& q : out) {
        seen.insert(support::nameKey(q.name));
    }
    while (true) {
        const Token& t = peek();
        if (!(t.kind == Tok::Ident || t.kind == Tok::Quoted)) {
            fail(errParameterClause);
        }
        Parameter p;
        p.name = name();
        p.type = paramType();
        if (seen.contains(support::nameKey(p.name))) {
            throwSyntax(errParameterClause, p.name, t.pos,
                        QStringLiteral("Duplicate parameter name"));
        }
        seen.insert(support::nameKey(p.name));
        out.push_back(p);
        if (!acceptOp(",")) {
            break;
        }
    }
    expectOp(";", errParameterClause);
}

// Reads an optional PARAMETERS clause, then picks the statement by its first keyword. Data
// definition is matched only when no parameters were declared, so PARAMETERS followed by CREATE
// ends in the InvalidSql error.
Statement Parser::statement() {
    Statement st;
    if (acceptKw("PARAMETERS")) {
        parameters(st.parameters);
    }
    const Token& t = peek();
    if (isKw("SELECT") || (isOp("(") && isKw("SELECT", 1))) {
        st.kind = StatementKind::Select;
        st.select = select();
    } else if (isKw("INSERT")) {
        // insert(), update() and remove() each build a fresh Statement, so the parameters read
        // above have to be moved into the result or they would be lost. Those three also call
        // end() themselves.
        Statement ins = insert();
        ins.parameters = std::move(st.parameters);
        return ins;
    } else if (isKw("UPDATE")) {
        Statement up = update();
        up.parameters = std::move(st.parameters);
        return up;
    } else if (isKw("DELETE")) {
        Statement del = remove();
        del.parameters = std::move(st.parameters);
        return del;
    } else if (st.parameters.empty() && isKw("CREATE")) {
        return create();
    } else if (st.parameters.empty() && isKw("ALTER")) {
        return alter();
    } else if (st.parameters.empty() && isKw("DROP")) {
        return drop();
    } else {
        throwSyntax(err::InvalidSql,
                    t.kind == Tok::End ? QStringLiteral("end of statement") : t.text, t.pos);
    }
    // Only the SELECT branch gets here; the other branches have returned or thrown.
    end();
    return st;
}

// Reads one SELECT, with or without parentheses around it, and stops at the first token that is
// not part of it, leaving that token to the caller. It leaves clause_ changed, so callers that go
// on reading their own clause must save and restore it or set it again.
std::shared_ptr<Select> Parser::select() {
    const Nest nest(*this);
    if (acceptOp("(")) {
        auto s = select();
        expectOp(")");
        return s;
    }
    auto s = std::make_shared<Select>();
    s->pos = peek().pos;
    // clause_ is the error code for the clause being read, and each part of the grammar sets it
    // before its first token can fail.
    clause_ = errSelectSyntax;
    expectKw("SELECT");
    if (acceptKw("DISTINCT") || acceptKw("DISTINCTROW")) {
        s->distinct = true;
    } else {
        acceptKw("ALL");
    }
    if (acceptKw("TOP")) {
        // The upper bound keeps the conversion to int in range: 2147483647 is accepted, 2147483648
        // is refused. A fractional count is refused too, and so is PERCENT after the number.
        if (peek().kind != Tok::Number || !peek().integral || peek().number > INT_MAX) {
            fail();
        }
        s->top = int(next().number);
        if (isKw("PERCENT")) {
            fail();
        }
    }
    selectItems(*s);
    if (acceptKw("FROM")) {
        s->from = fromList();
    }
    tail(*s);
    return s;
}

// Reads the items up to the first one not followed by a comma. An item is "*", "t.*", or an
// expression with an optional alias, where AS may be left out.
void Parser::selectItems(Select& s) {
    clause_ = err::SyntaxError;
    while (true) {
        SelectItem item;
        item.pos = peek().pos;
        if (acceptOp("*")) {
            // The qualified star needs three tokens of lookahead before anything is consumed, so
            // that "t.x" still reaches expr() whole.
            item.star = true;
        } else if ((peek().kind == Tok::Ident || peek().kind == Tok::Quoted) && isOp(".", 1) &&
                   isOp("*", 2)) {
            item.star = true;
            item.starQualifier = next().text;
            next();
            next();
        } else {
            item.expr = expr();
            if (acceptKw("AS")) {
                item.alias = name();
            } else if (atName() && !isKw("FROM")) {
                item.alias = name();
            }
        }
        s.items.push_back(std::move(item));
        if (!acceptOp(",")) {
            break;
        }
    }
    // Catches leftovers at the item list, where the error is most precise: in "SELECT a b c FROM
    // t", b becomes the alias of a and c fails here. UNION is let through so that tail() can
    // refuse it with InvalidSql instead of a syntax error.
    if (!(peek().kind == Tok::End || isOp(";") || isOp(")") || isKw("FROM") || isKw("WHERE") ||
          isKw("GROUP") || isKw("ORDER") || isKw("HAVING") || isKw("UNION"))) {
        fail(err::SyntaxError);
    }
}

// Reads the optional clauses in one fixed order, each at most once. A clause out of order is not
// consumed here; it fails later, when the caller expects ")" or the end of the statement. HAVING
// is accepted without GROUP BY.
void Parser::tail(Select& s) {
    if (acceptKw("WHERE")) {
        clause_ = err::SyntaxError;
        s.where = expr();
    }
    if (acceptKw("GROUP")) {
        clause_ = err::SyntaxError;
        expectKw("BY");
        do {
            s.groupBy.push_back(expr());
        } while (acceptOp(","));
    }
    if (acceptKw("HAVING")) {
        clause_ = err::SyntaxError;
        s.having = expr();
    }
    if (acceptKw("ORDER")) {
        clause_ = errOrderBy;
        expectKw("BY");
        do {
            OrderItem o;
            o.expr = expr();
            if (acceptKw("DESC")) {
                o.desc = true;
            } else {
                acceptKw("ASC");
            }
            s.orderBy.push_back(std::move(o));
        } while (acceptOp(","));
    }
    if (isKw("UNION")) {
        fail(err::InvalidSql);
    }
}

// Reads what follows an IN that the caller has already consumed. The first string is the path
// unless a connect token after it holds a DATABASE= entry, which then replaces it. A clause that
// yields an empty path is an error under the caller's clause_.
External Parser::externalClause() {
    // IN "" [; DATABASE=path;]   or   IN 'path'
    External ext;
    const Token& t = peek();
    if (t.kind != Tok::String) {
        fail();
    }
    next();
    ext.present = true;
    ext.path = t.text;
    if (peek().kind == Tok::Quoted && peek().connect) {
        // "; DATABASE=path;" -- the path itself may hold ";" and "]", so it
        // runs to the last ";" or to the next "; KEY=" of the string.
        const QString connect = next().text;
        static const QRegularExpression key(QStringLiteral("DATABASE\\s*="),
                                            QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch m = key.match(connect);
        if (m.hasMatch()) {
            QString rest = connect.mid(m.capturedEnd());
            // Only a ";" followed by letters and "=" ends the path. From "a;b.mdb; KEY=1" the cut
            // falls before "; KEY=", leaving "a;b.mdb", since ";b" is followed by a dot and not by
            // "=".
            static const QRegularExpression nextKey(QStringLiteral(";\\s*[A-Za-z]+\\s*="));
            const QRegularExpressionMatch k = nextKey.match(rest);
            if (k.hasMatch()) {
                rest = rest.left(k.capturedStart());
            }
            // Trimming first lets a final ";" be seen behind trailing blanks, and trimming again
            // removes blanks that stood before it: "a.mdb ; " becomes "a.mdb".
            rest = rest.trimmed();
            if (rest.endsWith(QLatin1Char(';'))) {
                rest.chop(1);
            }
            ext.path = rest.trimmed();
        }
    } else if (peek().kind == Tok::String) {
        next(); // the connect string of another engine ("Access;") adds nothing here
    }
    if (ext.path.isEmpty()) {
        throwSyntax(clause_, t.text, t.pos, QStringLiteral("No database named in the IN clause"));
    }
    return ext;
}

// Reads the comma-separated sources of FROM, each of which may be a whole chain of joins. On
// return clause_ is the general syntax error, since what follows belongs to other clauses.
std::vector<TableRefP> Parser::fromList() {
    clause_ = errFromClause;
    std::vector<TableRefP> list;
    do {
        list.push_back(tableExpr());
    } while (acceptOp(","));
    clause_ = err::SyntaxError;
    return list;
}

// Builds joins to the left: "a INNER JOIN b ON x LEFT JOIN c ON y" becomes a LEFT join whose left
// side is the join of a and b. The right side is a single primary, so a join there needs
// parentheses. The loop starts only on INNER, LEFT or RIGHT, and every join must have an ON.
TableRefP Parser::tableExpr() {
    const Nest nest(*this);
    TableRefP left = tablePrimary();
    while (true) {
        QString type;
        const int pos = peek().pos;
        if (isKw("INNER")) {
            type = QStringLiteral("INNER");
        } else if (isKw("LEFT")) {
            type = QStringLiteral("LEFT");
        } else if (isKw("RIGHT")) {
            type = QStringLiteral("RIGHT");
        } else {
            break;
        }
        next();
        if (type != QLatin1String("INNER")) {
            acceptKw("OUTER");
        }
        expectKw("JOIN");
        auto j = std::make_unique<TableRef>();
        j->kind = TableRef::Join;
        j->pos = pos;
        j->joinType = type;
        j->left = std::move(left);
        j->right = tablePrimary();
        expectKw("ON");
        // The ON condition reports its errors as FROM errors, then the former code returns,
        // because update() calls this function with a different code in force.
        const int saved = clause_;
        clause_ = errFromClause;
        j->on = expr();
        clause_ = saved;
        left = std::move(j);
    }
    return left;
}

// Reads a subquery, a parenthesised table expression or a named table, with its alias. The
// parenthesised expression is returned as it is, without a node of its own, so the tree keeps only
// the grouping.
TableRefP Parser::tablePrimary() {
    auto t = std::make_unique<TableRef>();
    t->pos = peek().pos;
    if (isOp("(")) {
        if (isKw("SELECT", 1)) {
            next();
            t->kind = TableRef::SubQuery;
            t->sub = select();
            // select() has left the code of its own last clause in clause_, so it is set again
            // before the closing parenthesis is checked.
            clause_ = errFromClause;
            expectOp(")");
        } else {
            next();
            TableRefP inner = tableExpr();
            expectOp(")");
            // An alias after the parenthesis is taken only for a single source that has none yet,
            // as in "(t) x". A parenthesised join cannot be named.
            if (inner->kind != TableRef::Join && inner->alias.isEmpty() && atName()) {
                acceptKw("AS");
                inner->alias = name();
            }
            return inner;
        }
    } else {
        t->kind = TableRef::Table;
        t->name = name();
        // owner.table is not a thing here; "db.table" would be a mistake
        if (isOp(".")) {
            fail();
        }
        if (acceptKw("IN")) {
            t->external = externalClause();
        }
    }
    if (acceptKw("AS")) {
        t->alias = name();
    } else if (atName()) {
        t->alias = name();
    }
    // The IN clause of a table may stand before or after the alias, as in "t IN 'p' x" or "t x IN
    // 'p'". The test on external.present keeps a table from having two.
    if (t->kind == TableRef::Table && !t->external.present && acceptKw("IN")) {
        t->external = externalClause();
    }
    return t;
}

// Entry to the expression levels. Each level calls the next tighter one for its operands, from
// loosest to tightest: OR and its kin, AND, NOT, comparisons, "&", "+" and "-", MOD, "\", "*" and
// "/", sign, "^". Moving a call between levels changes how existing SQL groups.
NodeP Parser::expr() {
    const Nest nest(*this);
    return orExpr();
}

// OR, XOR, EQV and IMP share one level and group to the left, so "a OR b IMP c" is read as "(a OR
// b) IMP c".
NodeP Parser::orExpr() {
    NodeP left = andExpr();
    while (isKw("OR") || isKw("XOR") || isKw("EQV") || isKw("IMP")) {
        const Token& t = next();
        NodeP n = make(Node::Binary, t.pos);
        n->op = t.text.toUpper();
        n->args.push_back(std::move(left));
        n->args.push_back(andExpr());
        left = std::move(n);
    }
    return left;
}

NodeP Parser::andExpr() {
    NodeP left = notExpr();
    while (isKw("AND")) {
        const Token& t = next();
        NodeP n = make(Node::Binary, t.pos);
        n->op = QStringLiteral("AND");
        n->args.push_back(std::move(left));
        n->args.push_back(notExpr());
        left = std::move(n);
    }
    return left;
}

// NOT takes a whole comparison as its operand: "NOT a = b" is read as "NOT (a = b)". It calls
// itself, so NOT may be repeated.
NodeP Parser::notExpr() {
    const Nest nest(*this);
    if (isKw("NOT")) {
        const Token& t = next();
        NodeP n = make(Node::Unary, t.pos);
        n->op = QStringLiteral("NOT");
        n->args.push_back(notExpr());
        return n;
    }
    return compare();
}

// Reads comparisons and predicates in a loop, with the result so far as the left operand of the
// next: "a = b = c" becomes "(a = b) = c". In each node args[0] is the tested operand, and negate
// holds a NOT written inside the predicate.
NodeP Parser::compare() {
    NodeP left = concat();
    while (true) {
        const Token& t = peek();
        if (t.kind == Tok::Op && (t.text == QLatin1String("=") || t.text == QLatin1String("<>") ||
                                  t.text == QLatin1String("<") || t.text == QLatin1String(">") ||
                                  t.text == QLatin1String("<=") || t.text == QLatin1String(">="))) {
            next();
            NodeP n = make(Node::Binary, t.pos);
            n->op = t.text;
            n->args.push_back(std::move(left));
            n->args.push_back(concat());
            left = std::move(n);
            continue;
        }
        if (isKw("IS")) {
            next();
            NodeP n = make(Node::IsNull, t.pos);
            n->negate = acceptKw("NOT");
            expectKw("NULL");
            n->args.push_back(std::move(left));
            left = std::move(n);
            continue;
        }
        bool negate = false;
        // NOT is consumed only when the next word shows that it belongs to a predicate.
        if (isKw("NOT") && (isKw("LIKE", 1) || isKw("BETWEEN", 1) || isKw("IN", 1))) {
            next();
            negate = true;
        }
        if (acceptKw("LIKE") || acceptKw("ALIKE")) {
            NodeP n = make(Node::Like, t.pos);
            n->negate = negate;
            n->args.push_back(std::move(left));
            n->args.push_back(concat());
            left = std::move(n);
            continue;
        }
        if (acceptKw("BETWEEN")) {
            NodeP n = make(Node::Between, t.pos);
            n->negate = negate;
            n->args.push_back(std::move(left));
            // The bounds are read with concat(), which never takes AND. In "x BETWEEN 1 AND 5 AND
            // y" the first AND therefore separates the bounds and the second is left for
            // andExpr(). The arguments end up as operand, lower bound, upper bound.
            n->args.push_back(concat());
            expectKw("AND");
            n->args.push_back(concat());
            left = std::move(n);
            continue;
        }
        if (acceptKw("IN")) {
            expectOp("(");
            // Only a SELECT directly after the parenthesis makes an InSelect. With a second
            // parenthesis, "IN ((SELECT ...))", it is an InList with one SubQuery element. An
            // empty list fails, because expr() cannot start at ")".
            if (isKw("SELECT")) {
                NodeP n = make(Node::InSelect, t.pos);
                n->negate = negate;
                n->args.push_back(std::move(left));
                const int saved = clause_;
                n->sub = select();
                clause_ = saved;
                expectOp(")");
                left = std::move(n);
            } else {
                NodeP n = make(Node::InList, t.pos);
                n->negate = negate;
                n->args.push_back(std::move(left));
                do {
                    n->args.push_back(expr());
                } while (acceptOp(","));
                expectOp(")");
                left = std::move(n);
            }
            continue;
        }
        if (negate) {
            fail();
        }
        return left;
    }
}

NodeP Parser::concat() {
    NodeP left = additive();
    while (isOp("&")) {
        const Token& t = next();
        NodeP n = make(Node::Binary, t.pos);
        n->op = QStringLiteral("&");
        n->args.push_back(std::move(left));
        n->args.push_back(additive());
        left = std::move(n);
    }
    return left;
}

NodeP Parser::additive() {
    NodeP left = modExpr();
    while (isOp("+") || isOp("-")) {
        const Token& t = next();
        NodeP n = make(Node::Binary, t.pos);
        n->op = t.text;
        n->args.push_back(std::move(left));
        n->args.push_back(modExpr());
        left = std::move(n);
    }
    return left;
}

// MOD binds looser than "\", "*" and "/", so "10 MOD 3 * 2" is 10 MOD 6, which is 4.
NodeP Parser::modExpr() {
    NodeP left = intDiv();
    while (isKw("MOD")) {
        const Token& t = next();
        NodeP n = make(Node::Binary, t.pos);
        n->op = QStringLiteral("MOD");
        n->args.push_back(std::move(left));
        n->args.push_back(intDiv());
        left = std::move(n);
    }
    return left;
}

NodeP Parser::intDiv() {
    NodeP left = multiplicative();
    while (isOp("\\")) {
        const Token& t = next();
        NodeP n = make(Node::Binary, t.pos);
        n->op = QStringLiteral("\\");
        n->args.push_back(std::move(left));
        n->args.push_back(multiplicative());
        left = std::move(n);
    }
    return left;
}

NodeP Parser::multiplicative() {
    NodeP left = unary();
    while (isOp("*") || isOp("/")) {
        const Token& t = next();
        NodeP n = make(Node::Binary, t.pos);
        n->op = t.text;
        n->args.push_back(std::move(left));
        n->args.push_back(unary());
        left = std::move(n);
    }
    return left;
}

// A sign is looser than "^" but tighter than "*", so "-2^2" is -(2^2), that is -4. Signs may be
// stacked, as each one reads the next through this function.
NodeP Parser::unary() {
    const Nest nest(*this);
    if (isOp("-") || isOp("+")) {
        const Token& t = next();
        NodeP n = make(Node::Unary, t.pos);
        n->op = t.text;
        n->args.push_back(unary());
        return n;
    }
    return power();
}

// Groups to the left: "2^3^2" is (2^3)^2, which is 64, not 512.
NodeP Parser::power() {
    NodeP left = primary();
    while (isOp("^")) {
        const Token& t = next();
        NodeP n = make(Node::Binary, t.pos);
        n->op = QStringLiteral("^");
        n->args.push_back(std::move(left));
        // A signed exponent goes through unary(), which also takes the powers after it: "2^-3^2"
        // is 2 to the power -(3^2). An unsigned one is a bare primary, which is what keeps the
        // loop grouping to the left.
        if (isOp("-") || isOp("+")) {
            n->args.push_back(unary());
        } else {
            n->args.push_back(primary());
        }
        left = std::move(n);
    }
    return left;
}

// Reads a literal, a parenthesised expression or subquery, EXISTS, a call or a name. The keyword
// tests apply only to Tok::Ident, so a quoted NULL or TRUE is an ordinary name.
NodeP Parser::primary() {
    const Token& t = peek();
    switch (t.kind) {
    case Tok::Number: {
        next();
        NodeP n = make(Node::Literal, t.pos);
        // An integral literal fills both integer and number, while any other fills only number and
        // is marked LReal. The source text is kept in both cases.
        if (t.integral) {
            n->lit = Node::LInt;
            n->integer = qint64(t.number);
        } else {
            n->lit = Node::LReal;
        }
        n->number = t.number;
        n->text = t.text;
        return n;
    }
    case Tok::String: {
        next();
        NodeP n = make(Node::Literal, t.pos);
        n->lit = Node::LText;
        n->text = t.text;
        return n;
    }
    case Tok::Date: {
        next();
        NodeP n = make(Node::Literal, t.pos);
        n->lit = Node::LDate;
        n->number = t.number;
        n->text = t.text;
        return n;
    }
    case Tok::Op:
        if (t.text == QLatin1String("(")) {
            next();
            if (isKw("SELECT")) {
                NodeP n = make(Node::SubQuery, t.pos);
                const int saved = clause_;
                n->sub = select();
                clause_ = saved;
                expectOp(")");
                return n;
            }
            NodeP inner = expr();
            expectOp(")");
            return inner;
        }
        // fail() must not return here, or an operator token would run on into the identifier case.
        fail();
    case Tok::Ident:
        if (isKw("NULL")) {
            next();
            NodeP n = make(Node::Literal, t.pos);
            n->lit = Node::LNull;
            return n;
        }
        if (isKw("TRUE") || isKw("FALSE") || isKw("YES") || isKw("NO")) {
            // Followed by "." or "(", these words are not taken as literals but left to the name
            // and call rules below.
            if (!isOp(".", 1) && !isOp("(", 1)) {
                const bool on = isKw("TRUE") || isKw("YES");
                next();
                NodeP n = make(Node::Literal, t.pos);
                n->lit = Node::LBool;
                // True is stored as -1, so code that reads the node must not test it against 1.
                n->integer = on ? -1 : 0;
                return n;
            }
        }
        if (isKw("EXISTS") && isOp("(", 1)) {
            next();
            next();
            NodeP n = make(Node::Exists, t.pos);
            const int saved = clause_;
            n->sub = select();
            clause_ = saved;
            expectOp(")");
            return n;
        }
        // A reserved word cannot start a name or a call. LEFT and RIGHT are the exception when "("
        // follows, since they are then the string functions and not join keywords.
        if (isReserved(t.text) && !((isKw("LEFT") || isKw("RIGHT")) && isOp("(", 1))) {
            fail();
        }
        if (isOp("(", 1)) {
            next();
            next();
            NodeP n = make(Node::Call, t.pos);
            // The function name is kept as written, without folding its case. A call may have no
            // arguments, or a lone "*" as in COUNT(*), which sets star and leaves args empty;
            // DISTINCT as the first word inside is refused.
            n->op = t.text;
            if (acceptOp("*")) {
                n->star = true;
            } else if (!isOp(")")) {
                if (isKw("DISTINCT")) {
                    fail();
                }
                do {
                    n->args.push_back(expr());
                } while (acceptOp(","));
            }
            expectOp(")");
            return n;
        }
        [[fallthrough]];
    case Tok::Quoted: {
        // Connect tokens have meaning only to externalClause(), so one met inside an expression is
        // an error.
        if (t.connect) {
            fail();
        }
        NodeP n = make(Node::Name, t.pos);
        n->parts << next().text;
        // Both "." and "!" separate the parts, and which one was written is not kept. A separator
        // is consumed only when a name follows it, so otherwise it is left for the caller to deal
        // with.
        while ((isOp(".") || isOp("!")) &&
               (peek(1).kind == Tok::Ident || peek(1).kind == Tok::Quoted)) {
            next();
            n->parts << next().text;
        }
        return n;
    }
    default:
        fail();
    }
}

// Reads a parenthesised list of at least one name. ASC or DESC after a name is accepted but
// dropped, so callers cannot learn the direction.
QStringList Parser::nameList() {
    QStringList out;
    expectOp("(");
    do {
        out << name();
        if (!acceptKw("ASC")) {
            acceptKw("DESC");
        }
    } while (acceptOp(","));
    expectOp(")");
    return out;
}

// Reads INSERT with either one VALUES row or a SELECT as its source. Without a column list
// insertColumns stays empty, and the number of values is not compared with the number of columns
// here.
Statement Parser::insert() {
    Statement st;
    st.kind = StatementKind::Insert;
    clause_ = errInsertInto;
    expectKw("INSERT");
    expectKw("INTO");
    st.targetPos = peek().pos;
    st.target = name();
    if (acceptKw("IN")) {
        st.targetExternal = externalClause();
    }
    // A parenthesis after the target may open the column list or a parenthesised SELECT, so the
    // next word decides before anything is consumed.
    if (isOp("(") && !isKw("SELECT", 1)) {
        next();
        do {
            QString col = name();
            // Only the column is kept from "table.column"; the table part is overwritten.
            if (acceptOp(".")) { // table.column
                col = name();
            }
            st.insertColumns << col;
        } while (acceptOp(","));
        expectOp(")");
    }
    if (acceptKw("VALUES")) {
        expectOp("(");
        clause_ = err::SyntaxError;
        do {
            st.values.push_back(expr());
        } while (acceptOp(","));
        clause_ = errInsertInto;
        expectOp(")");
    } else if (isKw("SELECT") || (isOp("(") && isKw("SELECT", 1))) {
        st.select = select();
    } else {
        fail(errInsertInto);
    }
    end();
    return st;
}

Statement Parser::update() {
    Statement st;
    st.kind = StatementKind::Update;
    clause_ = errUpdate;
    expectKw("UPDATE");
    do {
        st.tables.push_back(tableExpr());
    } while (acceptOp(","));
    // A subquery among the tables leaves the FROM error code behind, so the code for UPDATE is set
    // again before SET is checked.
    clause_ = errUpdate;
    expectKw("SET");
    do {
        Assignment a;
        const Token& t = peek();
        if (t.kind != Tok::Ident && t.kind != Tok::Quoted) {
            fail();
        }
        // The target is put together by hand, because expr() would read the "=" after it as a
        // comparison. Past that first "=" the value is a full expression: "SET a = b = c" assigns
        // the result of b = c to a.
        a.target = make(Node::Name, t.pos);
        a.target->parts << name();
        while (acceptOp(".")) {
            a.target->parts << name();
        }
        expectOp("=");
        clause_ = err::SyntaxError;
        a.value = expr();
        clause_ = errUpdate;
        st.assignments.push_back(std::move(a));
    } while (acceptOp(","));
    if (acceptKw("WHERE")) {
        clause_ = err::SyntaxError;
        st.where = expr();
    }
    end();
    return st;
}

Statement Parser::remove() {
    Statement st;
    st.kind = StatementKind::Delete;
    clause_ = err::InvalidSql;
    expectKw("DELETE");
    // DELETE * FROM, DELETE t.* FROM, or DELETE FROM.
    if (!acceptOp("*") && (peek().kind == Tok::Ident || peek().kind == Tok::Quoted) &&
        !isKw("FROM") && isOp(".", 1) && isOp("*", 2)) {
        st.deleteQualifier = next().text;
        next();
        next();
    }
    expectKw("FROM");
    st.tables = fromList();
    if (acceptKw("WHERE")) {
        clause_ = err::SyntaxError;
        st.where = expr();
    }
    end();
    return st;
}

// The text must hold exactly one statement. Each call builds its own Parser, so no clause_ or
// position carries over from an earlier text.
Statement parseStatement(const QString& text) {
    Parser p(text, err::SyntaxError);
    return p.statement();
}

NodeP parseCriterion(const QString& text) {
    Parser p(text, err::SyntaxError);
    return p.criterion();
}

} // namespace db::dialect::ast
