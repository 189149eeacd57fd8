// The C++ wrapper qv.hpp: the status table keyed by routine, the owning
// types and the run loop.
#include <cstring>

#include "qv.hpp"
#include "tool_runner.h"

namespace qvtest {
namespace {

// Adds compiling from a text to the scratch directory of ToolTest. SetUp makes a new directory for
// each test, so tests can reuse names such as s.qvs and p.qvi without meeting each other's files.
class WrapperTest : public ToolTest {
 protected:
  // Compiles a source text into the program file.
  void compile_text(const std::string& name, const std::string& text, qv::ProgramFile& program) const {
    // The source holds unit 1 until this function returns, so callers keep their program on
    // another unit. The record count that compile gives is dropped here.
    qv::SourceFile source(1, write(name, text));
    qv::compile(source, program);
  }
};

TEST(StatusMessage, OneNumberMeansDifferentThingsInDifferentRoutines) {
  // One row: the routine, the status it gave, and a piece of the text expected for that pair. A
  // piece is enough, so the rest of the wording may change freely.
  struct Case {
    const char* routine;
    qv_int status;
    const char* part;
  };
  // Status 18 shows why the routine is part of the key: it is a faulty assignment from qvs1p1 but
  // a range limit from qva2pk. Likewise 183 has a text for qvbksi and none for qvxrtn. A name with
  // a trailing underscore finds its text too, as qvxrtd_ does with 180. An unlisted number or
  // routine gives "unknown status" rather than an empty text.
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
      {"qva2pk", 151, "record limit was reached"},
      {"qvxstp_", 152, "record limit is negative"},
      {"qvbksi", 183, "another thread"},
      {"qvs1p1", 183, "another thread"},
      {"qvxrtu", 180, "no runtime has this handle"},
      {"qvxrtd_", 180, "no runtime has this handle"},
      {"qvxrtu", 181, "current in another thread"},
      {"qvxrtd", 181, "make another one current there first"},
      {"qvxrtd", 182, "never deleted"},
      {"qvxrtn", 184, "no runtime could be made"},
      {"qvxrtn", 183, "unknown status"},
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

// qv.hpp and a C host read the one table of the library alike.
TEST(StatusMessage, IsTheTextThatQvxmsgWrites) {
  for (const char* routine : {"qvbkos", "qvbsex", "qvbkis", "qvbkss", "qvbkdh", "qvbkdm", "qvbklc", "qvbkli",
                              "qvbklr", "qvbksc", "qvbksi", "qvbksr", "qvs1p1", "qva2pk", "qvxstp", "qvxldb",
                              "qvxsdb", "qvxlcx", "qvxscx", "qvxvar", "qvxmsg"}) {
    for (qv_int status = 0; status < 200; ++status) {
      char message[QV_MESSAGE_LENGTH];
      // Starts at a value other than 0, so a call that leaves it alone counts as "no text found".
      qv_int found = -1;
      // The lengths of the two character arguments come last, in the order of the strings:
      // routine, then message.
      qvxmsg(routine, &status, message, &found, std::strlen(routine), sizeof message);
      // The view spans the whole buffer and trim_blanks cuts the padding, so no terminating null
      // is relied on.
      const std::string expected =
          found == 0 ? std::string(qv::trim_blanks(std::string_view(message, sizeof message))) : "unknown status";
      EXPECT_EQ(qv::status_message(routine, status), expected) << routine << " " << status;
    }
  }
}

TEST_F(WrapperTest, ErrorCarriesRoutineStatusAndMessage) {
  qv::Store store(1, path("s.qvs"), qv::Store::Attach::new_store);
  store.set("N", 5);
  try {
    // N was set from an integer, so reading it as text is refused by qvbklc with status 69. The
    // text of what() is built as routine, colon, message and the status in brackets.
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
    // The inner block ends the life of this store, which detaches it and keeps its file; only then
    // is the same file attached again on unit 1.
    qv::Store store(1, path("s.qvs"), qv::Store::Attach::new_store);
    store.declare("A(3)", qv::Type::double_real);
    store.set("A(2)", 2.5);
    store.set("T", "text");
    store.set("R", qv_real(0.5f));
  }
  qv::Store again(1, path("s.qvs"), qv::Store::Attach::existing);
  EXPECT_EQ(again.describe("A").dimension, 3);
  EXPECT_EQ(again.describe("A").type, 6);
  // A is stored as double and read as single; 2.5 is exact in both, so plain equality holds.
  // Reading R as an integer below drops the fraction: 0.5 gives 0.
  EXPECT_EQ(again.get<qv_real>("A(2)"), 2.5f);
  EXPECT_EQ(again.get<std::string>("T"), "text");
  EXPECT_EQ(again.get<qv_int>("R"), 0);
  EXPECT_TRUE(again.exists("T"));
  EXPECT_FALSE(again.exists("U"));
  again.on_detach(qv::Store::Detach::remove);
}

TEST_F(WrapperTest, AttachingSomethingThatIsNoStoreThrowsAndFreesTheUnit) {
  write("junk", "not a store");
  // C++ runs no destructor for an object whose constructor threw, so the constructor itself must
  // give unit 1 back before the exception leaves it. The attach below would show it if the unit
  // were still taken.
  EXPECT_THROW(qv::Store(1, path("junk"), qv::Store::Attach::existing), qv::Error);
  qv::Store fresh(1, path("fresh.qvs"), qv::Store::Attach::new_store);  // unit 1 is free again
  fresh.on_detach(qv::Store::Detach::remove);
}

TEST_F(WrapperTest, RunHandsOverEachCommandAndTellsAnEmptyCommandFromTheEnd) {
  write("p.qv", "BEGIN\nRUN FIRST\nRUN\nN = M + 1\nRUN 'last one'\nEND\n");
  qv::ProgramFile program(2, path("p.qvi"));
  {
    qv::SourceFile source(1, path("p.qv"));
    // The count includes BEGIN and END: the source has six lines and gives 6.
    EXPECT_EQ(qv::compile(source, program), 6);
  }
  qv::Store store(3, path("s.qvs"), qv::Store::Attach::new_store);
  store.on_detach(qv::Store::Detach::remove);
  std::vector<std::string> commands;
  qv_int n = 0;
  qv::run(program, store, [&](std::string_view command, qv::Store& s) {
    commands.emplace_back(command);
    // The handler runs between two records of the program, so what it sets here is seen by the
    // next one: M = 41 makes N = M + 1 give 42, which the last command then reads back.
    if (command.empty()) s.set("M", 41);
    // The command arrives as written in the source, its quotes included.
    if (command == "'last one'") n = s.get_int("N");
  });
  EXPECT_EQ(commands, (std::vector<std::string>{"FIRST", "", "'last one'"}));
  EXPECT_EQ(n, 42);
}

TEST_F(WrapperTest, CompileAndRunErrorsCarryLineAndRecord) {
  write("bad.qv", "BEGIN\n\nX = 1 +\nEND\n");
  qv::ProgramFile program(2, path("bad.qvi"));
  try {
    // The exception unwinds this object, which frees unit 1 for the source of div.qv further down.
    qv::SourceFile source(1, path("bad.qv"));
    qv::compile(source, program);
    FAIL() << "the program must not compile";
  } catch (const qv::CompileError& e) {
    EXPECT_EQ(e.status(), 18);
    EXPECT_EQ(e.line(), 3);
  }
  write("div.qv", "BEGIN\nX = 1\nY = X / 0\nEND\n");
  // Unit 2 is still held by the first program, which lives to the end of the test.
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
    // Records are counted from 1 at BEGIN, so the division by zero is record 3.
    EXPECT_EQ(e.record(), 3);
  }
}

TEST_F(WrapperTest, RunInSlicesGivesTheCommandsOfOneRunAndCanStopBetweenSlices) {
  qv::ProgramFile program(2, path("p.qvi"));
  compile_text("p.qv",
               "BEGIN\nI = 0\nWHILE (I < 3) DO\nI = I + 1\nIF (I = 2) THEN\nRUN TWO\nENDIF\nENDDO\n"
               "N := 3\nRUN\nEND\n",
               program);
  qv::Store store(3, path("s.qvs"), qv::Store::Attach::new_store);
  store.on_detach(qv::Store::Detach::remove);
  auto commands_of = [&](qv_int records, int& slices) {
    std::vector<std::string> commands;
    slices = 0;
    auto on_command = [&](std::string_view c, qv::Store& s) {
      commands.push_back(std::string(c) + "@" + std::to_string(s.get_int("I")));
    };
    // The last callback is asked between slices whether to go on. Here it counts the slices, and
    // as the count is at least 1 after the increment, it always says yes.
    const bool finished =
        qv::run_in_slices(program, store, records, on_command, [&](qv::Store&) { return ++slices > 0; });
    EXPECT_TRUE(finished);
    EXPECT_EQ(store.get_int("N"), 3);
    return commands;
  };
  const std::vector<std::string> whole = {"TWO@2", "@3"};
  int slices = 0;
  EXPECT_EQ(commands_of(0, slices), whole);
  // With 0 records there is no slicing, so the callback is not called once.
  EXPECT_EQ(slices, 0);
  // Sizes 1 to 4 cut the program at different places, in the middle of the loop and the IF among
  // them; the commands must not depend on where a slice ends.
  for (qv_int records = 1; records <= 4; ++records) {
    EXPECT_EQ(commands_of(records, slices), whole) << records;
    EXPECT_GT(slices, 0) << records;
  }
  // A host that gives up after the first slice leaves the program unfinished.
  int calls = 0;
  // The first call raises calls to 1, and 1 > 1 is false, which stops the run.
  EXPECT_FALSE(qv::run_in_slices(program, store, 2, [](std::string_view, qv::Store&) {},
                                 [&](qv::Store&) { return ++calls > 1; }));
  EXPECT_EQ(calls, 1);
  // The limit is lifted afterwards: a plain run goes through.
  std::vector<std::string> plain;
  qv::run(program, store, [&](std::string_view c, qv::Store&) { plain.emplace_back(c); });
  EXPECT_EQ(plain, (std::vector<std::string>{"TWO", ""}));
}

TEST_F(WrapperTest, RecordLimitStopsAPlainRunAndRefusesANegativeLimit) {
  qv::ProgramFile program(2, path("loop.qvi"));
  compile_text("loop.qv", "BEGIN\nI = 0\nWHILE (I < 1) DO\nJ = 1\nENDDO\nEND\n", program);
  qv::Store store(3, path("s.qvs"), qv::Store::Attach::new_store);
  store.on_detach(qv::Store::Detach::remove);
  qv::set_record_limit(50);
  qv::Run run(program, store);
  try {
    run.next();
    // ADD_FAILURE lets the test go on, where FAIL would return at once and skip the reset of the
    // limit at the end.
    ADD_FAILURE() << "a runaway loop must stop at the record limit";
  } catch (const qv::RunError& e) {
    EXPECT_EQ(e.status(), qv::kRecordLimitReached);
    // The 50th record is the loop's jump back: the counter names the record
    // before its target, the WHILE.
    EXPECT_EQ(e.record(), 2);
  }
  try {
    qv::set_record_limit(-1);
    ADD_FAILURE() << "a negative limit must throw";
  } catch (const qv::Error& e) {
    EXPECT_EQ(e.routine(), "qvxstp");
    EXPECT_EQ(e.status(), 152);
  }
  qv::set_record_limit(0);
}

// Two runtimes, each current in turn through Use, keep stores apart on the
// same unit; a runtime deleted while current in the calling thread makes
// the process-wide one current there first.
TEST_F(WrapperTest, RuntimesKeepStoresApartAndGoCleanly) {
  qv::Runtime first, second;
  EXPECT_GT(first.handle(), 0);
  EXPECT_NE(first.handle(), second.handle());
  const qv::Runtime* runtimes[] = {&first, &second};
  for (int i = 0; i < 2; ++i) {
    // Declared before the store and so destroyed after it: the store is detached while its own
    // runtime is still current. Swapping the two lines would break that.
    qv::Runtime::Use use(*runtimes[i]);
    qv::Store store(1, path("r" + std::to_string(i) + ".qvs"), qv::Store::Attach::new_store);
    store.set("N", i + 10);
  }
  for (int i = 0; i < 2; ++i) {
    qv::Runtime::Use use(*runtimes[i]);
    qv::Store store(1, path("r" + std::to_string(i) + ".qvs"), qv::Store::Attach::existing);
    // The first runtime must give 10 and the second 11, though both used unit 1 and the name N.
    EXPECT_EQ(store.get<qv_int>("N"), i + 10);
  }
  qv_int handle = 0;
  {
    qv::Runtime gone;
    handle = gone.handle();
    // Makes the runtime current without a Use object, so nothing switches back before it is
    // deleted.
    qv::Runtime::use(handle);
    // The move hands over the handle and leaves 0 behind. At the end of the block moved goes first
    // and deletes the runtime; gone follows with nothing left to delete.
    qv::Runtime moved = std::move(gone);
    EXPECT_EQ(gone.handle(), 0);
  }
  try {
    qv::Runtime::use(handle);
    FAIL() << "a deleted runtime must not be usable";
  } catch (const qv::Error& e) {
    EXPECT_EQ(e.routine(), "qvxrtu");
    EXPECT_EQ(e.status(), 180);
  }
  // The thread is on the process-wide runtime again: a unit opened there
  // is not the unit 1 of the runtimes above.
  qv::Store here(1, path("here.qvs"), qv::Store::Attach::new_store);
  EXPECT_FALSE(here.exists("N"));
}

}  // namespace
}  // namespace qvtest
