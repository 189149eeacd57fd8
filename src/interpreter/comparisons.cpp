#include "interpreter/comparisons.h"

#include "channels/unit_table.h"
#include "interpreter/statuses.h"

namespace qv::interpreter {

namespace {

// A value widened for comparison: a double, or a complex's two singles.
struct Widened {
  bool complex = false;
  double real = 0;
  double imaginary = 0;
};

// Widens by type code; codes outside 4..7 read as a 32-bit integer.
Widened widen(const values::TypedValue& v) {
  Widened w;
  switch (v.type) {
    case values::kReal:
    case values::kRealE:
      w.real = v.as_real();
      break;
    case values::kDouble:
      w.real = v.as_double();
      break;
    case values::kComplex:
      w.complex = true;
      w.real = v.as_real();
      w.imaginary = v.imaginary();
      break;
    default:
      w.real = v.as_integer();
      break;
  }
  return w;
}

// "= " of two widened values (false when a NaN takes part).
bool widened_equal(const Widened& a, const Widened& b) {
  if (!a.complex && !b.complex) return a.real == b.real;
  if (a.complex && b.complex) return a.real == b.real && a.imaginary == b.imaginary;
  const Widened& c = a.complex ? a : b;
  const Widened& other = a.complex ? b : a;
  return c.real == other.real && c.imaginary == 0;
}

}  // namespace

// Byte-wise ordering of the two texts, then the operator.
Status compare_texts(const Text128& left, const Text128& right, std::string_view op, bool& result) {
  int order = 0;
  for (std::size_t i = 0; i < Text128::size() && order == 0; ++i) {
    const auto l = static_cast<unsigned char>(left[i]);
    const auto r = static_cast<unsigned char>(right[i]);
    order = l < r ? -1 : (l > r ? 1 : 0);
  }
  if (op == kEqual) {
    result = order == 0;
  } else if (op == kNotEqual) {
    result = order != 0;
  } else if (op == kLess) {
    result = order < 0;
  } else if (op == kLessOrEqual) {
    result = order <= 0;
  } else if (op == kGreater) {
    result = order > 0;
  } else if (op == kGreaterOrEqual) {
    result = order >= 0;
  } else {
    return kBadTextComparison;
  }
  return kOk;
}

// Widens both sides, then applies the operator.
Status compare_values(const values::TypedValue& left, const values::TypedValue& right, std::string_view op,
                      bool& result) {
  const Widened a = widen(left);
  const Widened b = widen(right);
  if (op == kEqual) {
    result = widened_equal(a, b);
    return kOk;
  }
  if (op == kNotEqual) {
    result = !widened_equal(a, b);
    return kOk;
  }
  const bool ordering = op == kLess || op == kLessOrEqual || op == kGreater || op == kGreaterOrEqual;
  if (!ordering) {
    result = false;
    return kOk;
  }
  if (a.complex || b.complex) return kComplexOrdering;
  // Every comparison with a NaN is false, as the built-in operators give.
  if (op == kLess) result = a.real < b.real;
  if (op == kLessOrEqual) result = a.real <= b.real;
  if (op == kGreater) result = a.real > b.real;
  if (op == kGreaterOrEqual) result = a.real >= b.real;
  return kOk;
}

// Searches the clipped range with the companion text search.
Status find_character(char c, const compiler::ProgramRecord& record, std::size_t from, std::size_t limit,
                      std::size_t& found) {
  if (limit > compiler::kRecordLength) limit = compiler::kRecordLength;
  if (from < 1 || from > limit) return kCharacterNotFound;
  const std::string_view range = record.range(from, limit);
  const std::int32_t at = channels::find_character(range, c, c == static_cast<char>(compiler::kPartEnd));
  if (at == 0) return kCharacterNotFound;
  found = from + static_cast<std::size_t>(at) - 1;
  return kOk;
}

}  // namespace qv::interpreter
