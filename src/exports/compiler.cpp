// Compiling a source program: qvs1p1, and the line of each record it wrote:
// qvxlin.

#include "compiler/compiler.h"
#include "exports/export.h"

QV_EXPORT void QV_CALL qvs1p1(const qv_int* source_unit, const qv_int* program_unit, qv_int* line_count,
                              qv_int* status) {
  *status = qv::on_current_runtime([&](qv::Runtime& rt) {
    qv_int lines = 0;
    qv::compiler::LineTable* table = rt.line_tables.begin(rt.units, *program_unit);
    const qv::Status compiled = qv::compiler::compile_program(rt.units, *source_unit, *program_unit, lines, table,
                                                              rt.line_tables.diagnostics_of_begun());
    *line_count = lines;
    return compiled;
  });
}
QV_FORTRAN_ALIAS(qvs1p1);

// The source line of a record of the last compilation onto program_unit.
QV_EXPORT void QV_CALL qvxlin(const qv_int* program_unit, const qv_int* record, qv_int* line, qv_int* status) {
  *status = qv::on_current_runtime([&](qv::Runtime& rt) {
    qv_int found = 0;
    const qv::Status s = rt.line_tables.line_of(rt.units, *program_unit, *record, found);
    *line = found;
    return s;
  });
}
QV_FORTRAN_ALIAS(qvxlin);
