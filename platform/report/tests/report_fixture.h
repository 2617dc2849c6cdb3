// A test's own database with the report engine over it: reports written
// from their JSON into the test's folder, their tables pointed at the
// database.
#pragma once

#include "platform/db/engine.h"
#include "platform/report/report.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

class ReportFixture : public ::testing::Test {
protected:
    // Makes the database `name` in the test's folder.
    void createDatabase(const QString& name) {
        ASSERT_TRUE(dir.isValid());
        dbPath = dir.filePath(name);
        database = &workspace.createDatabase(dbPath);
        app = std::make_unique<report::Application>(
            [this](const QString& path) { return path == dbPath ? database : nullptr; });
    }

    // The report file written from `json` and opened, every table pointed
    // at the test's database.
    std::unique_ptr<report::Report> openReport(const QJsonObject& json) {
        const QString path = dir.filePath(QStringLiteral("r%1.rpt").arg(++files_));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QJsonDocument(json).toJson());
        f.close();
        auto r = app->openReport(path);
        for (int t = 1; t <= r->tableCount(); ++t)
            r->table(t).setLocation(dbPath);
        return r;
    }

    QTemporaryDir dir;
    QString dbPath;
    db::Workspace workspace;
    db::Database* database = nullptr;
    std::unique_ptr<report::Application> app;

private:
    int files_ = 0;
};
