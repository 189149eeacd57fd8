/* A whole host session through the C interface, loading the library by
 * name: compile a program, run it with its commands, read and set
 * variables between commands, detach the store, attach it again and run the
 * program once more on it, in slices of a few records a call. It writes, in
 * FOLDER:
 *   program.src   the source program
 *   program.qvi   the intermediate file
 *   program.qvs   the store file after the last detach
 *   transcript    what the host saw: commands, record counters, statuses
 *                 and values (reals as their bit patterns)
 * With a second folder holding the files of a run on another system, the
 * intermediate file, the store file and the transcript must be the same
 * byte for byte.
 *
 * Usage: qv_windows_end_to_end FOLDER [REFERENCE_FOLDER] */
#include <stdio.h>
#include <string.h>

#include "host_support.h"
#include "qv_library.h"

static struct qv_library qv;
static FILE *transcript;

enum { kStoreUnit = 21, kProgramUnit = 22, kSourceUnit = 23 };
enum { kReplace = 3, kMustExist = 1, kReadWrite = 0 };

/* qva2pk's status when a call has executed its limit of records. */
enum { kSliceDone = 151 };
/* More calls of qva2pk than one run of the program can need, even in
 * slices: the host gives up instead of looping for ever. */
enum { kMostCalls = 100 };

/* The command buffer's length, the longest command text. */
enum { kCommandLength = 128 };

/* The program: scalars made by assignment (":=" works at level 0: it makes
 * and reads global scalars, which outlive the blocks), arrays declared by
 * the host and one by the program inside its block, a loop, a condition,
 * commands, every numeric type and a continued line. */
static const char kProgram[] =
    "* end-to-end program: run on a new store, then again on the same store\n"
    "* after it was detached and attached again\n"
    "BEGIN\n"
    "  RUN 'start'\n"
    "  DIMI4 STEPS(3)\n"
    "  I := 0\n"
    "  TOTAL := 0\n"
    "  WHILE (I < LIMIT) DO\n"
    "    I := I + 1\n"
    "    TOTAL := TOTAL + I * 2\n"
    "  ENDDO\n"
    "  STEPS(1) = I\n"
    "  IF (TOTAL > 10) THEN\n"
    "    COUNTS(1) = TOTAL\n"
    "    LABELS(1) = 'big total'\n"
    "  ENDIF\n"
    "  run report total\n"
    "  SCALED := TOTAL * FACTOR\n"
    "  WIDE(2) = 1.5D0 * SCALED - 1.0D-3\n"
    "  WAVE(1) = (1.5,-2.0E1)\n"
    "  RATIO := 7.25 / 2 + 1.0E-2\n"
    "  NOTE := 'done'\n"
    "  BEGIN\n"
    "    INNER = 3\n"
    "    COUNTS(2) = INNER + PASSES * &\n"
    "                100\n"
    "  END\n"
    "  PASSES := PASSES + 1\n"
    "  RUN 'finish'\n"
    "END\n";

static char folder_path[HOST_PATH_SIZE];

/* Opens the folder's file name on unit with an open routine; returns the
 * status. */
static qv_int open_with(void (*open)(const qv_int *, const char *, const qv_int *, const qv_int *,
                                     qv_int *, qv_len),
                        qv_int unit, const char *name, qv_int opt1) {
  char path[HOST_PATH_SIZE];
  char argument[HOST_PATH_SIZE];
  host_path(path, folder_path, name);
  host_fixed(argument, sizeof argument, path);
  qv_int opt2 = kReadWrite, status = -1;
  open(&unit, argument, &opt1, &opt2, &status, sizeof argument);
  return status;
}

/* Reads the integer variable name and writes it to the transcript. */
static void log_integer(qv_int unit, const char *name) {
  char argument[16];
  qv_int value = 0, type = 0, status = -1;
  host_fixed(argument, sizeof argument, name);
  qv.qvbkli(&unit, argument, &value, &type, &status, sizeof argument);
  fprintf(transcript, "  %s: status %d type %d integer %d\n", name, (int)status, (int)type, (int)value);
}

/* Reads name as a real and writes its bit pattern to the transcript. */
static void log_real(qv_int unit, const char *name) {
  char argument[16];
  qv_real value = 0;
  qv_int type = 0, status = -1;
  unsigned char bytes[sizeof value];
  host_fixed(argument, sizeof argument, name);
  qv.qvbklr(&unit, argument, &value, &type, &status, sizeof argument);
  memcpy(bytes, &value, sizeof value);
  fprintf(transcript, "  %s: status %d type %d real bytes %02x%02x%02x%02x\n", name, (int)status,
          (int)type, bytes[0], bytes[1], bytes[2], bytes[3]);
}

/* Reads name as characters and writes them to the transcript. */
static void log_text(qv_int unit, const char *name) {
  char argument[16];
  char value[24];
  qv_int type = 0, status = -1;
  host_fixed(argument, sizeof argument, name);
  qv.qvbklc(&unit, argument, value, &type, &status, sizeof argument, sizeof value);
  fprintf(transcript, "  %s: status %d type %d text [%.*s]\n", name, (int)status, (int)type,
          (int)sizeof value, value);
}

/* Sets the integer variable name. */
static void set_integer(qv_int unit, const char *name, qv_int value) {
  char argument[16];
  qv_int status = -1;
  host_fixed(argument, sizeof argument, name);
  qv.qvbksi(&unit, argument, &value, &status, sizeof argument);
  fprintf(transcript, "  set %s = %d: status %d\n", name, (int)value, (int)status);
  CHECK_INT(name, status, 0);
}

/* Sets the real variable name. */
static void set_real(qv_int unit, const char *name, qv_real value) {
  char argument[16];
  qv_int status = -1;
  host_fixed(argument, sizeof argument, name);
  qv.qvbksr(&unit, argument, &value, &status, sizeof argument);
  fprintf(transcript, "  set %s (real): status %d\n", name, (int)status);
  CHECK_INT(name, status, 0);
}

/* Runs the program from its first record to its end, carrying out each
 * command: "'start'" sets LIMIT to limit, "REPORTTOTAL" reads what the
 * loop made and sets FACTOR. Returns the number of commands seen. */
static int run_program(qv_int limit) {
  qv_int program = kProgramUnit, store = kStoreUnit, counter = 0, status = 0;
  char command[kCommandLength];
  int commands = 0;
  for (int calls = 1;; ++calls) {
    if (calls > kMostCalls) {
      CHECK_INT("calls of qva2pk for one run", calls, kMostCalls);
      break;
    }
    memset(command, '#', sizeof command);
    qv.qva2pk(&program, &store, command, &counter, &status, sizeof command);
    int length = host_trimmed(command, kCommandLength);
    fprintf(transcript, "record %d: status %d command [%.*s]\n", (int)counter, (int)status, length,
            command);
    if (status == kSliceDone) continue; /* the record limit: go on where it stopped */
    if (!CHECK_INT("run status", status, 0) || length == 0) break;
    ++commands;
    if (length == 7 && memcmp(command, "'start'", 7) == 0) {
      set_integer(store, "LIMIT", limit);
    } else if (length == 11 && memcmp(command, "REPORTTOTAL", 11) == 0) {
      log_integer(store, "TOTAL");
      log_integer(store, "STEPS(1)");
      log_text(store, "LABELS(1)");
      set_real(store, "FACTOR", 0.5f);
    }
  }
  return commands;
}

/* Everything the host can read after a run. */
static void log_variables(qv_int unit) {
  log_integer(unit, "TOTAL");
  log_integer(unit, "PASSES");
  log_integer(unit, "COUNTS(1)");
  log_integer(unit, "COUNTS(2)");
  log_real(unit, "SCALED");
  log_real(unit, "RATIO");
  log_real(unit, "WIDE(2)");
  log_real(unit, "WAVE(1)");
  log_text(unit, "LABELS(1)");
  log_text(unit, "NOTE");
  log_integer(unit, "I");
  log_integer(unit, "STEPS(1)"); /* gone with its block: status 1 */
  log_integer(unit, "LIMIT");    /* made by the host inside the block: likewise */
}

/* Declares the array text of the given type. */
static void declare(qv_int unit, const char *text, qv_int type) {
  char argument[16];
  qv_int status = -1;
  host_fixed(argument, sizeof argument, text);
  qv.qvbkdm(&unit, argument, &type, &status, sizeof argument);
  fprintf(transcript, "declare %s type %d: status %d\n", text, (int)type, (int)status);
  CHECK_INT(text, status, 0);
}

static void session(void) {
  char path[HOST_PATH_SIZE];
  host_path(path, folder_path, "program.src");
  CHECK_INT("write the source", host_write_file(path, kProgram), 0);

  CHECK_INT("open the source", open_with(qv.qvboqu, kSourceUnit, "program.src", kMustExist), 0);
  CHECK_INT("open the program", open_with(qv.qvboex, kProgramUnit, "program.qvi", kReplace), 0);
  CHECK_INT("open the store", open_with(qv.qvbkos, kStoreUnit, "program.qvs", kReplace), 0);

  qv_int source = kSourceUnit, program = kProgramUnit, store = kStoreUnit;
  qv_int lines = 0, status = -1, mode = 1;
  qv.qvs1p1(&source, &program, &lines, &status);
  fprintf(transcript, "compile: status %d, %d lines\n", (int)status, (int)lines);
  CHECK_INT("compile", status, 0);
  /* The line table of the compilation, kept while the program stays open. */
  for (qv_int record = 1; record <= 3; ++record) {
    qv_int line = -1;
    qv.qvxlin(&program, &record, &line, &status);
    fprintf(transcript, "record %d: line %d, status %d\n", (int)record, (int)line, (int)status);
    CHECK_INT("line of a record", status, 0);
  }
  mode = 1;
  qv.qvbsqu(&source, &mode, &status);
  CHECK_INT("close the source", status, 0);

  mode = 1;
  qv.qvbkis(&store, &mode, &status);
  CHECK_INT("attach a new store", status, 0);
  declare(store, "COUNTS(3)", 3);
  declare(store, "WIDE(2)", 6);
  declare(store, "WAVE(2)", 7);
  declare(store, "LABELS(2)", 8);
  set_integer(store, "PASSES", 0);
  set_real(store, "FACTOR", 1.0f); /* global; the program's command sets it */

  fprintf(transcript, "first run\n");
  CHECK_INT("commands of the first run", run_program(4), 3);
  log_variables(store);

  mode = 1;
  qv.qvbkss(&store, &mode, &status);
  fprintf(transcript, "detach: status %d\n", (int)status);
  CHECK_INT("detach", status, 0);

  CHECK_INT("open the store again", open_with(qv.qvbkos, kStoreUnit, "program.qvs", kMustExist), 0);
  mode = 2;
  qv.qvbkis(&store, &mode, &status);
  fprintf(transcript, "attach again: status %d\n", (int)status);
  CHECK_INT("attach again", status, 0);
  log_variables(store);

  /* The second run goes in slices of at most 4 records a call. */
  qv_int limit = 4;
  qv.qvxstp(&limit, &status);
  CHECK_INT("set a record limit", status, 0);
  fprintf(transcript, "second run, 4 records a call\n");
  CHECK_INT("commands of the second run", run_program(6), 3);
  limit = 0;
  qv.qvxstp(&limit, &status);
  CHECK_INT("no record limit", status, 0);
  log_variables(store);

  mode = 1;
  qv.qvbkss(&store, &mode, &status);
  CHECK_INT("detach at the end", status, 0);
  mode = 1;
  qv.qvbsex(&program, &mode, &status);
  CHECK_INT("close the program", status, 0);
}

/* The files that must be the same on every system. */
static const char *const kComparedFiles[] = {"program.qvi", "program.qvs", "transcript"};

int main(int argc, char **argv) {
  if (argc != 2 && argc != 3) {
    fprintf(stderr, "usage: %s FOLDER [REFERENCE_FOLDER]\n", argv[0]);
    return 2;
  }
  snprintf(folder_path, sizeof folder_path, "%s", argv[1]);
  if (host_make_folder(folder_path) != 0) {
    fprintf(stderr, "cannot create %s\n", folder_path);
    return 2;
  }
  if (qv_library_load(&qv) != 0) return 1;

  char path[HOST_PATH_SIZE];
  host_path(path, folder_path, "transcript");
  transcript = fopen(path, "wb");
  if (transcript == NULL) {
    fprintf(stderr, "cannot write %s\n", path);
    return 2;
  }
  session();
  fclose(transcript);

  if (argc == 3) {
    for (size_t i = 0; i < sizeof kComparedFiles / sizeof kComparedFiles[0]; ++i) {
      char reference[HOST_PATH_SIZE];
      host_path(path, folder_path, kComparedFiles[i]);
      host_path(reference, argv[2], kComparedFiles[i]);
      host_same_file(path, reference);
    }
  }
  return host_result();
}
