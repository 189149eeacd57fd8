#include "store_check.h"

#include "program_files.h"
#include "qv.hpp"

namespace qvtool {

namespace {

// The unit the check opens the store on, apart from the tool's others.
constexpr qv_int kCheckUnit = 9;

}  // namespace

std::optional<std::string> store_refusal(const std::string& path) {
  const qv_int unit = kCheckUnit, must_exist = 1, existing = 2, read_only = 1, keep_unwritten = 3;
  qv_int status = 0;
  qvbkos(&unit, path.data(), &must_exist, &read_only, &status, path.size());
  if (status != 0)
    return path + ": " + qv::status_message("qvbkos", status) + " (qvbkos status " + std::to_string(status) + ")";
  qvbkis(&unit, &existing, &status);
  const qv_int attached = status;
  qv_int ignored = 0;
  qvbkss(&unit, &keep_unwritten, &ignored);  // closes the unit, attached or not
  if (attached != 0)
    return path + ": " + qv::status_message("qvbkis", attached) + " (qvbkis status " + std::to_string(attached) + ")";
  return std::nullopt;
}

}  // namespace qvtool
