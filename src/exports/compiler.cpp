// Compiling a source program: qvs1p1.

#include "compiler/compiler.h"
#include "exports/export.h"

QV_EXPORT void qvs1p1(const qv_int* source_unit, const qv_int* program_unit, qv_int* line_count,
                      qv_int* status) {
  qv_int lines = 0;
  *status = qv::compiler::compile_program(qv::process_runtime().units, *source_unit,
                                          *program_unit, lines);
  *line_count = lines;
}
QV_FORTRAN_ALIAS(qvs1p1);
