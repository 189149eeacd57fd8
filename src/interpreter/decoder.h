// The decoder: a program record into one instruction (instruction.h), with
// every part, item, name, typed constant and operand shape worked out, and
// the fast form of the shapes the executor runs inline.
#pragma once

#include <cstddef>

#include "compiler/program_record.h"
#include "interpreter/instruction.h"

namespace qv::interpreter {

// Makes the instruction the decoded form of the record, which it keeps a
// copy of; its items look into that copy, so a decoded instruction stays
// where it is. Reuses the instruction's storage: into one kept by
// keep_room_for_any_record nothing is allocated. Otherwise std::bad_alloc
// may leave it half decoded, fit only to be decoded again.
void decode(const compiler::ProgramRecord& record, Instruction& instruction);

// Decodes the operand part of the record from first to the last ";" of
// first..limit (limit clipped to the record's end). Its items look into
// the record.
void decode_part(const compiler::ProgramRecord& record, std::size_t first, std::size_t limit, Part& part);

// Keeps room in the instruction for the largest record, so that decoding
// into it never allocates.
void keep_room_for_any_record(Instruction& instruction);

}  // namespace qv::interpreter
