// The lexical classes of a source text: qvxlex. It works on its arguments
// alone, on no runtime.

#include "compiler/lexical_classes.h"
#include "exports/export.h"

QV_EXPORT void QV_CALL qvxlex(const char* text, char* classes, qv_int* status, qv_len text_len,
                              qv_len classes_len) {
  qv::compiler::classify_source(qv::exports::host_text(text, text_len),
                                qv::exports::host_buffer(classes, classes_len));
  *status = 0;
}
QV_FORTRAN_ALIAS(qvxlex);
