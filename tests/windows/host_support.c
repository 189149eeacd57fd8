/* Shared helpers of the host test programs. */
#include "host_support.h"

#include <stdio.h>
#include <string.h>

#include <sys/stat.h>
#ifdef _WIN32
#include <direct.h>
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

/* Checks print each mismatch to stderr and add to this one count, which host_result turns into
   exit code 0 or 1, so it belongs after the last check. The other file helpers only return what
   they found, but host_same_file counts its own failure. The text helpers work on blank-padded
   buffers that carry no terminator. */
static int failures;

void host_fixed(char *buffer, size_t size, const char *text) {
  size_t n = strlen(text);
  /* Clamping first keeps size - n below from wrapping around. "RATIO" into 16 bytes gives 5
     letters and 11 blanks. */
  if (n > size) n = size;
  memcpy(buffer, text, n);
  memset(buffer + n, ' ', size - n);
}

int host_trimmed(const char *text, int length) {
  while (length > 0 && text[length - 1] == ' ') --length;
  return length;
}

int host_check_int(int line, const char *what, long actual, long expected) {
  if (actual == expected) return 1;
  fprintf(stderr, "line %d: %s: got %ld, expected %ld\n", line, what, actual, expected);
  ++failures;
  return 0;
}

int host_check_bytes(int line, const char *what, const void *actual, const void *expected, size_t size) {
  const unsigned char *a = actual;
  const unsigned char *e = expected;
  for (size_t i = 0; i < size; ++i) {
    if (a[i] != e[i]) {
      fprintf(stderr, "line %d: %s: byte %u is 0x%02x, expected 0x%02x\n", line, what, (unsigned)i,
              a[i], e[i]);
      ++failures;
      return 0;
    }
  }
  return 1;
}

int host_result(void) {
  if (failures != 0) fprintf(stderr, "%d check(s) failed\n", failures);
  return failures == 0 ? 0 : 1;
}

int host_make_folder(const char *folder) {
#ifdef _WIN32
  if (_mkdir(folder) == 0) return 0;
#else
  if (mkdir(folder, 0777) == 0) return 0;
#endif
  struct stat st;
  /* mkdir also fails when the folder already exists, so stat decides. */
  return stat(folder, &st) == 0 && (st.st_mode & S_IFDIR) ? 0 : -1;
}

int host_utf8_file_exists(const char *path) {
#ifdef _WIN32
  wchar_t wide[HOST_PATH_SIZE];
  /* The length -1 converts the terminator too; invalid UTF-8 or a name too long for wide counts as
     absent. */
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, wide, HOST_PATH_SIZE) == 0) return 0;
  return GetFileAttributesW(wide) != INVALID_FILE_ATTRIBUTES;
#else
  struct stat st;
  return stat(path, &st) == 0;
#endif
}

void host_path(char *path, const char *folder, const char *name) {
  snprintf(path, HOST_PATH_SIZE, "%s/%s", folder, name);
}

int host_write_file(const char *path, const char *text) {
  /* Binary mode keeps CR LF and LF exactly as given on Windows. */
  FILE *f = fopen(path, "wb");
  if (f == NULL) return -1;
  size_t n = strlen(text);
  int ok = fwrite(text, 1, n, f) == n;
  /* fclose comes first so the file is closed even after a short write; it can also report a failed
     flush. */
  return fclose(f) == 0 && ok ? 0 : -1;
}

long host_file_size(const char *path) {
  FILE *f = fopen(path, "rb");
  if (f == NULL) return -1;
  long n = 0;
  while (fgetc(f) != EOF) ++n;
  fclose(f);
  return n;
}

int host_same_file(const char *a, const char *b) {
  FILE *fa = fopen(a, "rb");
  FILE *fb = fopen(b, "rb");
  int same = fa != NULL && fb != NULL;
  if (!same) {
    fprintf(stderr, "cannot open %s\n", fa == NULL ? a : b);
  }
  for (long offset = 0; same; ++offset) {
    int ca = fgetc(fa);
    int cb = fgetc(fb);
    /* EOF differs from every byte value, so a shorter file mismatches at its end. */
    if (ca != cb) {
      fprintf(stderr, "%s and %s differ at byte %ld (%d against %d)\n", a, b, offset, ca, cb);
      same = 0;
    } else if (ca == EOF) {
      break;
    }
  }
  if (fa != NULL) fclose(fa);
  if (fb != NULL) fclose(fb);
  if (!same) ++failures;
  return same;
}
