// The C++ wrapper qv.hpp: the status table keyed by routine, the owning
// types and the run loop.
#include <cstring>
#include <filesystem>
#include <functional>
#include <stdexcept>

#include "qv.hpp"
#include "tool_runner.h"

namespace qvtest {
namespace {

// Drives the wrapper as a host would, against real files in the test's own directory, and checks
// the values, exceptions and file contents that come out. A typical test compiles a text into a
// ProgramFile, attaches a Store, runs the program on it, then reads variables back or inspects the
// error caught. Sources, programs and stores share small fixed unit numbers, so within one runtime
// a number is reused only after the object holding it has gone; that is the reason for the many
// inner blocks. The StatusMessage tests need no files and stand outside the fixture.
class WrapperTest : public ToolTest {
 protected:
  // Compiles a source text into the program file.
  void compile_text(const std::string& name, const std::string& text, qv::ProgramFile& program) const {
    // The source is a local, so its unit 1 is given back on return and the caller can attach a
    // store to unit 1 straight away.
    qv::SourceFile source(1, write(name, text));
    qv::compile(source, program);
  }
};

// Looks each number up under a routine name, with or without a trailing underscore. The pairs that
// share a number are the point: 77 speaks of 2 or 3 under qvbkss but of 1 or 2 under qvbsex, and
// 183 has a text for qvbksi yet is unknown for qvxrtn.
TEST(StatusMessage, OneNumberMeansDifferentThingsInDifferentRoutines) {
  struct Case {
    const char* routine;
    qv_int status;
    // A fragment that must occur in the message; the rest of the wording may change without
    // failing the test.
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
  // A failed open reports the system's error number, in the system's words
  // lowered to the library's style; every other number the system knows
  // has words too, each beginning with a lower-case letter.
  EXPECT_EQ(qv::status_message("qvboqu", 2), "no such file or directory");
  EXPECT_EQ(qv::status_message("qvbkos", 13), "permission denied");
  for (const qv_int number : {1, 5, 17, 20, 21, 22, 28, 30, 36, 40}) {
    const std::string words = qv::status_message("qvboex", number);
    ASSERT_FALSE(words.empty()) << number;
    EXPECT_TRUE(words[0] >= 'a' && words[0] <= 'z') << number << ": " << words;
  }
}

// qv.hpp and a C host read the one table of the library alike.
TEST(StatusMessage, IsTheTextThatQvxmsgWrites) {
  for (const char* routine : {"qvbkos", "qvbsex", "qvbkis", "qvbkss", "qvbkdh", "qvbkdm", "qvbklc", "qvbkli",
                              "qvbklr", "qvbksc", "qvbksi", "qvbksr", "qvs1p1", "qva2pk", "qvxstp", "qvxldb",
                              "qvxsdb", "qvxlcx", "qvxscx", "qvxvar", "qvxmsg"}) {
    // The range takes in numbers without a text too, so both ways of asking must also agree on
    // which statuses are unknown.
    for (qv_int status = 0; status < 200; ++status) {
      char message[QV_MESSAGE_LENGTH];
      // Starts at a value other than 0, the sign of a hit, so a call that left it alone would not
      // cause the uninitialised message to be read.
      qv_int found = -1;
      qvxmsg(routine, &status, message, &found, std::strlen(routine), sizeof message);
      // The message is a fixed-length field padded with blanks, not a terminated string, so it is
      // viewed by its full size and then trimmed.
      const std::string expected =
          found == 0 ? std::string(qv::trim_blanks(std::string_view(message, sizeof message))) : "unknown status";
      EXPECT_EQ(qv::status_message(routine, status), expected) << routine << " " << status;
    }
  }
}

// Reads an integer variable as text and pins the whole error: what() is built from the routine,
// the variable, the reason and the status, in that order.
TEST_F(WrapperTest, ErrorCarriesRoutineStatusAndMessage) {
  qv::Store store(1, path("s.qvs"), qv::Store::Attach::new_store);
  store.set("N", 5);
  try {
    store.get_text("N");
    FAIL() << "reading a number as text must throw";
  } catch (const qv::Error& e) {
    EXPECT_EQ(e.routine(), "qvbklc");
    EXPECT_EQ(e.status(), 69);
    EXPECT_EQ(e.name(), "N");
    EXPECT_EQ(std::string(e.what()), "qvbklc: N: the variable is numeric: read it as a number (status 69)");
  }
}

TEST_F(WrapperTest, StoreIsDetachedInModeOneWhenItGoesAndCanBeContinued) {
  {
    // The inner block ends the store's life, which detaches it; only then can unit 1 and the same
    // file be attached again below.
    qv::Store store(1, path("s.qvs"), qv::Store::Attach::new_store);
    store.declare("A(3)", qv::Type::double_real);
    store.set("A(2)", 2.5);
    store.set("T", "text");
    store.set("R", qv_real(0.5f));
  }
  qv::Store again(1, path("s.qvs"), qv::Store::Attach::existing);
  EXPECT_EQ(again.describe("A").dimension, 3);
  // The type code that declare gave the array for double_real.
  EXPECT_EQ(again.describe("A").type, 6);
  // 2.5 is exact in both the 8-byte element and the 4-byte result, so an exact comparison holds.
  EXPECT_EQ(again.get<qv_real>("A(2)"), 2.5f);
  EXPECT_EQ(again.get<std::string>("T"), "text");
  // R holds the real 0.5; reading it as an integer converts it to 0 instead of throwing.
  EXPECT_EQ(again.get<qv_int>("R"), 0);
  EXPECT_TRUE(again.exists("T"));
  EXPECT_FALSE(again.exists("U"));
  again.on_detach(qv::Store::Detach::remove);
}

TEST_F(WrapperTest, AttachingSomethingThatIsNoStoreThrowsAndFreesTheUnit) {
  write("junk", "not a store");
  // No destructor runs for an object whose constructor throws, so the constructor itself has to
  // give the unit back. The attach on the next line would fail if it did not.
  EXPECT_THROW(qv::Store(1, path("junk"), qv::Store::Attach::existing), qv::Error);
  qv::Store fresh(1, path("fresh.qvs"), qv::Store::Attach::new_store);  // unit 1 is free again
  fresh.on_detach(qv::Store::Detach::remove);
}

TEST_F(WrapperTest, RunHandsOverEachCommandAndTellsAnEmptyCommandFromTheEnd) {
  // Three forms of RUN: a bare word, nothing at all, and a quoted text with a blank. M is not set
  // by the program, so the line N = M + 1 depends on the host setting it during the empty command.
  write("p.qv", "BEGIN\nRUN FIRST\nRUN\nN = M + 1\nRUN 'last one'\nEND\n");
  qv::ProgramFile program(2, path("p.qvi"));
  {
    qv::SourceFile source(1, path("p.qv"));
    // The returned count is 6 for this text of six lines.
    EXPECT_EQ(qv::compile(source, program), 6);
  }
  qv::Store store(3, path("s.qvs"), qv::Store::Attach::new_store);
  store.on_detach(qv::Store::Detach::remove);
  std::vector<std::string> commands;
  qv_int n = 0;
  qv::run(program, store, [&](std::string_view command, qv::Store& s) {
    commands.emplace_back(command);
    // The program waits while the host works, so M = 41 is in place when it resumes, and N becomes
    // 41 + 1 = 42 before the last command is handed over.
    if (command.empty()) s.set("M", 41);
    if (command == "last one") n = s.get_int("N");
  });
  EXPECT_EQ(commands, (std::vector<std::string>{"FIRST", "", "last one"}));
  EXPECT_EQ(n, 42);
  // A host that takes a Command has the raw text too.
  std::vector<std::string> raw;
  // The callback's parameter type decides what it receives: the string_view above came without the
  // quotes, while raw keeps them, as in 'last one'.
  qv::run(program, store, [&](const qv::Command& command, qv::Store& s) {
    raw.push_back(command.raw);
    if (command.raw.empty()) s.set("M", 1);
  });
  EXPECT_EQ(raw, (std::vector<std::string>{"FIRST", "", "'last one'"}));
}

// Follows errors from three programs: one that is wrong at a point, one whose fault shows only at
// its end, and one that compiles but fails when run.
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
    EXPECT_EQ(e.diagnostic().line, 3);
    EXPECT_GT(e.column(), 0);
    EXPECT_EQ(e.diagnostic().first_column, e.column());
    EXPECT_GE(e.diagnostic().last_column, e.column());
    EXPECT_EQ(e.diagnostic().severity, qv::Diagnostic::Severity::error);
    EXPECT_EQ(e.diagnostic().name, "");
    EXPECT_EQ(e.reason(), e.diagnostic().message);
    // A compile error's text gives line and column in place of the status number.
    EXPECT_EQ(std::string(e.what()),
              "qvs1p1: line 3, column " + std::to_string(e.column()) + ": " + e.reason());
    EXPECT_NE(e.reason().find("faulty assignment"), std::string::npos) << e.reason();
  }
  // The error is placed where it is, the line count where the statement
  // ends: an IF left open is reported at the IF, the count reaches END.
  write("open.qv", "BEGIN\nIF (X = 1) THEN\nX = 2\nEND\n");
  try {
    qv::SourceFile source(1, path("open.qv"));
    qv::compile(source, program);
    FAIL() << "the program must not compile";
  } catch (const qv::CompileError& e) {
    EXPECT_EQ(e.line(), 4);
    EXPECT_EQ(e.diagnostic().line, 2);
    // At least the error and one note are expected, the note last; diagnostic() gives the error,
    // not the note.
    ASSERT_GE(e.diagnostics().size(), 2u);
    EXPECT_EQ(e.diagnostics().back().severity, qv::Diagnostic::Severity::note);
    ASSERT_FALSE(e.diagnostics().empty());
  }
  write("div.qv", "BEGIN\nX = 1\nY = X / 0\nEND\n");
  // Unit 4, because program still holds unit 2 and the store below takes unit 3.
  qv::ProgramFile div(4, path("div.qvi"));
  {
    qv::SourceFile source(1, path("div.qv"));
    qv::compile(source, div);
  }
  qv::Store store(3, path("s.qvs"), qv::Store::Attach::new_store);
  store.on_detach(qv::Store::Detach::remove);
  qv::Run run(div, store);
  try {
    // The program has no RUN, so the first call to next() goes straight into the division.
    run.next();
    FAIL() << "the run must fail";
  } catch (const qv::RunError& e) {
    EXPECT_EQ(e.status(), 11);
    EXPECT_EQ(e.record(), 3);
    EXPECT_EQ(e.line(), 3);
    // Y = X / 0: the "/" is the 7th column.
    EXPECT_EQ(e.column(), 7);
    EXPECT_EQ(e.last_column(), 7);
    EXPECT_EQ(std::string(e.what()), "qva2pk: division by zero (status 11) at record 3 (line 3, column 7)");
  }
}

// A successful compile has its warnings; each names itself as -W does.
TEST_F(WrapperTest, ACompileGivesItsWarnings) {
  qv::ProgramFile program(2, path("w.qvi"));
  // The command has blanks but no quotes: enough for a warning, not for a failed compile. The
  // warnings are read from the program after its source has been closed.
  compile_text("w.qv", "BEGIN\nRUN copy a b\nEND\n", program);
  const std::vector<qv::Diagnostic> warnings = qv::warnings(program);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].line, 2);
  EXPECT_EQ(warnings[0].severity, qv::Diagnostic::Severity::warning);
  EXPECT_EQ(warnings[0].name, "unquoted-command");
  EXPECT_GT(warnings[0].first_column, 0);
  EXPECT_FALSE(warnings[0].message.empty());
}

// set() takes every integer type, range-checked into the 4-byte integer;
// a value past it is refused before the library, naming the variable.
TEST_F(WrapperTest, SetTakesEveryIntegerTypeInRange) {
  qv::Store store(1, path("s.qvs"), qv::Store::Attach::new_store);
  store.on_detach(qv::Store::Detach::remove);
  store.set("S", short(-5));
  store.set("US", static_cast<unsigned short>(65535));
  store.set("L", 5L);
  store.set("UL", 7UL);
  store.set("LL", -9LL);
  store.set("Z", std::size_t(5));
  // Written as a subtraction because 2147483648 does not fit an int, so negating that literal
  // would not give an int.
  store.set("I64", std::int64_t(-2147483647 - 1));
  store.set("U32", std::uint32_t(2147483647));
  store.set("I8", std::int8_t(-8));
  // Must arrive as the number 200, neither as a character nor wrapped to -56.
  store.set("U8", std::uint8_t(200));
  store.set("B", true);
  const std::pair<const char*, qv_int> expected[] = {{"S", -5}, {"US", 65535}, {"L", 5}, {"UL", 7},
                                                     {"LL", -9}, {"Z", 5}, {"I64", -2147483647 - 1},
                                                     {"U32", 2147483647}, {"I8", -8}, {"U8", 200}, {"B", 1}};
  for (const auto& [name, value] : expected) {
    // Every source type, bool included, ends up as the same stored type.
    EXPECT_EQ(store.describe(name).type, 3) << name;
    EXPECT_EQ(store.get<qv_int>(name), value) << name;
  }
  // One above the largest value, one below the smallest, the same upper edge from an unsigned
  // type, and the largest size_t, which would turn into -1 if it were merely cut to 32 bits.
  const std::function<void()> too_far[] = {
      [&] { store.set("S", std::int64_t(2147483648LL)); },
      [&] { store.set("S", std::int64_t(-2147483649LL)); },
      [&] { store.set("S", std::uint32_t(2147483648U)); },
      [&] { store.set("S", std::size_t(-1)); },
  };
  for (const auto& set : too_far) {
    try {
      set();
      ADD_FAILURE() << "a value beyond the 4-byte integer must be refused";
    } catch (const qv::Error& e) {
      EXPECT_EQ(e.status(), 18);
      EXPECT_EQ(e.name(), "S");
      EXPECT_NE(std::string(e.what()).find("S: "), std::string::npos) << e.what();
    }
    // A refused set leaves the earlier value alone; a wrapped one would show here.
    EXPECT_EQ(store.get<qv_int>("S"), -5);
  }
}

// Every error about a variable names it.
TEST_F(WrapperTest, ErrorsNameTheVariable) {
  qv::Store store(1, path("s.qvs"), qv::Store::Attach::new_store);
  store.on_detach(qv::Store::Detach::remove);
  store.set("T", "text");
  // An absent variable read and described, a number put into a text, an element of an array never
  // declared, and a declaration with an unusable type. Elements are named with their subscript.
  const std::pair<const char*, std::function<void()>> cases[] = {
      {"NOPE", [&] { store.get<double>("NOPE"); }},
      {"NOPE", [&] { store.describe("NOPE"); }},
      {"T", [&] { store.set("T", 1.5); }},
      {"A(2)", [&] { store.set("A(2)", 1); }},
      {"X(1)", [&] { store.declare("X(1)", qv::Type{99}); }},
  };
  for (const auto& [name, action] : cases) {
    try {
      action();
      ADD_FAILURE() << name << " must throw";
    } catch (const qv::Error& e) {
      EXPECT_EQ(e.name(), name);
      EXPECT_NE(std::string(e.what()).find(std::string(": ") + name + ": "), std::string::npos) << e.what();
    }
  }
  try {
    // The directory is missing as well. With no variable involved, the error's name is the file's
    // path, and the status is the system's error number, as for a failed open.
    qv::Store missing(2, path("no/s.qvs"), qv::Store::Attach::existing);
    ADD_FAILURE() << "a missing store must throw";
  } catch (const qv::Error& e) {
    EXPECT_EQ(e.name(), path("no/s.qvs"));
    EXPECT_EQ(e.status(), 2);
  }
}

// A Store is a transaction: it commits when it goes normally and rolls back
// when an exception unwinds or a run on it did not reach its end.
TEST_F(WrapperTest, AStoreCommitsAtTheEndAndRollsBackAnExceptionOrAnEarlyStop) {
  qv::ProgramFile program(2, path("p.qvi"));
  // A full run raises N by 2, and the RUN between the two steps gives a place to stop with N
  // raised once and B already declared.
  compile_text("p.qv", "BEGIN\nDIMI4 B(2)\nN = N + 1\nRUN 'next'\nN = N + 1\nEND\n", program);
  {
    qv::Store store(1, path("s.qvs"), qv::Store::Attach::new_store);
    store.set("N", 0);
  }
  // The whole file is kept, not just N, so any stray byte a rollback leaves behind is caught.
  const std::string committed = read(path("s.qvs"));
  // A hundred rounds of each way to stop, in turn: a run abandoned after its first command, an
  // exception out of the callback, and a sliced run told not to go on.
  for (int stop = 0; stop < 300; ++stop) {
    if (stop % 3 == 0) {
      qv::Store store(1, path("s.qvs"), qv::Store::Attach::existing);
      // Declared after the store, so the unfinished run is destroyed first and the store can still
      // tell that the end was not reached.
      qv::Run run(program, store);
      run.next();  // and leave the run there
    } else if (stop % 3 == 1) {
      try {
        qv::Store store(1, path("s.qvs"), qv::Store::Attach::existing);
        // Must vanish too: a rollback covers the host's own sets as well as the program's.
        store.set("N", 100);
        qv::run(program, store, [](std::string_view, qv::Store&) { throw std::runtime_error("host gives up"); });
      } catch (const std::runtime_error&) {
      }
    } else {
      qv::Store store(1, path("s.qvs"), qv::Store::Attach::existing);
      EXPECT_FALSE(qv::run_in_slices(program, store, 2, [](std::string_view, qv::Store&) {},
                                     [](qv::Store&) { return false; }));
    }
    ASSERT_EQ(read(path("s.qvs")), committed) << "stop " << stop;
  }
  {
    qv::Store store(1, path("s.qvs"), qv::Store::Attach::existing);
    qv::run(program, store, [](std::string_view, qv::Store&) {});
  }
  qv::Store again(1, path("s.qvs"), qv::Store::Attach::existing);
  // 0 + 1 + 1. A change leaking from an earlier round would make it larger.
  EXPECT_EQ(again.get<qv_int>("N"), 2);
  EXPECT_FALSE(again.exists("B"));  // the block's variables are gone with it
  again.on_detach(qv::Store::Detach::remove);
  // A new store whose file the attach created is gone after a rollback.
  try {
    qv::Store fresh(3, path("fresh.qvs"), qv::Store::Attach::new_store);
    throw std::runtime_error("host gives up");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(std::filesystem::exists(path("fresh.qvs")));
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
    // The callback between slices counts its calls and, as the count is then above 0, always says
    // to go on.
    const bool finished =
        qv::run_in_slices(program, store, records, on_command, [&](qv::Store&) { return ++slices > 0; });
    EXPECT_TRUE(finished);
    EXPECT_EQ(store.get_int("N"), 3);
    return commands;
  };
  const std::vector<std::string> whole = {"TWO@2", "@3"};
  int slices = 0;
  // With 0 records the run is not sliced, so the callback between slices is never called.
  EXPECT_EQ(commands_of(0, slices), whole);
  EXPECT_EQ(slices, 0);
  // Different small sizes make the cuts fall at different points of the loop.
  for (qv_int records = 1; records <= 4; ++records) {
    EXPECT_EQ(commands_of(records, slices), whole) << records;
    EXPECT_GT(slices, 0) << records;
  }
  // A host that gives up after the first slice leaves the program unfinished.
  int calls = 0;
  // The first call raises calls to 1, and 1 > 1 is false, so the run ends after one slice.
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
  // The limit is set apart from any Run or Store, hence the reset at the end of the test.
  qv::set_record_limit(50);
  qv::Run run(program, store);
  try {
    run.next();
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
    // Declared before the store, so the store is detached first, while its own runtime is still
    // current.
    qv::Runtime::Use use(*runtimes[i]);
    qv::Store store(1, path("r" + std::to_string(i) + ".qvs"), qv::Store::Attach::new_store);
    store.set("N", i + 10);
  }
  for (int i = 0; i < 2; ++i) {
    qv::Runtime::Use use(*runtimes[i]);
    // Both stores used unit 1; each runtime must find its own value, 10 or 11.
    qv::Store store(1, path("r" + std::to_string(i) + ".qvs"), qv::Store::Attach::existing);
    EXPECT_EQ(store.get<qv_int>("N"), i + 10);
  }
  qv_int handle = 0;
  {
    qv::Runtime gone;
    // Copied out because the move below leaves gone with handle 0, and the number is needed after
    // the runtime is deleted.
    handle = gone.handle();
    qv::Runtime::use(handle);
    // Moved takes over the runtime and is destroyed first, deleting it while it is still current
    // in this thread; gone then has nothing left to delete.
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
