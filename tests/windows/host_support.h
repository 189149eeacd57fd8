/* What the host test programs share: blank-padded argument buffers, checks
 * that report and count failures, and a scratch folder for their files. */
#ifndef QV_TESTS_WINDOWS_HOST_SUPPORT_H
#define QV_TESTS_WINDOWS_HOST_SUPPORT_H

#include <stddef.h>

#include "qv.h"

/* Room for a file name argument: folder and file name. */
#define HOST_PATH_SIZE 512

/* Fills buffer[0, size) with text, blank-padded (cut when longer). */
void host_fixed(char *buffer, size_t size, const char *text);

/* The length of a blank-padded text without its trailing blanks. */
int host_trimmed(const char *text, int length);

/* Records a failure when actual differs from expected; returns whether
 * they agree. what names the check in the report. */
int host_check_int(int line, const char *what, long actual, long expected);
/* Records a failure when the size bytes at actual differ from expected. */
int host_check_bytes(int line, const char *what, const void *actual, const void *expected, size_t size);
#define CHECK_INT(what, actual, expected) host_check_int(__LINE__, (what), (long)(actual), (long)(expected))
#define CHECK_BYTES(what, actual, expected, size) host_check_bytes(__LINE__, (what), (actual), (expected), (size))

/* The exit code of the program: 0 when no check failed. */
int host_result(void);

/* Creates the folder (its parent must exist); an existing one is kept. */
int host_make_folder(const char *folder);
/* folder "/" name into path[HOST_PATH_SIZE]. */
void host_path(char *path, const char *folder, const char *name);
/* Writes text to the file at path, replacing it; returns 0 on success. */
int host_write_file(const char *path, const char *text);
/* Whether a file is at path, a name in UTF-8 (read as such on Windows
 * too, whatever the ANSI code page). */
int host_utf8_file_exists(const char *path);
/* The size of the file at path in bytes, -1 when it cannot be opened. */
long host_file_size(const char *path);
/* Compares the files at a and b byte for byte, reporting the first
 * difference as a failure; returns whether they are equal. */
int host_same_file(const char *a, const char *b);

#endif
