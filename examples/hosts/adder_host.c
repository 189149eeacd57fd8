/* A C host of qv: compiles adder.qv, runs it, answers each NEXT command by
 * setting X and MORE, and reads TOTAL at REPORT.
 *   adder_host PROGRAM WORKDIR
 * Exits with 0 when the program added 10 + 20 + 30 to 60. */
#include <stdio.h>
#include <string.h>

#include "qv.h"

enum { SOURCE_UNIT = 1, PROGRAM_UNIT = 2, STORE_UNIT = 3 };

/* Reports a failing routine and gives 1. */
static int failed(const char *routine, qv_int status) {
  fprintf(stderr, "adder_host: %s gave status %d\n", routine, (int)status);
  return 1;
}

/* Whether the blank-padded command equals word. */
static int is_command(const char *command, size_t width, const char *word) {
  size_t n = strlen(word), i;
  if (n > width || memcmp(command, word, n) != 0) return 0;
  for (i = n; i < width; ++i)
    if (command[i] != ' ') return 0;
  return 1;
}

int main(int argc, char **argv) {
  const qv_int source_unit = SOURCE_UNIT, program_unit = PROGRAM_UNIT, store_unit = STORE_UNIT;
  const qv_int must_exist = 1, replace = 3, read_write = 0, read_only = 1;
  const qv_int new_store = 1, remove_file = 2;
  char program_path[4096], store_path[4096], command[128];
  qv_int status = 0, lines = 0, counter = 0, next_x = 10, total = 0, type = 0;

  if (argc != 3) {
    fprintf(stderr, "usage: adder_host PROGRAM WORKDIR\n");
    return 2;
  }
  snprintf(program_path, sizeof program_path, "%s/adder_c.qvi", argv[2]);
  snprintf(store_path, sizeof store_path, "%s/adder_c.qvs", argv[2]);

  /* Preparation and compilation. */
  qvboqu(&source_unit, argv[1], &must_exist, &read_only, &status, strlen(argv[1]));
  if (status != 0) return failed("qvboqu", status);
  qvboex(&program_unit, program_path, &replace, &read_write, &status, strlen(program_path));
  if (status != 0) return failed("qvboex", status);
  qvs1p1(&source_unit, &program_unit, &lines, &status);
  if (status != 0) return failed("qvs1p1", status);
  {
    const qv_int keep = 1;
    qvbsqu(&source_unit, &keep, &status);
  }
  qvbkos(&store_unit, store_path, &replace, &read_write, &status, strlen(store_path));
  if (status != 0) return failed("qvbkos", status);
  qvbkis(&store_unit, &new_store, &status);
  if (status != 0) return failed("qvbkis", status);

  /* Execution: one call per command, the host's work in between. */
  for (;;) {
    qva2pk(&program_unit, &store_unit, command, &counter, &status, sizeof command);
    if (status != 0) return failed("qva2pk", status);
    if (is_command(command, sizeof command, "NEXT")) {
      const qv_int more = next_x < 30 ? 1 : 0;
      qvbksi(&store_unit, "X", &next_x, &status, 1);
      if (status != 0) return failed("qvbksi", status);
      qvbksi(&store_unit, "MORE", &more, &status, 4);
      if (status != 0) return failed("qvbksi", status);
      next_x += 10;
    } else if (is_command(command, sizeof command, "REPORT")) {
      qvbkli(&store_unit, "TOTAL", &total, &type, &status, 5);
      if (status != 0) return failed("qvbkli", status);
      printf("TOTAL = %d\n", (int)total);
    } else {
      break; /* the end record: an all-blank buffer */
    }
  }

  /* Ending: discard the store and the intermediate file. */
  qvbkss(&store_unit, &remove_file, &status);
  if (status != 0) return failed("qvbkss", status);
  qvbsex(&program_unit, &remove_file, &status);
  if (status != 0) return failed("qvbsex", status);
  return total == 60 ? 0 : 1;
}
