// qv.hpp as a C++ host of each language standard sees it (built as C++17
// and as C++20): doubles and complex values cross exactly, narrowing to a
// variable's type is refused where it does not fit, and a store lists its
// variables. Exits 0 when every check holds.
//   wrapper_numbers WORKDIR
#include <complex>
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "qv.hpp"

namespace {

int failures = 0;

void expect(bool ok, const char* what) {
  if (!ok) {
    std::cerr << "failed: " << what << "\n";
    ++failures;
  }
}

// The status of the Error that f throws, 0 when it throws none.
template <typename F>
qv_int status_of(F f) {
  try {
    f();
  } catch (const qv::Error& e) {
    return e.status();
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  try {
    qv::Store store(1, std::string(argv[1]) + "/numbers-" + std::to_string(__cplusplus) + ".qvs",
                    qv::Store::Attach::new_store);
    store.on_detach(qv::Store::Detach::remove);

    store.set("D", 0.1);
    expect(store.get<double>("D") == 0.1, "a double set is the double read");
    expect(store.describe("D").type == 6, "set(name, double) creates a double");
    store.set("D", 1e300);
    expect(store.get<double>("D") == 1e300, "a double variable takes 1e300");

    store.set("R", qv_real(2.5f));
    store.set("R", 0.1);
    expect(store.get<double>("R") == double(0.1f), "a real variable holds the real nearest 0.1");
    expect(status_of([&] { store.set("R", 1e300); }) == 18, "1e300 into a real is refused with 18");
    expect(status_of([&] { store.set("N", 1); store.set("N", 3e9); }) == 18, "3e9 into an integer: 18");

    store.set("Z", std::complex<double>(1.5, -2));
    expect(store.get<std::complex<double>>("Z") == std::complex<double>(1.5, -2), "a complex read back");
    expect(store.describe("Z").type == 7, "set(name, complex) creates a complex");
    expect(store.get<double>("Z") == 1.5, "get<double> of a complex is its real part");
    expect(status_of([&] { store.set("Z", 1.0); }) == 17, "a double into a complex: 17");
    expect(status_of([&] { store.set("D", std::complex<double>(1, 0)); }) == 17, "a complex into a double: 17");

    store.declare("A(2)", qv::Type::double_real);
    store.set("A(2)", 0.1);
    expect(store.get<double>("A(2)") == 0.1, "a double element is exact");
    expect(status_of([&] { store.get<double>("A(1)"); }) == 9, "an undefined element: 9");

    const std::vector<qv::Variable> variables = store.variables();
    const std::vector<std::string> names = {"D", "R", "N", "Z", "A"};
    expect(variables.size() == names.size(), "variables() lists every variable");
    for (std::size_t i = 0; i < variables.size() && i < names.size(); ++i)
      expect(variables[i].name == names[i], "variables() in creation order");
    expect(!variables.empty() && variables.back().description.dimension == 2, "an array's dimension");

    expect(qv::status_message("qvxsdb", 17).find("double") != std::string::npos, "status_message");

    // The integer types that were ambiguous once compile under both
    // standards and set the 4-byte integer.
    store.set("L", 5L);
    store.set("SZ", std::size_t(6));
    store.set("I64", std::int64_t(-7));
    expect(store.get<qv_int>("L") == 5 && store.get<qv_int>("SZ") == 6 && store.get<qv_int>("I64") == -7,
           "long, size_t and int64_t set integers");
    expect(status_of([&] { store.set("L", std::int64_t(1) << 40); }) == 18, "2^40 is beyond the integer: 18");
  } catch (const qv::Error& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
  return failures == 0 ? 0 : 1;
}
