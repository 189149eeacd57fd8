// The Tcl side: a fresh interpreter per repetition, scripts inside a proc
// and at global level, an object command for the host command.
#include <tcl.h>

#include <string>
#include <vector>

#include "peers.h"

namespace bench::tcl_peer {
namespace {

Tcl_Interp* new_interp() {
  Tcl_Interp* interp = Tcl_CreateInterp();
  return interp;
}

// Reads the two-element list {I S} that the scripts leave as result.
std::string loop_result_of(Tcl_Interp* interp) {
  Tcl_Obj* list = Tcl_GetObjResult(interp);
  Tcl_Obj* i_obj = nullptr;
  Tcl_Obj* s_obj = nullptr;
  Tcl_WideInt i = 0;
  double s = 0;
  if (Tcl_ListObjIndex(interp, list, 0, &i_obj) != TCL_OK || i_obj == nullptr ||
      Tcl_ListObjIndex(interp, list, 1, &s_obj) != TCL_OK || s_obj == nullptr ||
      Tcl_GetWideIntFromObj(interp, i_obj, &i) != TCL_OK || Tcl_GetDoubleFromObj(interp, s_obj, &s) != TCL_OK) {
    return "unreadable result";
  }
  return loop_result(i, s);
}

// The host command of W2: J = 2 * I in the caller's frame.
int tick(ClientData, Tcl_Interp* interp, int, Tcl_Obj* const[]) {
  Tcl_Obj* i_obj = Tcl_GetVar2Ex(interp, "I", nullptr, TCL_LEAVE_ERR_MSG);
  int i = 0;
  if (i_obj == nullptr || Tcl_GetIntFromObj(interp, i_obj, &i) != TCL_OK) return TCL_ERROR;
  if (Tcl_SetVar2Ex(interp, "J", nullptr, Tcl_NewIntObj(2 * i), TCL_LEAVE_ERR_MSG) == nullptr) return TCL_ERROR;
  return TCL_OK;
}

// Defines the body as a proc (its first call compiles it) or evaluates it
// at global level, timing the run.
Outcome run_body(const Sizes& sizes, const std::string& body, bool in_proc, bool with_tick) {
  Outcome o;
  o.seconds = fastest(sizes.repetitions, [&] {
    Tcl_Interp* interp = new_interp();
    if (with_tick) Tcl_CreateObjCommand(interp, "tick", tick, nullptr, nullptr);
    double t = 0;
    int rc = TCL_OK;
    if (in_proc) {
      const std::string define = "proc w {} {\n" + body + "}";
      rc = Tcl_Eval(interp, define.c_str());
      if (rc == TCL_OK) {
        const auto start = Clock::now();
        rc = Tcl_Eval(interp, "w");
        t = seconds_since(start);
      }
    } else {
      Tcl_Obj* script = Tcl_NewStringObj(body.data(), static_cast<int>(body.size()));
      Tcl_IncrRefCount(script);
      const auto start = Clock::now();
      rc = Tcl_EvalObjEx(interp, script, TCL_EVAL_GLOBAL);
      t = seconds_since(start);
      Tcl_DecrRefCount(script);
    }
    if (rc != TCL_OK) {
      o.failure = Tcl_GetStringResult(interp);
    } else {
      o.result = loop_result_of(interp);
    }
    Tcl_DeleteInterp(interp);
    return t;
  });
  return o;
}

}  // namespace

Outcome loop(const Sizes& sizes, bool in_proc) {
  if (!sizes.with_peers) return {};
  return run_body(sizes, tcl_loop_body(sizes.loop_passes), in_proc, false);
}

Outcome round_trips(const Sizes& sizes) {
  if (!sizes.with_peers) return {};
  return run_body(sizes, tcl_round_trip_body(sizes.round_trips), true, true);
}

SetGet names(const Sizes& sizes, std::int32_t count) {
  if (!sizes.with_peers) return {};
  const std::vector<std::string> names = variable_names(count);
  SetGet r;
  std::int64_t sum = 0;
  r.set.seconds = fastest(sizes.repetitions, [&] {
    Tcl_Interp* interp = new_interp();
    auto start = Clock::now();
    for (std::int32_t i = 0; i < count; ++i) {
      Tcl_SetVar2Ex(interp, names[i].c_str(), nullptr, Tcl_NewIntObj(i), TCL_GLOBAL_ONLY);
    }
    const double set = seconds_since(start);
    sum = 0;
    start = Clock::now();
    for (std::int32_t i = 0; i < count; ++i) {
      Tcl_Obj* v = Tcl_GetVar2Ex(interp, names[i].c_str(), nullptr, TCL_GLOBAL_ONLY);
      int value = 0;
      if (v != nullptr && Tcl_GetIntFromObj(nullptr, v, &value) == TCL_OK) sum += value;
    }
    const double get = seconds_since(start);
    if (r.get.seconds == 0 || get < r.get.seconds) r.get.seconds = get;
    Tcl_DeleteInterp(interp);
    return set;
  });
  r.set.result = r.get.result = sum_result(count, sum);
  return r;
}

// Byte-compiling the generated program: the body of a proc that returns
// at once, so its first call compiles all of it and runs nothing.
Outcome compile(const Sizes& sizes, const GeneratedProgram& program) {
  if (!sizes.with_peers) return {};
  Outcome o;
  const std::string define = "proc w4 {} {\nreturn\n" + program.tcl + "}";
  o.seconds = fastest(sizes.repetitions, [&] {
    Tcl_Interp* interp = new_interp();
    const auto start = Clock::now();
    int rc = Tcl_Eval(interp, define.c_str());
    if (rc == TCL_OK) rc = Tcl_Eval(interp, "w4");
    const double t = seconds_since(start);
    if (rc != TCL_OK) o.failure = Tcl_GetStringResult(interp);
    Tcl_DeleteInterp(interp);
    return t;
  });
  o.result = "compiled " + std::to_string(program.lines) + " lines";
  return o;
}

}  // namespace bench::tcl_peer

namespace bench::tcl_peer {
void initialise(const char* argv0) { Tcl_FindExecutable(argv0); }
}  // namespace bench::tcl_peer
