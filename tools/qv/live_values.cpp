/*
 * Turns a variable of an attached store into text by asking the store for its description and then
 * for its values. The reference is split at its first parenthesis, and the part before it decides
 * whether the variable exists and which type is read. A scalar or a single element is converted
 * directly, while a whole array is put together element by element through the same conversion.
 */
#include "live_values.h"

#include "value_text.h"

namespace qvtool {

namespace {

// One scalar or element by its type code.
std::string element_text(const qv::Store& store, const std::string& reference, qv_int type) {
  try {
    switch (type) {
      case 3: return std::to_string(store.get_int(reference));
      case 4:
      case 5: return format_real(store.get_real(reference));
      case 6: return format_double(store.get_double(reference));
      case 7: {
        const std::complex<double> c = store.get_complex(reference);
        // Both parts are narrowed to float, so they print in the same form as types 4 and 5.
        std::string text = "(";
        text.append(format_real(static_cast<float>(c.real()))).append(",");
        return text.append(format_real(static_cast<float>(c.imag()))).append(")");
      }
      default: return quote_text(store.get_text(reference));
    }
  } catch (const qv::Error&) {
    return "undefined";  // an element or scalar without a value yet
  }
}

}  // namespace

std::optional<std::string> live_value(const qv::Store& store, const std::string& reference) {
  const std::size_t open = reference.find('(');
  const std::string base = reference.substr(0, open);
  if (!store.exists(base)) return std::nullopt;
  qv::Description d;
  try {
    d = store.describe(base);
  } catch (const qv::Error&) {
    return std::nullopt;
  }
  if (open != std::string::npos || d.dimension == 0) return element_text(store, reference, d.type);
  std::string out = "[";
  // Elements count from 1. The conversion catches errors per element, so one unset value in an
  // array of three gives "[1, undefined, 3]".
  for (qv_int i = 1; i <= d.dimension; ++i)
    out += (i > 1 ? ", " : "") + element_text(store, base + "(" + std::to_string(i) + ")", d.type);
  return out + "]";
}

}  // namespace qvtool
