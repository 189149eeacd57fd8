// A program built outside the project against an installed qv: it keeps a
// value in a store, reads it back and names a status in words.
#include <cstdio>
#include <iostream>
#include <string>

#include "qv.hpp"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::string path = std::string(argv[1]) + "/consumer.qvs";
  try {
    qv::Store store(1, path, qv::Store::Attach::new_store);
    store.on_detach(qv::Store::Detach::remove);
    store.set("ANSWER", 42);
    std::cout << "ANSWER = " << store.get<qv_int>("ANSWER") << "\n";
    std::cout << qv::status_message("qvbkis", 80) << "\n";
  } catch (const qv::Error& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
  return 0;
}
