// Compiling a source program: qvs1p1.

#include "compiler/compiler.h"
#include "exports/export.h"

QV_EXPORT void QV_CALL qvs1p1(const qv_int* source_unit, const qv_int* program_unit, qv_int* line_count,
                              qv_int* status) {
  *status = qv::on_current_runtime([&](qv::Runtime& rt) {
    qv_int lines = 0;
    const qv::Status compiled = qv::compiler::compile_program(rt.units, *source_unit, *program_unit, lines);
    *line_count = lines;
    return compiled;
  });
}
QV_FORTRAN_ALIAS(qvs1p1);
