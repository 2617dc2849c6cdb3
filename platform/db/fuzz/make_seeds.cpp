// Writes the seed corpus: every stored query and schema statement, one file
// each, into the folder named on the command line.
#include "platform/db/tests/dialect_shipped_queries.h"
#include "platform/db/tests/dialect_schema_fixture.h"

#include <QDir>
#include <QFile>

int main(int argc, char** argv) {
    if (argc < 2) {
        return 2;
    }
    QDir dir(QString::fromLocal8Bit(argv[1]));
    dir.mkpath(QStringLiteral("."));
    int n = 0;
    auto write = [&](const QString& text) {
        QFile f(dir.filePath(QStringLiteral("seed%1.sql").arg(n++, 4, 10, QLatin1Char('0'))));
        if (f.open(QIODevice::WriteOnly)) {
            f.write(text.toUtf8());
        }
    };
    for (const QString& s : dialect_test::schemaStatements()) {
        write(s);
    }
    for (const auto& q : dialect_test::storedQueries()) {
        write(q.second);
    }
    return 0;
}
