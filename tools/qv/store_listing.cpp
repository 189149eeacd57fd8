// The variables of an attached store as the tool shows them, read through
// the library: qvxvar lists them, qvxlvl gives the levels, and each value
// is read by its name or element reference as any host reads it.
#include <string>

#include "qv.hpp"
#include "store_reading.h"

namespace qvtool {

namespace {

// The status of the reading routines for an element that holds its
// undefined value (qv.h).
constexpr qv_int kElementUndefined = 9;
constexpr qv_int kCharacter = static_cast<qv_int>(qv::Type::character);
constexpr qv_int kComplex = static_cast<qv_int>(qv::Type::complex);

// The value of a scalar (reference NAME) or an element (NAME(i)); an
// element holding its undefined value reads as undefined (status 9).
qv_int read_value(qv_int unit, const std::string& reference, int type, StoredValue& value) {
  qv_int status = 0, read_type = 0;
  if (type == kCharacter) {
    char text[qv::kValueWidth];
    qvbklc(&unit, reference.data(), text, &read_type, &status, reference.size(), sizeof text);
    value.text.assign(text, sizeof text);
  } else if (type == kComplex) {
    double parts[2] = {0, 0};
    qvxlcx(&unit, reference.data(), parts, &read_type, &status, reference.size());
    value.real = parts[0];
    value.imaginary = parts[1];
  } else {
    qvxldb(&unit, reference.data(), &value.real, &read_type, &status, reference.size());
  }
  if (status == kElementUndefined) {
    value = StoredValue{};
    value.undefined = true;
    return 0;
  }
  return status;
}

}  // namespace

std::optional<StoreImage> read_attached_store(qv_int unit, std::string& error) {
  StoreImage image;
  qv_int status = 0, zero = 0;
  auto failed = [&](const char* routine) {
    error = std::string(routine) + " gives status " + std::to_string(status) + ": " +
            qv::status_message(routine, status);
    return std::nullopt;
  };
  qv_int level = 0;
  qvxlvl(&unit, &zero, &level, &status);
  if (status != 0) return failed("qvxlvl");
  image.block_level = level;
  for (qv_int position = 1;; ++position) {
    char name[12];
    qv_int dimension = 0, type = 0;
    qvxvar(&unit, &position, name, &dimension, &type, &status, sizeof name);
    if (status == QV_STATUS_NO_VARIABLE) return image;
    if (status != 0) return failed("qvxvar");
    StoredVariable v;
    v.name.assign(name, sizeof name);
    while (!v.name.empty() && v.name.back() == ' ') v.name.pop_back();
    v.type = type;
    v.array = dimension > 0;
    v.dimension = dimension;
    qvxlvl(&unit, &position, &level, &status);
    if (status != 0) return failed("qvxlvl");
    v.level = level;
    const int count = v.array ? dimension : 1;
    v.values.resize(static_cast<std::size_t>(count));
    for (int i = 1; i <= count; ++i) {
      const std::string reference = v.array ? v.name + "(" + std::to_string(i) + ")" : v.name;
      status = read_value(unit, reference, type, v.values[static_cast<std::size_t>(i - 1)]);
      if (status != 0) return failed(type == kCharacter ? "qvbklc" : type == kComplex ? "qvxlcx" : "qvxldb");
    }
    image.variables.push_back(std::move(v));
  }
}

}  // namespace qvtool
