// What qv.hpp refuses at compile time: each QV_TRAP value is one host
// mistake, and the build of this file with it must fail with the wrapper's
// own message (tests.cmake compiles it once per trap). Without QV_TRAP it
// compiles: the same calls written as meant.
#include <string>

#include "qv.hpp"

void host(qv::Store& store) {
#if QV_TRAP == 1
  store.set("X", 'c');  // a char is no number
#elif QV_TRAP == 2
  store.set("X", L'c');
#elif QV_TRAP == 3
  store.set("X", U'c');
#elif QV_TRAP == 4
  const char c = 'c';
  store.set("X", c);
#else
  store.set("X", std::string(1, 'c'));
  store.set("X", static_cast<int>('c'));
#endif
}
