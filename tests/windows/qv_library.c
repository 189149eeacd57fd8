/* Loading the qv library by name, as a host of the DLL does. */
#include "qv_library.h"

#include <stdio.h>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

/* The DLL's file name, found by the system's search order (the program's
 * own folder first). */
static const char kLibraryName[] = "qv.dll";

static HMODULE library;

/* The address of an exported name, NULL when the DLL has none. Casting
 * through void (*)(void) is the sanctioned way between function types. */
static void (*find_routine(const char *name))(void) {
  return (void (*)(void))GetProcAddress(library, name);
}

int qv_library_load(struct qv_library *lib) {
  int missing = 0;
  library = LoadLibraryA(kLibraryName);
  if (library == NULL) {
    fprintf(stderr, "LoadLibrary(%s) failed: error %lu\n", kLibraryName, (unsigned long)GetLastError());
    return 1;
  }
#define QV_FIND(name)                                              \
  lib->name = (__typeof__(&name))find_routine(#name);              \
  if (lib->name == NULL) {                                         \
    fprintf(stderr, "%s exports no routine %s\n", kLibraryName, #name); \
    missing = 1;                                                   \
  }
  QV_ROUTINES(QV_FIND)
#undef QV_FIND
  return missing;
}

int qv_library_exports(const char *name) { return find_routine(name) != NULL; }

int qv_library_same(const char *name, const char *other) {
  return find_routine(name) != NULL && find_routine(name) == find_routine(other);
}

#else

int qv_library_load(struct qv_library *lib) {
#define QV_TAKE(name) lib->name = name;
  QV_ROUTINES(QV_TAKE)
#undef QV_TAKE
  return 0;
}

#endif
