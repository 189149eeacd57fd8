/* A host of qv.dll that declares the routines itself as stdcall (the callee
 * removes the arguments), as 32-bit Windows compilers whose default is
 * stdcall declare them: it links the decorated names of libqv.dll.a
 * (_qvbksi@20, and _QVBKSI@20 for a compiler that upper-cases), binds one
 * routine by its decorated name at run time (GetProcAddress), and runs the
 * adder program. Built at -O2 -fomit-frame-pointer, where a routine that
 * left its arguments on the stack would corrupt the host at once.
 *   stdcall_host PROGRAM WORKDIR
 * Prints "TOTAL = 60" and exits with 0 when every call went right. */
#include <stdio.h>
#include <string.h>
#include <windows.h>

typedef int qv_int;
typedef size_t qv_len;

void __stdcall qvboqu(const qv_int *unit, const char *file, const qv_int *opt1, const qv_int *opt2, qv_int *status,
                      qv_len file_len);
void __stdcall qvboex(const qv_int *unit, const char *file, const qv_int *opt1, const qv_int *opt2, qv_int *status,
                      qv_len file_len);
void __stdcall qvbkos(const qv_int *unit, const char *file, const qv_int *opt1, const qv_int *opt2, qv_int *status,
                      qv_len file_len);
void __stdcall qvbsqu(const qv_int *unit, const qv_int *mode, qv_int *status);
void __stdcall qvbsex(const qv_int *unit, const qv_int *mode, qv_int *status);
void __stdcall qvbkis(const qv_int *unit, const qv_int *mode, qv_int *status);
void __stdcall qvbkss(const qv_int *unit, const qv_int *mode, qv_int *status);
void __stdcall qvs1p1(const qv_int *source_unit, const qv_int *program_unit, qv_int *line_count, qv_int *status);
void __stdcall qva2pk(const qv_int *program_unit, const qv_int *store_unit, char *command, qv_int *record_counter,
                      qv_int *status, qv_len command_len);
void __stdcall QVBKSI(const qv_int *unit, const char *name, const qv_int *value, qv_int *status, qv_len name_len);
void __stdcall QVBKLI(const qv_int *unit, const char *name, qv_int *value, qv_int *type, qv_int *status,
                      qv_len name_len);
void __stdcall qvxmsg(const char *routine, const qv_int *of_status, char *message, qv_int *status,
                      qv_len routine_len, qv_len message_len);

typedef void(__stdcall *SetInteger)(const qv_int *, const char *, const qv_int *, qv_int *, qv_len);

static int failures = 0;

static void check(int ok, const char *what) {
  if (!ok) {
    fprintf(stderr, "stdcall_host: %s\n", what);
    ++failures;
  }
}

static int is_command(const char *command, size_t width, const char *word) {
  size_t n = strlen(word), i;
  if (n > width || memcmp(command, word, n) != 0) return 0;
  for (i = n; i < width; ++i)
    if (command[i] != ' ') return 0;
  return 1;
}

int main(int argc, char **argv) {
  const qv_int source_unit = 1, program_unit = 2, store_unit = 3;
  const qv_int must_exist = 1, replace = 3, read_write = 0, read_only = 1, new_store = 1, remove_file = 2;
  char program_path[4096], store_path[4096], command[128], message[128];
  qv_int status = -1, lines = 0, counter = 0, next_x = 10, total = 0, type = 0, i;
  SetInteger bound;

  if (argc != 3) {
    fprintf(stderr, "usage: stdcall_host PROGRAM WORKDIR\n");
    return 2;
  }
  snprintf(program_path, sizeof program_path, "%s/stdcall.qvi", argv[2]);
  snprintf(store_path, sizeof store_path, "%s/stdcall.qvs", argv[2]);

  /* Many calls in a row: each one must leave the stack as it found it. */
  for (i = 0; i < 1000; ++i) {
    const qv_int of_status = 79;
    qvxmsg("qvbkis", &of_status, message, &status, 6, sizeof message);
    if (status != 0 || memcmp(message, "the unit is already attached", 28) != 0) break;
  }
  check(i == 1000, "qvxmsg through _qvxmsg@24");

  qvboqu(&source_unit, argv[1], &must_exist, &read_only, &status, strlen(argv[1]));
  check(status == 0, "qvboqu");
  qvboex(&program_unit, program_path, &replace, &read_write, &status, strlen(program_path));
  check(status == 0, "qvboex");
  qvs1p1(&source_unit, &program_unit, &lines, &status);
  check(status == 0 && lines > 0, "qvs1p1");
  {
    const qv_int keep = 1;
    qvbsqu(&source_unit, &keep, &status);
  }
  qvbkos(&store_unit, store_path, &replace, &read_write, &status, strlen(store_path));
  check(status == 0, "qvbkos");
  qvbkis(&store_unit, &new_store, &status);
  check(status == 0, "qvbkis");

  /* The decorated name bound at run time, as a host without the import
   * library binds it. */
  bound = (SetInteger)(void (*)(void))GetProcAddress(GetModuleHandleA("qv.dll"), "qvbksi@20");
  check(bound != NULL, "GetProcAddress of qvbksi@20");
  for (i = 0; bound != NULL && i < 1000; ++i) {
    bound(&store_unit, "N", &i, &status, 1);
    if (status != 0) break;
  }
  check(i == 1000, "qvbksi@20 bound by name");

  for (;;) {
    qva2pk(&program_unit, &store_unit, command, &counter, &status, sizeof command);
    if (status != 0) {
      check(0, "qva2pk");
      break;
    }
    if (is_command(command, sizeof command, "NEXT")) {
      const qv_int more = next_x < 30 ? 1 : 0;
      QVBKSI(&store_unit, "X", &next_x, &status, 1);
      check(status == 0, "QVBKSI X");
      QVBKSI(&store_unit, "MORE", &more, &status, 4);
      check(status == 0, "QVBKSI MORE");
      next_x += 10;
    } else if (is_command(command, sizeof command, "REPORT")) {
      QVBKLI(&store_unit, "TOTAL", &total, &type, &status, 5);
      check(status == 0 && type == 3, "QVBKLI");
      printf("TOTAL = %d\n", (int)total);
    } else {
      break;
    }
  }
  qvbkss(&store_unit, &remove_file, &status);
  check(status == 0, "qvbkss");
  qvbsex(&program_unit, &remove_file, &status);
  check(status == 0, "qvbsex");
  return failures == 0 && total == 60 ? 0 : 1;
}
