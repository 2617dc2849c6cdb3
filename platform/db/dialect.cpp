// Translation of the engine's dialect into SQLite: names are resolved
// against the catalogue, every expression is typed, and the text is emitted
// with numbered placeholders only. This file holds the entry points, the
// syntax errors and the translator's bookkeeping of placeholders,
// parameters and other files; see dialect_translator.h for the rest.
#include "platform/db/dialect.h"

#include "platform/db/dialect_support.h"
#include "platform/db/dialect_translator.h"
#include "platform/db/engine_internal.h"

namespace db::dialect {

void throwError(int number, const QString& description) {
    detail::raise(EngineError(number, description));
}

// `what` replaces only the wording; the error keeps its number. `position` is a zero-based offset
// and is shown counted from one, so 0 reads "position 1".
void throwSyntax(int number, const QString& token, int position, const QString& what) {
    QString base;
    switch (number) {
    case err::SyntaxError:
        base = QStringLiteral("Syntax error (missing operator) in query expression");
        break;
    case err::InvalidSql:
        base = QStringLiteral(
            "Invalid SQL statement; expected 'DELETE', 'INSERT', 'PROCEDURE', 'SELECT', or "
            "'UPDATE'");
        break;
    case errFromClause:
        base = QStringLiteral("Syntax error in FROM clause");
        break;
    case errInsertInto:
        base = QStringLiteral("Syntax error in INSERT INTO statement");
        break;
    case errUpdate:
        base = QStringLiteral("Syntax error in UPDATE statement");
        break;
    case errOrderBy:
        base = QStringLiteral("Syntax error in ORDER BY clause");
        break;
    case errSelectSyntax:
        base = QStringLiteral("The SELECT statement includes a reserved word or an argument name "
                              "that is misspelled or missing, or the punctuation is incorrect");
        break;
    case errCharactersAfterEnd:
        base = QStringLiteral("Characters found after end of SQL statement");
        break;
    case errConstraint:
        base = QStringLiteral("Syntax error in CONSTRAINT clause");
        break;
    case errCreateTable:
        base = QStringLiteral("Syntax error in CREATE TABLE statement");
        break;
    case errCreateIndex:
        base = QStringLiteral("Syntax error in CREATE INDEX statement");
        break;
    case errFieldDefinition:
        base = QStringLiteral("Syntax error in field definition");
        break;
    case errAlterTable:
        base = QStringLiteral("Syntax error in ALTER TABLE statement");
        break;
    case errDrop:
        base = QStringLiteral("Syntax error in DROP TABLE or DROP INDEX");
        break;
    default:
        base = QStringLiteral("Syntax error");
    }
    if (!what.isEmpty()) {
        base = what;
    }
    // The three-string form of arg() fills all markers in one pass, so a token that itself
    // contains "%1" is shown as written.
    detail::raise(EngineError(number, QStringLiteral("%1 at '%2' (position %3).")
                                          .arg(base, token, QString::number(position + 1))));
}

namespace translator {

// Seventeen significant digits bring any finite double back unchanged. A whole number gets ".0" so
// that SQLite reads it as REAL and does not divide as integers: 2 gives "2", then "2.0", while
// 1e20 comes out as "1e+20" and stays as it is.
QString realLiteral(double v) {
    QString s = QString::number(v, 'g', 17);
    if (!s.contains(QLatin1Char('.')) && !s.contains(QLatin1Char('e'))) {
        s += QLatin1String(".0");
    }
    return s;
}

// The text an error names for an expression.
QString nodeToken(const Node& n) {
    switch (n.kind) {
    case Node::Name:
        return n.parts.join(QLatin1Char('.'));
    case Node::Literal:
        return n.text;
    case Node::SubQuery:
    case Node::InSelect:
    case Node::Exists:
        return QStringLiteral("SELECT");
    default:
        return n.op;
    }
}

void throwAmbiguousField(const QString& name) {
    throwError(errAmbiguousField,
               QStringLiteral("The specified field '%1' could refer to more than one table listed "
                              "in the FROM clause of your SQL statement.")
                   .arg(name));
}

// Names with the same nameKey share one placeholder, and the first spelling is the one kept in
// slots_. The index stores zero-based positions: the first name is stored as 0 and returned as
// "?1", and a later mention finds 0 and returns "?1" again.
QString Translator::slot(const QString& name) {
    const QString key = support::nameKey(name);
    const auto it = slotIndex_.constFind(key);
    if (it != slotIndex_.constEnd()) {
        return QStringLiteral("?%1").arg(*it + 1);
    }
    // Inserted before the name is appended, while size() is still the position the name will take.
    slotIndex_.insert(key, int(slots_.size()));
    slots_ << name;
    return QStringLiteral("?%1").arg(slots_.size());
}

// Unlike slot(), equal values are not merged: each call takes the next number. Starting from 4,
// two values become ?4 and ?5, so their order in critValues_ is their binding order. criterion()
// must have set critValues_ first.
QString Translator::bindValue(const Value& v) {
    critValues_->push_back(v);
    return QStringLiteral("?%1").arg(critNext_++);
}

// One alias per distinct path, compared as exact text. The number comes from the list's length, so
// the first file is jetext1 and the second jetext2.
QString Translator::externalAlias(const QString& path) {
    for (const ExternalDatabase& e : externals_) {
        if (e.path == path) {
            return e.alias;
        }
    }
    ExternalDatabase e;
    e.alias = QStringLiteral("jetext%1").arg(externals_.size() + 1);
    e.path = path;
    externals_.push_back(e);
    return e.alias;
}

// The pointer leads into declared_, so it holds only until setDeclared() or mergeParameters() next
// changes that vector.
const Parameter* Translator::declared(const QString& name) const {
    const auto it = declaredIndex_.constFind(support::nameKey(name));
    return it == declaredIndex_.constEnd() ? nullptr : &declared_[size_t(*it)];
}

// The index holds positions in the vector, so both are emptied together before refilling.
void Translator::setDeclared(std::vector<Parameter> params) {
    declared_.clear();
    declaredIndex_.clear();
    mergeParameters(params);
}

// The first declaration of a name wins; a later one with the same key is dropped along with its
// type. Checking inside the loop also catches repeats within `params` itself.
void Translator::mergeParameters(const std::vector<Parameter>& params) {
    for (const Parameter& p : params) {
        if (!declared(p.name)) {
            declaredIndex_.insert(support::nameKey(p.name), int(declared_.size()));
            declared_.push_back(p);
        }
    }
}

Translation Translator::translateStatement(const QString& sql) {
    const Statement st = parseStatement(sql);
    setDeclared(st.parameters);
    Translation tr;
    switch (st.kind) {
    case StatementKind::Select: {
        const SelectOut out = emitSelect(*st.select, nullptr);
        tr.kind = StatementKind::Select;
        tr.sql = out.sql;
        // Columns that could not be worked out leave the list empty rather than partly filled.
        if (out.columnsKnown) {
            tr.columns = out.columns;
        }
        break;
    }
    case StatementKind::Insert:
        tr = insert(st);
        break;
    case StatementKind::Update:
        tr = update(st);
        break;
    case StatementKind::Delete:
        tr = remove(st);
        break;
    // Data definition emits no SQL here: the parsed form is handed on and the bookkeeping below is
    // skipped. The parser must have filled st.ddl for these kinds.
    default:
        tr.kind = st.kind;
        tr.ddl = st.ddl;
        tr.targetTable = st.ddl->table;
        return tr;
    }
    // Copied last for two reasons: emitting the statement is what fills these lists, and the
    // assignments to `tr` in the cases above replace the whole object.
    tr.declared = declared_;
    tr.slots = slots_;
    tr.externals = externals_;
    return tr;
}

// Keeps the addresses of the caller's `columns` and `values` in members, so both must outlive the
// translation. `first` is the number the first bound value receives.
QString Translator::criterion(const QString& text, const std::vector<ResultColumn>& columns,
                              std::vector<Value>& values, int first) {
    criterionMode_ = true;
    critColumns_ = &columns;
    critValues_ = &values;
    critNext_ = first;
    const NodeP n = parseCriterion(text);
    // A criterion has no FROM list, so the scope stays without sources.
    Scope scope;
    return cond(emitExpr(*n, scope));
}

} // namespace translator

// A new translator for each call starts the placeholders, aliases and declarations afresh.
Translation translate(const QString& sql, const Catalog& catalog) {
    translator::Translator t(&catalog);
    return t.translateStatement(sql);
}

QString translateCriterion(const QString& criterion, const std::vector<ResultColumn>& columns,
                           std::vector<Value>& values, int firstPlaceholder) {
    // Without a catalogue this translator can serve criterion() but not a statement such as
    // INSERT, which dereferences cat_.
    translator::Translator t(nullptr);
    // Collected apart so that an error leaves the caller's `values` untouched; on success they are
    // replaced, not appended to.
    std::vector<Value> found;
    const QString sql = t.criterion(criterion, columns, found, firstPlaceholder);
    values = std::move(found);
    return sql;
}

QString translateCriterion(const QString& criterion, const std::vector<ResultColumn>& columns,
                           std::vector<Value>& values) {
    return translateCriterion(criterion, columns, values, 1);
}

} // namespace db::dialect
