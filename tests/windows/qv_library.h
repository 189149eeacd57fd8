/* The routines of the qv library as a host of the DLL reaches them: loaded
 * at run time by name. On Windows qv.dll is loaded with LoadLibrary and each
 * routine found with GetProcAddress; elsewhere the program is linked to the
 * shared library and the table holds the linked routines, so one host
 * program runs on both systems. */
#ifndef QV_TESTS_WINDOWS_QV_LIBRARY_H
#define QV_TESTS_WINDOWS_QV_LIBRARY_H

#include "qv.h"

/* Every routine of qv.h, in header order. */
#define QV_ROUTINES(X)                                                                     \
  X(qvbkos) X(qvboex) X(qvboqu) X(qvbsex) X(qvbsqu) X(qvbkis) X(qvbkss) X(qvbkdh) X(qvbkdm) \
  X(qvbklc) X(qvbkli) X(qvbklr) X(qvbksc) X(qvbksi) X(qvbksr) X(qvs1p1) X(qva2pk) \
  X(qvxstp) \
  X(qvxldb) X(qvxsdb) X(qvxlcx) X(qvxscx) X(qvxvar) X(qvxmsg) \
  X(qvxrtn) X(qvxrtu) X(qvxrtd) \
  X(qvxlin) X(qvxrfp) X(qvxrec) X(qvxrfr) X(qvxdgn) X(qvxdgi) X(qvxlex)

#define QV_ROUTINE_POINTER(name) __typeof__(&name) name;
struct qv_library {
  QV_ROUTINES(QV_ROUTINE_POINTER)
};
#undef QV_ROUTINE_POINTER

/* Fills lib with every routine. Returns 0, or 1 with a message written to
 * stderr naming what could not be loaded. */
int qv_library_load(struct qv_library *lib);

#ifdef _WIN32
/* Whether the loaded DLL exports a routine of this name. */
int qv_library_exports(const char *name);
/* Whether both names are exported and lead to the same routine. */
int qv_library_same(const char *name, const char *other);
#endif

#endif
