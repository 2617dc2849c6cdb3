// Data definition in the dialect: CREATE TABLE with its column types and
// constraints, CREATE INDEX, ALTER TABLE and DROP, parsed into the Ddl the
// executor applies (engine_ddl.cpp).
#include "platform/db/dialect_parser.h"

namespace db::dialect::ast {

// Reads a type word and, for sized text, its length. On false no token has been consumed and the
// caller raises the error. The word is compared in upper case, so any spelling of case will do.
bool Parser::columnType(ColumnDef& c) {
    const Token& t = peek();
    if (t.kind != Tok::Ident) {
        return false;
    }
    const QString w = t.text.toUpper();
    // Doubles as a switch: -1 for types without a length, 255 for text, 0 for memo. Brackets are
    // read only when it is positive, so in "LONG(4)" the bracket is left to the caller.
    int size = -1;
    if (w == QLatin1String("COUNTER") || w == QLatin1String("AUTOINCREMENT") ||
        w == QLatin1String("IDENTITY")) {
        c.type = DataType::Long;
        // A counter column has the type Long, and this flag alone sets it apart from an ordinary
        // Long.
        c.counter = true;
    } else if (w == QLatin1String("BYTE") || w == QLatin1String("TINYINT") ||
               w == QLatin1String("INTEGER1")) {
        c.type = DataType::Byte;
    } else if (w == QLatin1String("SHORT") || w == QLatin1String("SMALLINT") ||
               w == QLatin1String("INTEGER2")) {
        c.type = DataType::Integer;
    } else if (w == QLatin1String("LONG") || w == QLatin1String("INTEGER") ||
               w == QLatin1String("INT") || w == QLatin1String("INTEGER4")) {
        c.type = DataType::Long;
    } else if (w == QLatin1String("SINGLE") || w == QLatin1String("REAL") ||
               w == QLatin1String("FLOAT4") || w == QLatin1String("IEEESINGLE")) {
        c.type = DataType::Single;
    } else if (w == QLatin1String("DOUBLE") || w == QLatin1String("FLOAT") ||
               w == QLatin1String("FLOAT8") || w == QLatin1String("IEEEDOUBLE") ||
               w == QLatin1String("NUMBER") || w == QLatin1String("NUMERIC")) {
        c.type = DataType::Double;
    } else if (w == QLatin1String("CURRENCY") || w == QLatin1String("MONEY")) {
        c.type = DataType::Currency;
    } else if (w == QLatin1String("BIT") || w == QLatin1String("YESNO") ||
               w == QLatin1String("LOGICAL") || w == QLatin1String("LOGICAL1") ||
               w == QLatin1String("BOOLEAN")) {
        c.type = DataType::Boolean;
    } else if (w == QLatin1String("DATE") || w == QLatin1String("DATETIME") ||
               w == QLatin1String("TIME") || w == QLatin1String("TIMESTAMP")) {
        c.type = DataType::Date;
    } else if (w == QLatin1String("TEXT") || w == QLatin1String("VARCHAR") ||
               w == QLatin1String("CHAR") || w == QLatin1String("CHARACTER") ||
               w == QLatin1String("STRING") || w == QLatin1String("ALPHANUMERIC") ||
               w == QLatin1String("NVARCHAR") || w == QLatin1String("NCHAR")) {
        c.type = DataType::Text;
        // The length of a text column declared without one, and the upper limit checked below.
        size = 255;
    } else if (w == QLatin1String("MEMO") || w == QLatin1String("LONGTEXT") ||
               w == QLatin1String("LONGCHAR") || w == QLatin1String("NOTE") ||
               w == QLatin1String("NTEXT")) {
        c.type = DataType::Text;
        // Memo and sized text share DataType::Text, so code that must tell them apart has to look
        // at this flag.
        c.memo = true;
        size = 0;
    } else {
        return false;
    }
    // The type word is consumed only now that it is recognised, which is what leaves the token in
    // place on false.
    next();
    if (size > 0 && acceptOp("(")) {
        const Token& n = peek();
        // TEXT(50) passes, while TEXT(0), TEXT(256) and TEXT(2.5) are refused. The token kind is
        // tested first, because the number means something only for a Number token.
        if (n.kind != Tok::Number || !n.integral || n.number < 1 || n.number > 255) {
            fail(errFieldDefinition);
        }
        size = int(next().number);
        expectOp(")", errFieldDefinition);
    }
    // Folds -1 and 0 together: a size of 0 on a column means that no length applies.
    c.size = size > 0 ? size : 0;
    return true;
}

// Starts behind the optional "CONSTRAINT name", which the callers read themselves. They pass an
// empty name for a constraint written without one.
ConstraintDef Parser::tableConstraint(const QString& cname) {
    ConstraintDef k;
    k.name = cname;
    if (acceptKw("PRIMARY")) {
        expectKw("KEY", errConstraint);
        k.kind = ConstraintDef::PrimaryKey;
        k.fields = nameList();
    } else if (acceptKw("UNIQUE")) {
        k.kind = ConstraintDef::Unique;
        k.fields = nameList();
    } else if (acceptKw("FOREIGN")) {
        expectKw("KEY", errConstraint);
        k.kind = ConstraintDef::ForeignKey;
        k.fields = nameList();
        expectKw("REFERENCES", errConstraint);
        k.refTable = name();
        // The list behind the referenced table is optional. Without it refFields stays empty, and
        // the reader of the Ddl has to cope with that.
        if (isOp("(")) {
            k.refFields = nameList();
        }
    } else {
        fail(errConstraint);
    }
    return k;
}

// Reads the name, the type and whatever attributes follow. NOT NULL is kept on the column itself,
// while keys and references are appended to the caller's list, where they stand beside the
// constraints of the table.
ColumnDef Parser::columnDef(std::vector<ConstraintDef>& constraints) {
    // clause_ holds the error number of the clause being read. It is changed for the length of
    // this column and put back at the end, since both create() and alter() come through here.
    const int saved = clause_;
    clause_ = errFieldDefinition;
    ColumnDef c;
    c.name = name();
    if (!columnType(c)) {
        fail(errFieldDefinition);
    }
    // Attributes may come in any order and may repeat. The loop ends at the first word that is
    // none of them, usually a comma or a closing bracket.
    while (true) {
        if (acceptKw("NOT")) {
            expectKw("NULL", errFieldDefinition);
            c.notNull = true;
            continue;
        }
        // A bare NULL is accepted without effect and does not undo an earlier NOT NULL.
        if (acceptKw("NULL")) {
            continue;
        }
        QString cname;
        if (acceptKw("CONSTRAINT")) {
            cname = name();
        }
        if (isKw("PRIMARY") || isKw("UNIQUE") || isKw("REFERENCES")) {
            ConstraintDef k;
            k.name = cname;
            // A constraint written at a column covers just that column, so it takes the same form
            // as a table constraint with a list of one name.
            k.fields << c.name;
            if (acceptKw("PRIMARY")) {
                expectKw("KEY", errConstraint);
                k.kind = ConstraintDef::PrimaryKey;
            } else if (acceptKw("UNIQUE")) {
                k.kind = ConstraintDef::Unique;
            } else {
                // isKw only looked at REFERENCES, so the word still has to be consumed before the
                // table name can be read.
                next();
                k.kind = ConstraintDef::ForeignKey;
                k.refTable = name();
                if (isOp("(")) {
                    k.refFields = nameList();
                }
            }
            constraints.push_back(k);
            continue;
        }
        // A constraint name must be followed at once by its key or reference: "CONSTRAINT c NOT
        // NULL" fails here.
        if (!cname.isEmpty()) {
            fail(errConstraint);
        }
        break;
    }
    clause_ = saved;
    return c;
}

Statement Parser::create() {
    Statement st;
    Ddl d;
    expectKw("CREATE");
    // UNIQUE belongs to an index only. After it TABLE is not tried, so "CREATE UNIQUE TABLE" ends
    // in the InvalidSql branch.
    const bool unique = acceptKw("UNIQUE");
    if (!unique && acceptKw("TABLE")) {
        clause_ = errCreateTable;
        st.kind = StatementKind::CreateTable;
        d.action = Ddl::CreateTable;
        d.table = name();
        expectOp("(");
        do {
            if (acceptKw("CONSTRAINT")) {
                const QString cname = name();
                // The error number is switched for the constraint alone and set back afterwards,
                // so that a fault in the next column or at the closing bracket is reported for
                // CREATE TABLE.
                clause_ = errConstraint;
                d.constraints.push_back(tableConstraint(cname));
                clause_ = errCreateTable;
            } else if (isKw("PRIMARY") || (isKw("UNIQUE") && isOp("(", 1)) || isKw("FOREIGN")) {
                // The look at the token after UNIQUE separates the constraint "UNIQUE (a)" from a
                // column that is itself named Unique, as in "Unique TEXT", which goes on to
                // columnDef.
                clause_ = errConstraint;
                d.constraints.push_back(tableConstraint(QString()));
                clause_ = errCreateTable;
            } else {
                // Constraints written at the column land in the same list as those of the table,
                // in the order of the text.
                d.columns.push_back(columnDef(d.constraints));
            }
        } while (acceptOp(","));
        expectOp(")");
    } else if (acceptKw("INDEX")) {
        clause_ = errCreateIndex;
        st.kind = StatementKind::CreateIndex;
        d.action = Ddl::CreateIndex;
        d.index.unique = unique;
        d.index.name = name();
        expectKw("ON");
        d.index.table = name();
        // The table is kept in both places, so the action can be read without looking into the
        // index.
        d.table = d.index.table;
        d.index.fields = nameList();
        if (acceptKw("WITH")) {
            // The body runs at least once, so WITH needs one option or more. They follow each
            // other without a comma, as in "WITH PRIMARY DISALLOW NULL".
            do {
                if (acceptKw("PRIMARY")) {
                    d.index.primary = true;
                } else if (acceptKw("DISALLOW")) {
                    expectKw("NULL");
                    d.index.disallowNull = true;
                } else if (acceptKw("IGNORE")) {
                    expectKw("NULL");
                    d.index.ignoreNull = true;
                } else {
                    fail();
                }
            } while (isKw("PRIMARY") || isKw("DISALLOW") || isKw("IGNORE"));
        }
    } else {
        fail(err::InvalidSql);
    }
    st.ddl = d;
    end();
    return st;
}

Statement Parser::alter() {
    Statement st;
    Ddl d;
    st.kind = StatementKind::AlterTable;
    expectKw("ALTER");
    // Set once ALTER is consumed, so that errors from TABLE onwards carry the number of ALTER
    // TABLE.
    clause_ = errAlterTable;
    expectKw("TABLE");
    d.table = name();
    if (acceptKw("ADD")) {
        if (acceptKw("CONSTRAINT")) {
            const QString cname = name();
            clause_ = errConstraint;
            d.action = Ddl::AddConstraint;
            d.constraints.push_back(tableConstraint(cname));
        } else if (isKw("PRIMARY") || isKw("FOREIGN") || (isKw("UNIQUE") && isOp("(", 1))) {
            // The same look ahead as in create() has kept a column named Unique out of this
            // branch.
            clause_ = errConstraint;
            d.action = Ddl::AddConstraint;
            d.constraints.push_back(tableConstraint(QString()));
        } else {
            // COLUMN is optional and the result is ignored on purpose: "ADD COLUMN a LONG" and
            // "ADD a LONG" mean the same.
            acceptKw("COLUMN");
            d.action = Ddl::AddColumn;
            // A key written at the new column fills d.constraints while the action stays
            // AddColumn, so whoever applies the action has to look at both lists.
            d.columns.push_back(columnDef(d.constraints));
        }
    } else if (acceptKw("DROP")) {
        if (acceptKw("CONSTRAINT")) {
            d.action = Ddl::DropConstraint;
        } else {
            acceptKw("COLUMN");
            d.action = Ddl::DropColumn;
        }
        // One field serves both forms. Only d.action tells whether it names a constraint or a
        // column.
        d.name = name();
    } else {
        fail();
    }
    st.ddl = d;
    end();
    return st;
}

Statement Parser::drop() {
    Statement st;
    Ddl d;
    expectKw("DROP");
    clause_ = errDrop;
    if (acceptKw("TABLE")) {
        st.kind = StatementKind::DropTable;
        d.action = Ddl::DropTable;
        d.table = name();
    } else if (acceptKw("INDEX")) {
        st.kind = StatementKind::DropIndex;
        d.action = Ddl::DropIndex;
        d.name = name();
        // An index is dropped through its table, so ON and the table name are required here.
        expectKw("ON");
        d.table = name();
        // Name and table are repeated in d.index, so that a dropped index is described in the same
        // fields as a created one.
        d.index.name = d.name;
        d.index.table = d.table;
    } else {
        fail();
    }
    st.ddl = d;
    end();
    return st;
}

} // namespace db::dialect::ast
