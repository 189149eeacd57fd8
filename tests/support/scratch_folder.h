/* A scratch folder for the C test programs, on every system: a new folder
 * of a unique name in the temporary folder (TMPDIR or /tmp on POSIX
 * systems, TEMP on Windows). */
#ifndef QV_TESTS_SUPPORT_SCRATCH_FOLDER_H
#define QV_TESTS_SUPPORT_SCRATCH_FOLDER_H

#include <stdio.h>
#include <stdlib.h>

#ifdef _WIN32
#include <direct.h>
#include <errno.h>
#include <process.h>
#else
#include <unistd.h>
#endif

/* Makes the folder, named for prefix, into path[size]; returns path, or
 * NULL when none could be made. */
static char *qv_scratch_folder(char *path, size_t size, const char *prefix) {
#ifdef _WIN32
  const char *temp = getenv("TEMP");
  static unsigned counter;
  for (int attempt = 0; attempt < 100; ++attempt) {
    snprintf(path, size, "%s\\%s-%d-%u", temp != NULL ? temp : ".", prefix, _getpid(), counter++);
    if (_mkdir(path) == 0) return path;
    if (errno != EEXIST) return NULL;
  }
  return NULL;
#else
  const char *temp = getenv("TMPDIR");
  snprintf(path, size, "%s/%s-XXXXXX", temp != NULL && temp[0] != '\0' ? temp : "/tmp", prefix);
  return mkdtemp(path);
#endif
}

/* Removes the (empty) folder at path. */
static void qv_remove_scratch_folder(const char *path) {
#ifdef _WIN32
  _rmdir(path);
#else
  rmdir(path);
#endif
}

#endif
