// The SQLite side: a key-value table in a database file, prepared
// statements, one transaction for the writes and one for the reads, the
// default journal and synchronous settings.
#include <sqlite3.h>

#include <cstdio>
#include <string>
#include <vector>

#include "peers.h"

namespace bench::sqlite_peer {
namespace {

// The database with its prepared statements; errors collect in failure.
struct Database {
  sqlite3* db = nullptr;
  sqlite3_stmt* insert = nullptr;
  sqlite3_stmt* select = nullptr;
  // Bound to a string of the caller, so the message outlives the connection. While it is
  // non-empty, exec, prepare, put and get do nothing, also in a Database opened later on the same
  // string.
  std::string& failure;

  Database(const std::string& path, bool create, std::string& failure_text) : failure(failure_text) {
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
      fail("open");
      return;
    }
    if (create) exec("CREATE TABLE kv(name TEXT PRIMARY KEY, value INTEGER)");
    prepare("INSERT INTO kv(name, value) VALUES(?1, ?2)", &insert);
    prepare("SELECT value FROM kv WHERE name = ?1", &select);
  }
  // Statements go before the connection, because sqlite3_close refuses to close while any are
  // unfinalized. Finalizing a null pointer does nothing, so this also works when a prepare was
  // skipped.
  ~Database() {
    sqlite3_finalize(insert);
    sqlite3_finalize(select);
    sqlite3_close(db);
  }

  void fail(const char* what) {
    // The first failure wins, as later ones are often only its consequences.
    if (failure.empty()) failure = std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "no database");
  }
  void exec(const char* sql) {
    if (failure.empty() && sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) fail(sql);
  }
  void prepare(const char* sql, sqlite3_stmt** stmt) {
    if (failure.empty() && sqlite3_prepare_v2(db, sql, -1, stmt, nullptr) != SQLITE_OK) fail(sql);
  }
  void put(const std::string& name, std::int32_t value) {
    if (!failure.empty()) return;
    // SQLITE_STATIC makes SQLite read the caller's bytes without a copy. That holds because the
    // step runs before put returns, while name is still alive.
    sqlite3_bind_text(insert, 1, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
    sqlite3_bind_int(insert, 2, value);
    if (sqlite3_step(insert) != SQLITE_DONE) fail("insert");
    // A stepped statement refuses new bindings until it is reset.
    sqlite3_reset(insert);
  }
  std::int64_t get(const std::string& name) {
    if (!failure.empty()) return 0;
    sqlite3_bind_text(select, 1, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
    std::int64_t v = 0;
    if (sqlite3_step(select) == SQLITE_ROW) {
      v = sqlite3_column_int64(select, 0);
    } else {
      // A name without a row lands here too, so a missing key is a failure and adds 0 to the sum.
      fail("select");
    }
    sqlite3_reset(select);
    return v;
  }
};

void remove_database(const std::string& path) {
  std::remove(path.c_str());
  // A leftover rollback journal could otherwise be replayed into the next database of the same
  // name.
  std::remove((path + "-journal").c_str());
}

}  // namespace

SetGet names(const Sizes& sizes, std::int32_t count) {
  if (!sizes.with_peers) return {};
  const std::vector<std::string> names = variable_names(count);
  const std::string path = scratch_path("w3.sqlite");
  SetGet r;
  std::int64_t sum = 0;
  std::string failure;
  r.set.seconds = fastest(sizes.repetitions, [&] {
    remove_database(path);
    double set = 0;
    {
      Database d(path, true, failure);
      auto start = Clock::now();
      d.exec("BEGIN");
      for (std::int32_t i = 0; i < count; ++i) d.put(names[i], i);
      // Inside the timed span, so the cost of making the rows durable counts as writing. After a
      // failed put this does nothing, and closing the connection rolls the transaction back.
      d.exec("COMMIT");
      set = seconds_since(start);
      sum = 0;
      start = Clock::now();
      d.exec("BEGIN");
      for (std::int32_t i = 0; i < count; ++i) sum += d.get(names[i]);
      d.exec("COMMIT");
      const double get = seconds_since(start);
      // The lambda can return only the write time, so the smallest read time is kept here; 0 means
      // none yet.
      if (r.get.seconds == 0 || get < r.get.seconds) r.get.seconds = get;
    }
    remove_database(path);
    return set;
  });
  r.set.result = r.get.result = sum_result(count, sum);
  r.set.failure = r.get.failure = failure;
  return r;
}

// Commit the rows, close, reopen, read every row back by name.
Outcome persistence(const Sizes& sizes) {
  if (!sizes.with_peers) return {};
  const std::vector<std::string> names = variable_names(sizes.persisted);
  const std::string path = scratch_path("w5.sqlite");
  Outcome o;
  std::int64_t sum = 0;
  o.seconds = fastest(sizes.repetitions, [&] {
    remove_database(path);
    // Unlike in names, the time includes creating the table, closing and reopening.
    const auto start = Clock::now();
    {
      Database d(path, true, o.failure);
      d.exec("BEGIN");
      for (std::int32_t i = 0; i < sizes.persisted; ++i) d.put(names[i], i);
      d.exec("COMMIT");
    }
    sum = 0;
    {
      // The first connection is closed by now, so the rows come from the file; the table exists,
      // hence no create. With 4 rows the sum is 0+1+2+3 = 6.
      Database d(path, false, o.failure);
      d.exec("BEGIN");
      for (std::int32_t i = 0; i < sizes.persisted; ++i) sum += d.get(names[i]);
      d.exec("COMMIT");
    }
    const double t = seconds_since(start);
    remove_database(path);
    return t;
  });
  o.result = sum_result(sizes.persisted, sum);
  return o;
}

}  // namespace bench::sqlite_peer
