#pragma once
// A test fixture for report batches worked by hand: an in-memory session of the runner holding
// the demo schema and the test's own rows, and the running of a batch into lines of text.
#include "demo/DemoSchema.h"
#include "platform/ado/Recordset.h"
#include "platform/automation/Variant.h"
#include "platform/tsql/Session.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

class BatchSessionTest : public ::testing::Test {
protected:
    // `rows`: the statements that fill the schema for every test of the fixture.
    explicit BatchSessionTest(std::string rows) : m_rows(std::move(rows)) {}

    void SetUp() override {
        session = std::make_unique<tsql::Session>(":memory:");
        Exec(DemoSchemaSql());
        Exec(m_rows);
    }

    // Runs statements straight on the session's database; a failure fails the test.
    void Exec(const std::string& sql) {
        char* error = nullptr;
        const int rc = sqlite3_exec(session->Handle(), sql.c_str(), nullptr, nullptr, &error);
        const std::string message = error ? error : "";
        sqlite3_free(error);
        ASSERT_EQ(rc, SQLITE_OK) << message;
    }

    // A value as a line shows it: "-" for Null and Empty, a number in its shortest form.
    static std::string CellText(const Variant& value) {
        if (value.IsNull() || value.IsEmpty()) {
            return "-";
        }
        if (value.IsNumeric()) {
            return FormatDouble(value.ToDouble());
        }
        return value.ToString();
    }

    // Runs the batch through the runner (its rows stay in `rs`): one line per row, the fields'
    // cells joined by "|".
    std::vector<std::string> BatchLines(const std::string& batch,
                                        const std::vector<std::string>& fields) {
        rs = session->Execute(batch);
        std::vector<std::string> lines;
        if (rs->RecordCount() == 0) {
            return lines;
        }
        for (rs->MoveFirst(); !rs->IsEOF(); rs->MoveNext()) {
            std::string line;
            for (size_t i = 0; i < fields.size(); ++i) {
                line += (i ? "|" : "") + CellText(rs->Value(fields[i]));
            }
            lines.push_back(line);
        }
        return lines;
    }

    std::unique_ptr<tsql::Session> session;
    std::shared_ptr<Recordset> rs;

private:
    std::string m_rows;
};
