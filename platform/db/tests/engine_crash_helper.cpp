// Helper of the crash test: writes inside a transaction on the database
// given, says "ready" and waits to be killed.
#include "platform/db/engine.h"

#include <cstdio>
#include <unistd.h>

// Runs a stored insert query once per row inside one transaction, commits only if asked, then
// reports on stdout and sleeps, so the parent process can kill it at a known point. Without
// "commit" as second argument, the transaction is still open at that point.
int main(int argc, char** argv) {
    if (argc < 3) {
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const bool commit = QByteArray(argv[2]) == "commit";
    const int rows = argc > 3 ? atoi(argv[3]) : 20000;
    try {
        db::Workspace ws;
        db::Database& d = ws.openDatabase(path);
        db::QueryDef q = d.queryDef(QStringLiteral("Qry_Insert_Row"));
        const QString filler(200, QLatin1Char('x'));
        ws.beginTrans();
        for (int i = 0; i < rows; ++i) {
            q.setParameter(QStringLiteral("p_n"), db::Value(i));
            q.setParameter(QStringLiteral("p_t"), db::Value(filler));
            q.execute(128);
        }
        if (commit) {
            ws.commitTrans();
        }
        std::printf("ready\n");
        // Output to a pipe is buffered in full, so without the flush the parent would wait for a
        // line that never arrives.
        std::fflush(stdout);
        for (;;) {
            pause();
        }
    } catch (const db::EngineError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
