/* A C host of the store routines, linked against libqv.so alone: opens a
   store file, attaches it new, detaches it keeping the file, and finds the
   header on disk and through a second attach. Exits 0 when all is well. */
#define _POSIX_C_SOURCE 200809L

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "qv.h"
#include "support/scratch_folder.h"

/* The names a Fortran host calls. */
void qvbkis_(const qv_int *unit, const qv_int *mode, qv_int *status);
void qvbkss_(const qv_int *unit, const qv_int *mode, qv_int *status);

static int failures = 0;

/* Counts a failed check and carries on, so one run reports each mismatch; main turns the count
   into its exit code. */
static void expect(int ok, const char *what) {
  if (!ok) {
    fprintf(stderr, "failed: %s\n", what);
    ++failures;
  }
}

/* Builds the value from four bytes, lowest first, whatever the host's byte order. The casts come
   before the shifts because a byte of 128 or more shifted by 24 would overflow a signed int. Bytes
   00 00 02 00 give 2 << 16 = 131072. */
static int32_t field(const unsigned char *bytes, int offset) {
  return (int32_t)((uint32_t)bytes[offset] | (uint32_t)bytes[offset + 1] << 8 |
                   (uint32_t)bytes[offset + 2] << 16 | (uint32_t)bytes[offset + 3] << 24);
}

static void open_store(qv_int unit, const char *path, qv_int opt1) {
  char name[300];
  qv_int opt2 = 0, status = -1;
  /* The name goes over as a Fortran character argument: blank-padded, without a terminating zero,
     its full length of 300 passed last. The path must therefore fit in 300 bytes; main's buffer
     keeps it below 256. */
  memset(name, ' ', sizeof name);
  memcpy(name, path, strlen(path));
  qvbkos(&unit, name, &opt1, &opt2, &status, sizeof name);
  expect(status == 0, "qvbkos opens the store file");
}

int main(void) {
  char dir[200];
  char path[256];
  unsigned char header[32];
  const qv_int unit = 21, other = 22, none = 0;
  const qv_int attach_new = 1, attach_existing = 2, keep = 1, discard = 2;
  qv_int status = -1;
  FILE *f;

  /* Exit code 2 means that no check ran, as against 1 for failed checks. */
  if (qv_scratch_folder(dir, sizeof dir, "qv-store-c") == NULL) return 2;
  snprintf(path, sizeof path, "%s/store", dir);

  open_store(unit, path, 3);
  qvbkis(&unit, &attach_new, &status);
  expect(status == 0, "qvbkis mode 1");
  qvbkis(&unit, &attach_new, &status);
  expect(status == 79, "a second qvbkis of the unit gives 79");
  /* Succeeds because the refused second attach left the first one in place. */
  qvbkss(&unit, &keep, &status);
  expect(status == 0, "qvbkss mode 1");

  f = fopen(path, "rb");
  expect(f != NULL && fread(header, 1, sizeof header, f) == sizeof header, "the header is on disk");
  if (f != NULL) fclose(f);
  expect(field(header, 0) == 0, "block level 0");
  expect(field(header, 4) == 131072, "block base 131072");
  expect(field(header, 8) == 1, "global free slot 1");
  expect(field(header, 12) == 131072, "block free slot 131072");
  expect(field(header, 16) == 0 && field(header, 20) == 0, "no last entries");
  expect(field(header, 24) == 1, "highest record 1");
  /* Seven 4-byte fields fill bytes 0 to 27, so these blanks complete the 32 bytes read. */
  expect(memcmp(header + 28, "    ", 4) == 0, "four blanks");

  open_store(unit, path, 1);
  qvbkis_(&unit, &attach_existing, &status);
  expect(status == 0, "qvbkis_ mode 2 finds the header");
  qvbkss_(&unit, &discard, &status);
  expect(status == 0, "qvbkss_ mode 2");
  expect(access(path, F_OK) != 0, "mode 2 deleted the file");

  /* Unit 0 is accepted though nothing was opened on it, unlike unit 22 below. */
  qvbkss(&none, &keep, &status);
  expect(status == 0, "qvbkss of unit 0");
  qvbkss(&other, &keep, &status);
  expect(status == 81, "qvbkss of a unit without a file gives 81");

  qv_remove_scratch_folder(dir);
  return failures == 0 ? 0 : 1;
}
