/*
 * Chooses the storage backend from the target string and passes word of a failed commit to the
 * same thread through a flag that is read once.
 */
#include "server/Database.h"

namespace server {
namespace {
// One flag per thread, so a request thread never picks up another thread's failed commit.
thread_local bool t_commitFailed = false;
}

void store::MarkCommitFailed() {
    t_commitFailed = true;
}

bool Database::TakeCommitFailure() {
    const bool failed = t_commitFailed;
    t_commitFailed = false;
    return failed;
}

bool Database::IsPostgresUrl(std::string_view t) {
    return t.rfind("postgresql://", 0) == 0 || t.rfind("postgres://", 0) == 0;
}

Database::Database(const std::string& target, bool synchronousFull, int connections)
    : backend_(IsPostgresUrl(target) ? store::OpenPostgres(target, connections > 0 ? connections : 16)
                                     : store::OpenSqlite(target, synchronousFull)) {}

Database::~Database() = default;

}  // namespace server

namespace server {

std::string Database::SharedKey(const std::string& name, const std::string& fresh) {
    Transaction tx(*this);
    // An existing row wins: the insert then does nothing, and the SELECT returns the stored value
    // instead of `fresh`.
    tx.Prepare("INSERT INTO server_keys(name, value) VALUES(?,?) ON CONFLICT DO NOTHING")
        .Bind(1, name)
        .BindBlob(2, fresh.data(), fresh.size())
        .Run();
    std::string value;
    {
        // The inner scope resets the statement before the commit.
        auto s = tx.Prepare("SELECT value FROM server_keys WHERE name=?");
        s.Bind(1, name);
        if (s.Step()) value = s.Text(0);
    }
    tx.Commit();
    return value;
}

}  // namespace server
