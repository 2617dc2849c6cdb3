// Shared fixture of the engine's tests: a workspace over a fresh database in
// a temporary folder.
#pragma once

#include "platform/db/engine.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace enginetest {

// A file's bytes as they stand on disk; empty when it cannot be read.
inline QByteArray readAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// The engine error number a call throws, 0 when it succeeds.
inline int errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const db::EngineError& e) {
        return e.number();
    }
    return 0;
}

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("school.mdb"));
        db = &ws.createDatabase(path);
    }

    QString file(const QString& name) const { return dir.filePath(name); }

    void reopen() {
        db->close();
        db = &ws.openDatabase(path);
    }

    db::Value scalar(const QString& sql) {
        auto rs = db->openRecordset(sql, db::RecordsetType::Snapshot);
        if (rs->eof()) {
            return {};
        }
        return rs->field(0);
    }

    QTemporaryDir dir;
    QString path;
    db::Workspace ws;
    db::Database* db = nullptr;
};

} // namespace enginetest
