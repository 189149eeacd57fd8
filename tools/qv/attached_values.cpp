/*
 * Turns one reference into readable text and hands back a refusal by the library as routine and
 * status instead of throwing it. The name is described first, which gives the type and whether it
 * is an array; a whole array is then read one element at a time. An element that was never
 * assigned becomes a word in the result, so a gap does not lose the rest.
 */
#include "attached_values.h"

#include "value_text.h"

namespace qvtool {

namespace {

// The status of an element that was never assigned.
constexpr qv_int kUndefinedElement = 9;

// One value, as its type is written: 42, 2.5, (1,2), 'text'.
std::string value_text(const qv::Store& store, const std::string& reference, qv::Type type) {
  switch (type) {
    case qv::Type::integer: return std::to_string(store.get_int(reference));
    case qv::Type::real:
    case qv::Type::real_exponent: return format_real(store.get_real(reference));
    case qv::Type::double_real: return format_double(store.get_double(reference));
    case qv::Type::complex: {
      const std::complex<double> c = store.get_complex(reference);
      return "(" + format_real(static_cast<float>(c.real())) + "," + format_real(static_cast<float>(c.imag())) + ")";
    }
    default: return quote_text(store.get_text(reference));
  }
}

// The value, or "undefined" for an element never assigned.
std::string element_text(const qv::Store& store, const std::string& reference, qv::Type type) {
  try {
    return value_text(store, reference, type);
  } catch (const qv::Error& e) {
    // Only this status becomes a word; other errors travel on to the catch in read_attached.
    if (e.status() == kUndefinedElement) return "undefined";
    throw;
  }
}

}  // namespace

AttachedReading read_attached(const qv::Store& store, std::string_view reference) {
  AttachedReading r;
  const std::string text(reference);
  const std::size_t open = text.find('(');
  // "A(2)" gives the base "A"; without a parenthesis, open is npos and substr takes the whole
  // text.
  const std::string base = text.substr(0, open);
  try {
    const qv::Description d = store.describe(base);
    const qv::Type type = static_cast<qv::Type>(d.type);
    if (open != std::string::npos || !d.is_array()) {
      r.text = element_text(store, text, type);
      return r;
    }
    std::string all = "[";
    for (qv_int i = 1; i <= d.dimension; ++i)
      all += (i > 1 ? ", " : "") + element_text(store, base + "(" + std::to_string(i) + ")", type);
    r.text = all + "]";
  } catch (const qv::Error& e) {
    // r.text is still unset here, so elements read before the failure are dropped.
    r.routine = e.routine();
    r.status = e.status();
  }
  return r;
}

}  // namespace qvtool
