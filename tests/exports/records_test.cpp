// qvxrec: every record of an intermediate file decoded, as the listing
// shows it, for files the compiler wrote and for files it never would.
#include <gtest/gtest.h>

#include <string>

#include "host_session.h"

namespace qv::exports::testing {
namespace {

// What one call of qvxrec gives back. The numbers start at -1 so that an output the routine leaves
// untouched can't pass for a 0 it wrote.
struct Decoded {
  qv_int status = -1;
  qv_int kind = -1;
  qv_int number = -1;
  std::string tag, target, text, names;
};

// For a text of blanks alone find_last_not_of gives npos, and npos + 1 wraps to 0, so the result
// is empty; the same holds for an empty text.
std::string trimmed(const std::string& s) { return s.substr(0, s.find_last_not_of(' ') + 1); }

// Decodes one record into buffers filled with '?'. The routine has to blank each buffer past its
// text, since a '?' left behind would survive the trimming and break the comparison.
Decoded decode(qv_int unit, qv_int record, std::size_t text_length = QV_RECORD_TEXT_LENGTH) {
  Decoded d;
  std::string tag(3, '?'), target(QV_RECORD_LENGTH, '?'), text(text_length, '?'), names(QV_RECORD_LENGTH, '?');
  // The four text lengths follow the status, in the order of the texts themselves.
  qvxrec(&unit, &record, &d.kind, &d.number, tag.data(), target.data(), text.data(), names.data(), &d.status,
         tag.size(), target.size(), text.size(), names.size());
  d.tag = trimmed(tag);
  d.target = trimmed(target);
  d.text = trimmed(text);
  d.names = trimmed(names);
  return d;
}

TEST(DecodeRecord, EveryKindTheCompilerWrites) {
  ScratchDir dir;
  const qv_int source_unit = 960, program_unit = 961;
  ASSERT_EQ(compile_source(dir.file("p.src"), dir.file("p.bin"), source_unit, program_unit,
                           "DIMR4 X(3)\nBEGIN\nX(2) = -(A + 2.5) * 1E2 / 1.5D0\nG := (1,-2) - 59\n"
                           "WHILE (I < 3) DO\nIF ('X' <> S) THEN\nRUN 'say it'\nENDIF\nENDDO\nS = 'A;B'\nEND\n"),
            0);
  // What one record must decode to; its place in the table is its record number, counted from 1.
  struct Case {
    qv_int kind;
    qv_int number;
    const char* tag;
    const char* target;
    const char* text;
    const char* names;
  };
  // Arithmetic is shown operands first: -(A + 2.5) * 1E2 becomes A 2.5 + NEG 100 *. The quoted 'X'
  // of the IF is a text, so only S is among its names. The jump behind each condition is the way
  // out: record 6 leaves the loop for record 11, record 8 passes over the command to record 10,
  // which jumps back to the WHILE at record 5.
  const Case cases[] = {
      {QV_RECORD_DECLARATION, 4, "D4:", "X(3)", "declare real array X(3)", "X"},
      {QV_RECORD_BLOCK_START, 0, "BE:", "", "begin block", ""},
      {QV_RECORD_ASSIGNMENT, 0, "ZU:", "X(2)", "X(2) = [A 2.5:real + NEG 100:real * 1.5:double /]", "A X"},
      {QV_RECORD_GLOBAL_ASSIGNMENT, 0, "ZG:", "G", "G := [(1,-2):complex 59:integer -]", "G"},
      {QV_RECORD_WHILE, 0, "WH:", "", "while I < 3:integer", "I"},
      {QV_RECORD_JUMP, 11, "SP:", "", "jump to 11", ""},
      {QV_RECORD_IF, 0, "IF:", "", "if 'X' <> S", "S"},
      {QV_RECORD_JUMP, 10, "SP:", "", "jump to 10", ""},
      {QV_RECORD_COMMAND, 0, "RU:", "'say it'", "run 'say it'", ""},
      {QV_RECORD_JUMP, 5, "SP:", "", "jump to 5", ""},
      {QV_RECORD_ASSIGNMENT, 0, "ZU:", "S", "S = 'A;B'", "S"},
      {QV_RECORD_BLOCK_END, 0, "EN:", "", "end block", ""},
      {QV_RECORD_END, 0, "PE:", "", "end of program", ""},
  };
  qv_int record = 0;
  for (const Case& c : cases) {
    const Decoded d = decode(program_unit, ++record);
    SCOPED_TRACE(record);
    EXPECT_EQ(d.status, 0);
    EXPECT_EQ(d.kind, c.kind);
    EXPECT_EQ(d.number, c.number);
    EXPECT_EQ(d.tag, c.tag);
    EXPECT_EQ(d.target, c.target);
    EXPECT_EQ(d.text, c.text);
    EXPECT_EQ(d.names, c.names);
  }
  // No record before the first or after the last; outputs zero and blank.
  for (qv_int none : {0, -1, record + 1}) {
    // record stands at 13 after the loop, so the last number tried is 14. The 0 and blank results
    // differ from what decode filled in, so they show that outputs are written on failure too.
    const Decoded d = decode(program_unit, none);
    EXPECT_EQ(d.status, 58) << none;
    EXPECT_EQ(d.kind, 0);
    EXPECT_EQ(d.number, 0);
    EXPECT_EQ(d.tag + d.target + d.text + d.names, "");
  }
  EXPECT_EQ(decode(962, 1).status, 58);  // no file open there
  // A short buffer takes the text cut.
  EXPECT_EQ(decode(program_unit, 3, 8).text, "X(2) = [");
  // The program unit has to stay open up to here, as each decode reads through it.
  qv_int two = 2, status = -1;
  qvbsex(&program_unit, &two, &status);
  qvbsqu(&source_unit, &two, &status);
}

// Records no compiler writes are told as they stand.
TEST(DecodeRecord, RecordsNoCompilerWrites) {
  // Pads with blanks to the full record length, because the file has no separators and a shorter
  // record would shift all those after it.
  auto record = [](std::string bytes) {
    bytes.resize(QV_RECORD_LENGTH, ' ');
    return bytes;
  };
  struct Case {
    std::string bytes;
    qv_int kind;
    const char* text;
  };
  // Each record still decodes with status 0; the damage is told within angle brackets in the text,
  // next to whatever could be read. The literal "\x01" "A" is split because a hex escape takes in
  // every hex digit that follows: "\x01A" would be the single byte 0x1A.
  const Case cases[] = {
      {record("XX:"), QV_RECORD_UNKNOWN, "<not a record tag>"},
      {record("ZU:\x01" "A"), QV_RECORD_ASSIGNMENT, "<no end mark>"},
      {record("ZU:\x03\x01\x02;\x01X"), QV_RECORD_ASSIGNMENT, "X = <item cut short: \x03\x01\x02>"},
      {record("ZU:\x01" "A ?;\x01X"), QV_RECORD_ASSIGNMENT, "X = [A <no item: ?>]"},
      {record("ZU:\x01" "A;\x07X"), QV_RECORD_ASSIGNMENT, "X <target marker \x07> = A"},
      {record("IF:;"), QV_RECORD_IF, "if <empty> ? <no end mark>"},
  };
  ScratchDir dir;
  std::string file;
  for (const Case& c : cases) file += c.bytes;
  write_file(dir.file("crafted.bin"), file + "PE:");  // a last partial record is none
  const std::string path = dir.file("crafted.bin");
  qv_int unit = 963, one = 1, zero = 0, status = -1;
  // The file goes straight onto the unit with no compilation, so the decoding has only its bytes
  // to work from.
  qvboex(&unit, path.data(), &one, &zero, &status, path.size());
  ASSERT_EQ(status, 0);
  qv_int number = 0;
  for (const Case& c : cases) {
    const Decoded d = decode(unit, ++number);
    EXPECT_EQ(d.status, 0) << number;
    EXPECT_EQ(d.kind, c.kind) << number;
    EXPECT_EQ(d.text, c.text) << number;
  }
  // Six whole records were written, so number 7 would be the three bytes of "PE:".
  EXPECT_EQ(decode(unit, number + 1).status, 58);
  qv_int keep = 1;
  qvbsex(&unit, &keep, &status);
}

}  // namespace
}  // namespace qv::exports::testing

namespace qv::exports::testing {
namespace {

// qvxrfr: why a run failed, with the name at fault, for a table of failing
// programs; the tool prints the same reasons.
TEST(RunFailureReason, NamesTheVariableOrValueAtFault) {
  // A program that must fail, with the reason and the name expected; the name is empty where a
  // value is at fault, not a variable.
  struct Case {
    const char* source;
    const char* reason;
    const char* name;
  };
  // In the last program L belongs to the inner block, at level 2, so := doesn't find it although
  // it exists. In the third the reason gives the full product, 2200000000, which a 32-bit integer
  // couldn't hold.
  const Case cases[] = {
      {"BEGIN\nA = K + 1\nEND\n", "no variable of that name exists: K", "K"},
      {"DIMI4 A(10)\nBEGIN\nA(12) = 1\nEND\n", "index 12 outside A(10)", "A"},
      {"BEGIN\nI = 1100000000\nJ = I * 2\nEND\n",
       "the integer result 2200000000 of 1100000000 * 2 lies beyond +-2,000,000,000", ""},
      {"BEGIN\nBEGIN\nL = 1\nG := L\nEND\nEND\n",
       "no variable of that name exists at block level 0, where := looks: L", "L"},
  };
  qv_int first_unit = 970;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    HostSession session(first_unit, c.source);
    const qv_int program_unit = first_unit + 1, store_unit = first_unit + 2;
    // A session takes three units in a row, so each case gets fresh ones: 970 to 972, then 973 to
    // 975.
    first_unit += 3;
    qv_int counter = 0, failed = 0;
    std::string command;
    // Steps past any commands until a step fails. Status 0 with an empty command means the program
    // ended, which leaves failed at 0 and stops the test below.
    while ((failed = session.step(counter, command)) == 0 && !command.empty()) {
    }
    ASSERT_NE(failed, 0);
    char reason[QV_DIAGNOSTIC_LENGTH], name[QV_DIAGNOSTIC_NAME_LENGTH];
    qv_int status = -1;
    // counter still names the record that failed, and the session is still alive, so program and
    // store are both there to be looked at.
    qvxrfr(&program_unit, &store_unit, &counter, &failed, reason, name, &status, sizeof reason, sizeof name);
    EXPECT_EQ(status, 0);
    // The size is passed because the buffer is filled to its length with blanks, not ended by a
    // null.
    EXPECT_EQ(trimmed(std::string(reason, sizeof reason)), c.reason);
    EXPECT_EQ(trimmed(std::string(name, sizeof name)), c.name);
    // A record the file does not hold: 58, both texts blank.
    qv_int none = 999;
    // The buffers still hold the texts of the call before, so blanks afterwards prove that they
    // were cleared.
    qvxrfr(&program_unit, &store_unit, &none, &failed, reason, name, &status, sizeof reason, sizeof name);
    EXPECT_EQ(status, 58);
    EXPECT_EQ(trimmed(std::string(reason, sizeof reason)) + trimmed(std::string(name, sizeof name)), "");
  }
}

}  // namespace
}  // namespace qv::exports::testing
