// Compiling a source program: qvs1p1, the line of each record it wrote:
// qvxlin, and the place of a record's run-time failure: qvxrfp.

#include "compiler/compiler.h"
#include "diagnostics/run_places.h"
#include "exports/export.h"

#include <new>
#include <string>

QV_EXPORT void QV_CALL qvs1p1(const qv_int* source_unit, const qv_int* program_unit, qv_int* line_count,
                              qv_int* status) {
  *status = qv::on_current_runtime([&](qv::Runtime& rt) {
    qv_int lines = 0;
    qv::compiler::LineTable* table = rt.line_tables.begin(rt.units, *program_unit);
    rt.line_tables.note_source(rt.units.file_name(*source_unit));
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

// The line of the record, as qvxlin gives it, and the columns of the
// operator or operand its failure belongs to, found in the source file as
// it is now (none when it cannot be read, or leaves more than one choice).
QV_EXPORT void QV_CALL qvxrfp(const qv_int* program_unit, const qv_int* record, const qv_int* of_status,
                              qv_int* line, qv_int* first_column, qv_int* last_column, qv_int* status) {
  *status = qv::on_current_runtime([&](qv::Runtime& rt) {
    qv_int found = 0;
    *first_column = *last_column = 0;
    const qv::Status s = rt.line_tables.line_of(rt.units, *program_unit, *record, found);
    *line = found;
    if (s != qv::kOk) return s;
    try {
      std::string name, bytes;
      if (rt.line_tables.source_of(rt.units, *program_unit, name) != qv::kOk || name.empty() ||
          rt.units.read_whole_file(name, bytes) != qv::kOk)
        return qv::kOk;
      const qv::diagnostics::RunPlace place =
          qv::diagnostics::place_of_run_failure(qv::diagnostics::ProgramSource(std::move(bytes)), found, *of_status);
      *line = place.line;
      *first_column = place.first_column;
      *last_column = place.last_column;
    } catch (const std::bad_alloc&) {
    }
    return qv::kOk;
  });
}
QV_FORTRAN_ALIAS(qvxrfp);
