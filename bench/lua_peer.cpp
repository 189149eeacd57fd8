// The Lua side: a fresh state per repetition, globals and locals as Lua
// users write them, a C function registered for the host command.
#include <string>
#include <vector>

#include "peers.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

namespace bench::lua_peer {
namespace {

lua_State* new_state() {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  return L;
}

// Reads the message a failed load or call left on top of the stack. The text belongs to the state,
// so it is copied here before lua_close frees it; an error value that is neither string nor number
// gives the fallback.
std::string error_text(lua_State* L) {
  const char* m = lua_tostring(L, -1);
  return m == nullptr ? "lua error" : m;
}

// Loads a chunk (outside the timing) and runs it, timing the run; the
// chunk returns I and S.
Outcome run_loop_chunk(const Sizes& sizes, const std::string& chunk, lua_CFunction tick) {
  Outcome o;
  o.seconds = fastest(sizes.repetitions, [&] {
    lua_State* L = new_state();
    if (tick != nullptr) lua_register(L, "tick", tick);
    double t = 0;
    if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "w") != LUA_OK) {
      o.failure = error_text(L);
    } else {
      const auto start = Clock::now();
      const int rc = lua_pcall(L, 0, 2, 0);
      t = seconds_since(start);
      if (rc != LUA_OK) {
        o.failure = error_text(L);
      } else {
        // loop_result rounds S to float, so Lua's double compares with the single-precision S that
        // qv reads back. For 1000 passes of the plain loop, S is 0.5 * 500500 = 250250.
        o.result = loop_result(lua_tointeger(L, -2), lua_tonumber(L, -1));
      }
    }
    lua_close(L);
    return t;
  });
  return o;
}

// The host command of W2: J = 2 * I.
int tick(lua_State* L) {
  lua_getglobal(L, "I");
  const lua_Integer i = lua_tointeger(L, -1);
  lua_pop(L, 1);
  lua_pushinteger(L, 2 * i);
  lua_setglobal(L, "J");
  return 0;
}

}  // namespace

Outcome loop(const Sizes& sizes, bool locals) {
  if (!sizes.with_peers) return {};
  return run_loop_chunk(sizes, lua_loop_program(sizes.loop_passes, locals), nullptr);
}

Outcome block_loop(const Sizes& sizes) {
  if (!sizes.with_peers) return {};
  return run_loop_chunk(sizes, lua_block_loop_program(sizes.loop_passes), nullptr);
}

Outcome round_trips(const Sizes& sizes) {
  if (!sizes.with_peers) return {};
  return run_loop_chunk(sizes, lua_round_trip_program(sizes.round_trips), tick);
}

SetGet names(const Sizes& sizes, std::int32_t count) {
  if (!sizes.with_peers) return {};
  const std::vector<std::string> names = variable_names(count);
  SetGet r;
  std::int64_t sum = 0;
  r.set.seconds = fastest(sizes.repetitions, [&] {
    lua_State* L = new_state();
    auto start = Clock::now();
    for (std::int32_t i = 0; i < count; ++i) {
      lua_pushinteger(L, i);
      lua_setglobal(L, names[i].c_str());
    }
    const double set = seconds_since(start);
    // Each repetition starts again from zero, so the sum covers one pass over the names: 0 to 999
    // give 499500 for 1000 names.
    sum = 0;
    start = Clock::now();
    for (std::int32_t i = 0; i < count; ++i) {
      lua_getglobal(L, names[i].c_str());
      sum += lua_tointeger(L, -1);
      lua_pop(L, 1);
    }
    const double get = seconds_since(start);
    // fastest sees only the returned set time, so the best get time is kept here; 0 means none
    // measured yet.
    if (r.get.seconds == 0 || get < r.get.seconds) r.get.seconds = get;
    lua_close(L);
    return set;
  });
  r.set.result = r.get.result = sum_result(count, sum);
  return r;
}

// luaL_loadbuffer of the generated program: parsing and code generation.
Outcome compile(const Sizes& sizes, const GeneratedProgram& program) {
  if (!sizes.with_peers) return {};
  Outcome o;
  o.seconds = fastest(sizes.repetitions, [&] {
    lua_State* L = new_state();
    const auto start = Clock::now();
    // The chunk is only loaded, never called; its function stays on the stack until lua_close.
    const int rc = luaL_loadbuffer(L, program.lua.data(), program.lua.size(), "w4");
    const double t = seconds_since(start);
    if (rc != LUA_OK) o.failure = error_text(L);
    lua_close(L);
    return t;
  });
  // The count comes from the generator, so the agreement check holds qv's own line count against
  // it.
  o.result = "compiled " + std::to_string(program.lines) + " lines";
  return o;
}

}  // namespace bench::lua_peer
