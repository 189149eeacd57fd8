// The C++ wrapper qv.hpp: the status table keyed by routine, the owning
// types and the run loop.
#include <cstring>

#include "qv.hpp"
#include "tool_runner.h"

namespace qvtest {
namespace {

using WrapperTest = ToolTest;

TEST(StatusMessage, OneNumberMeansDifferentThingsInDifferentRoutines) {
  struct Case {
    const char* routine;
    qv_int status;
    const char* part;
  };
  const Case cases[] = {
      {"qvbkis", 79, "already attached"},
      {"qvbkis_", 80, "four stores"},
      {"qvbkss", 77, "2 (delete) or 3"},
      {"qvbsex", 77, "1 (keep) or 2 (delete)"},
      {"qvbklc", 69, "numeric"},
      {"qvbkli", 68, "character"},
      {"qvbkdm", 10, "the type is not 3"},
      {"qvbksi", 10, "cannot be converted"},
      {"qvs1p1", 18, "faulty assignment"},
      {"qva2pk", 18, "range limits"},
      {"qva2pk", 84, "not attached"},
      {"qvbksr", 150, "could not be written"},
      {"qvbkos", 59, "unit"},
      {"qvbkos", 0, "success"},
      {"qvbkis", 1234, "unknown status"},
      {"nosuch", 1, "unknown status"},
  };
  for (const Case& c : cases) {
    std::string message = qv::status_message(c.routine, c.status);
    EXPECT_NE(message.find(c.part), std::string::npos) << c.routine << " " << c.status << ": " << message;
  }
  // A failed open reports the system's error number, in the system's words.
  EXPECT_EQ(qv::status_message("qvboqu", 2), std::strerror(2));
}

TEST_F(WrapperTest, ErrorCarriesRoutineStatusAndMessage) {
  qv::Store store(1, path("s.qvs"), qv::Store::Attach::new_store);
  store.set("N", 5);
  try {
    store.get_text("N");
    FAIL() << "reading a number as text must throw";
  } catch (const qv::Error& e) {
    EXPECT_EQ(e.routine(), "qvbklc");
    EXPECT_EQ(e.status(), 69);
    EXPECT_EQ(std::string(e.what()), "qvbklc: the variable is numeric: read it as a number (status 69)");
  }
}

TEST_F(WrapperTest, StoreIsDetachedInModeOneWhenItGoesAndCanBeContinued) {
  {
    qv::Store store(1, path("s.qvs"), qv::Store::Attach::new_store);
    store.declare("A(3)", qv::Type::double_real);
    store.set("A(2)", 2.5);
    store.set("T", "text");
    store.set("R", qv_real(0.5f));
  }
  qv::Store again(1, path("s.qvs"), qv::Store::Attach::existing);
  EXPECT_EQ(again.describe("A").dimension, 3);
  EXPECT_EQ(again.describe("A").type, 6);
  EXPECT_EQ(again.get<qv_real>("A(2)"), 2.5f);
  EXPECT_EQ(again.get<std::string>("T"), "text");
  EXPECT_EQ(again.get<qv_int>("R"), 0);
  EXPECT_TRUE(again.exists("T"));
  EXPECT_FALSE(again.exists("U"));
  again.on_detach(qv::Store::Detach::remove);
}

TEST_F(WrapperTest, AttachingSomethingThatIsNoStoreThrowsAndFreesTheUnit) {
  write("junk", "not a store");
  EXPECT_THROW(qv::Store(1, path("junk"), qv::Store::Attach::existing), qv::Error);
  qv::Store fresh(1, path("fresh.qvs"), qv::Store::Attach::new_store);  // unit 1 is free again
  fresh.on_detach(qv::Store::Detach::remove);
}

TEST_F(WrapperTest, RunHandsOverEachCommandAndTellsAnEmptyCommandFromTheEnd) {
  write("p.qv", "BEGIN\nRUN FIRST\nRUN\nN = M + 1\nRUN 'last one'\nEND\n");
  qv::ProgramFile program(2, path("p.qvi"));
  {
    qv::SourceFile source(1, path("p.qv"));
    EXPECT_EQ(qv::compile(source, program), 6);
  }
  qv::Store store(3, path("s.qvs"), qv::Store::Attach::new_store);
  store.on_detach(qv::Store::Detach::remove);
  std::vector<std::string> commands;
  qv_int n = 0;
  qv::run(program, store, [&](std::string_view command, qv::Store& s) {
    commands.emplace_back(command);
    if (command.empty()) s.set("M", 41);
    if (command == "'last one'") n = s.get_int("N");
  });
  EXPECT_EQ(commands, (std::vector<std::string>{"FIRST", "", "'last one'"}));
  EXPECT_EQ(n, 42);
}

TEST_F(WrapperTest, CompileAndRunErrorsCarryLineAndRecord) {
  write("bad.qv", "BEGIN\n\nX = 1 +\nEND\n");
  qv::ProgramFile program(2, path("bad.qvi"));
  try {
    qv::SourceFile source(1, path("bad.qv"));
    qv::compile(source, program);
    FAIL() << "the program must not compile";
  } catch (const qv::CompileError& e) {
    EXPECT_EQ(e.status(), 18);
    EXPECT_EQ(e.line(), 3);
  }
  write("div.qv", "BEGIN\nX = 1\nY = X / 0\nEND\n");
  qv::ProgramFile div(4, path("div.qvi"));
  {
    qv::SourceFile source(1, path("div.qv"));
    qv::compile(source, div);
  }
  qv::Store store(3, path("s.qvs"), qv::Store::Attach::new_store);
  store.on_detach(qv::Store::Detach::remove);
  qv::Run run(div, store);
  try {
    run.next();
    FAIL() << "the run must fail";
  } catch (const qv::RunError& e) {
    EXPECT_EQ(e.status(), 11);
    EXPECT_EQ(e.record(), 3);
  }
}

}  // namespace
}  // namespace qvtest
