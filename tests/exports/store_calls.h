// One call each of qvbkos, qvbkis and qvbkss for tests, giving the status.
#pragma once

#include <string>

#include "qv.h"

namespace qv::exports::testing {

// Opens path read-write on the unit with the first open option opt1.
inline qv_int open_store(qv_int unit, const std::string& path, qv_int opt1) {
  const qv_int opt2 = 0;
  qv_int status = -1;
  qvbkos(&unit, path.data(), &opt1, &opt2, &status, path.size());
  return status;
}

inline qv_int attach(qv_int unit, qv_int mode) {
  qv_int status = -1;
  qvbkis(&unit, &mode, &status);
  return status;
}

inline qv_int detach(qv_int unit, qv_int mode) {
  qv_int status = -1;
  qvbkss(&unit, &mode, &status);
  return status;
}

}  // namespace qv::exports::testing
