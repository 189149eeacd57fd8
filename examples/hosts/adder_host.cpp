// A C++ host of qv through qv.hpp: compiles adder.qv, runs it, answers each
// NEXT command by setting X and MORE, and reads TOTAL at REPORT.
//   adder_host_cpp PROGRAM WORKDIR
// Exits with 0 when the program added 10 + 20 + 30 to 60.
#include <iostream>
#include <string>

#include "qv.hpp"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: adder_host_cpp PROGRAM WORKDIR\n";
    return 2;
  }
  const std::string work = argv[2];
  try {
    qv::ProgramFile program(2, work + "/adder_cpp.qvi");
    {
      qv::SourceFile source(1, argv[1]);
      qv::compile(source, program);
    }
    program.on_close(qv::Keep::remove);
    qv::Store store(3, work + "/adder_cpp.qvs", qv::Store::Attach::new_store);
    store.on_detach(qv::Store::Detach::remove);

    qv_int next_x = 10, total = 0;
    qv::run(program, store, [&](std::string_view command, qv::Store& s) {
      if (command == "NEXT") {
        s.set("X", next_x);
        s.set("MORE", next_x < 30 ? 1 : 0);
        next_x += 10;
      } else if (command == "REPORT") {
        total = s.get<qv_int>("TOTAL");
        std::cout << "TOTAL = " << total << "\n";
      }
    });
    return total == 60 ? 0 : 1;
  } catch (const qv::CompileError& e) {
    std::cerr << argv[1] << ":" << e.line() << ": error: " << e.message() << "\n";
  } catch (const qv::Error& e) {
    std::cerr << "adder_host_cpp: " << e.what() << "\n";
  }
  return 1;
}
