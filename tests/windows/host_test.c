/* A C host of the qv library, loading it by name: the calling style (every
 * argument by address, the lengths of character arguments by value at the
 * end), the file layer's statuses on this system, variables that survive
 * a detach and a fresh attach, and runtimes that keep units apart.
 *
 * Usage: qv_windows_host_test FOLDER   (the folder is created; its files
 * are replaced) */
#include <stdio.h>
#include <string.h>

#include "host_support.h"
#include "qv_library.h"

static struct qv_library qv;
static const char *folder;

/* Units of the files this test opens. */
enum { kStoreUnit = 11, kSecondUnit = 12, kProgramUnit = 13, kSourceUnit = 14 };

/* The host's first open option. */
enum { kOpenOrCreate = 0, kMustExist = 1, kMustNotExist = 2, kReplace = 3 };
enum { kReadWrite = 0, kReadOnly = 1 };
enum { kKeep = 1, kDelete = 2 };

/* Opens name in the folder on unit with the store routine (256-byte
 * records); returns the status. */
static qv_int open_store(qv_int unit, const char *name, qv_int opt1, qv_int opt2) {
  char path[HOST_PATH_SIZE];
  char argument[HOST_PATH_SIZE];
  host_path(path, folder, name);
  host_fixed(argument, sizeof argument, path);
  qv_int status = -1;
  qv.qvbkos(&unit, argument, &opt1, &opt2, &status, sizeof argument);
  return status;
}

/* Closes unit with qvbsex; returns the status. */
static qv_int close_program(qv_int unit, qv_int mode) {
  qv_int status = -1;
  qv.qvbsex(&unit, &mode, &status);
  return status;
}

/* The file layer: dispositions, refusals and the system's error numbers,
 * which are the same on every system for these cases. */
static void test_opening_and_closing(void) {
  char path[HOST_PATH_SIZE];
  host_path(path, folder, "exists.dat");
  host_write_file(path, "x");
  host_path(path, folder, "missing.dat");
  remove(path);

  struct {
    const char *what;
    qv_int unit;
    const char *name;
    qv_int opt1, opt2;
    qv_int status;
  } cases[] = {
      {"a missing file that must exist", kStoreUnit, "missing.dat", kMustExist, kReadWrite, 2},
      {"an existing file that must not exist", kStoreUnit, "exists.dat", kMustNotExist, kReadWrite, 17},
      {"a folder", kStoreUnit, ".", kOpenOrCreate, kReadWrite, 21},
      {"unit 0", 0, "exists.dat", kOpenOrCreate, kReadWrite, 59},
      {"a negative unit", -5, "exists.dat", kOpenOrCreate, kReadWrite, 59},
      {"first option 4", kStoreUnit, "exists.dat", 4, kReadWrite, 22},
      {"second option 2", kStoreUnit, "exists.dat", kOpenOrCreate, 2, 22},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    CHECK_INT(cases[i].what, open_store(cases[i].unit, cases[i].name, cases[i].opt1, cases[i].opt2),
              cases[i].status);
  }

  /* A blank name; only the passed length is looked at. */
  {
    qv_int unit = kStoreUnit, opt1 = kOpenOrCreate, opt2 = kReadWrite, status = -1;
    char blank_then_name[8] = {' ', ' ', ' ', ' ', 'x', 'y', 'z', '\0'};
    qv.qvbkos(&unit, blank_then_name, &opt1, &opt2, &status, 4);
    CHECK_INT("an all-blank name", status, 22);
  }

  /* The same file open on two units at once, as on every system. */
  CHECK_INT("open on a first unit", open_store(kStoreUnit, "exists.dat", kMustExist, kReadWrite), 0);
  CHECK_INT("the same unit again", open_store(kStoreUnit, "exists.dat", kMustExist, kReadWrite), 59);
  CHECK_INT("the same file on a second unit", open_store(kSecondUnit, "exists.dat", kMustExist, kReadOnly), 0);
  CHECK_INT("close mode 3", close_program(kSecondUnit, 3), 77);
  CHECK_INT("close after mode 3 left it open", close_program(kSecondUnit, kKeep), 0);
  CHECK_INT("close an unopened unit", close_program(kSecondUnit, kKeep), 62);
  CHECK_INT("close and delete", close_program(kStoreUnit, kDelete), 0);
  host_path(path, folder, "exists.dat");
  CHECK_INT("the deleted file is gone", host_file_size(path), -1);

  /* Replacing empties an existing file, also for a read-only open. */
  host_write_file(path, "some bytes");
  CHECK_INT("replace read-only", open_store(kStoreUnit, "exists.dat", kReplace, kReadOnly), 0);
  CHECK_INT("close the replaced file", close_program(kStoreUnit, kKeep), 0);
  CHECK_INT("the replaced file is empty", host_file_size(path), 0);
}

/* Opens name (a path from the folder) with the store routine through an
 * argument of argument_size characters; returns the status. */
static qv_int open_long(const char *name, qv_int opt1) {
  static char path[4 * HOST_PATH_SIZE];
  static char argument[4 * HOST_PATH_SIZE];
  snprintf(path, sizeof path, "%s/%s", folder, name);
  host_fixed(argument, sizeof argument, path);
  qv_int unit = kStoreUnit, opt2 = kReadWrite, status = -1;
  qv.qvbkos(&unit, argument, &opt1, &opt2, &status, sizeof argument);
  return status;
}

/* The message of a status of qvbkos. */
static const char *open_message(qv_int of_status) {
  static char message[QV_MESSAGE_LENGTH + 1];
  qv_int status = -1;
  qv.qvxmsg("qvbkos", &of_status, message, &status, 6, QV_MESSAGE_LENGTH);
  message[host_trimmed(message, QV_MESSAGE_LENGTH)] = '\0';
  return status == 0 ? message : "";
}

/* One status for one condition on every system (the Linux errno numbers),
 * with the same words from qvxmsg; names beyond the old 259-character
 * limit of Windows and names in UTF-8. */
static void test_same_statuses_everywhere(void) {
  char path[HOST_PATH_SIZE];
  host_path(path, folder, "plain.dat");
  host_write_file(path, "x");
  char long_component[301];
  memset(long_component, 'n', 300);
  long_component[300] = '\0';
  CHECK_INT("a path through a file", open_long("plain.dat/inner.dat", kOpenOrCreate), 20);
  CHECK_INT("a missing folder", open_long("nowhere/inner.dat", kOpenOrCreate), 2);
  CHECK_INT("a component of 300 characters", open_long(long_component, kOpenOrCreate), 36);
  CHECK_INT("words for 2", strcmp(open_message(2), "no such file or directory"), 0);
  CHECK_INT("words for 20", strcmp(open_message(20), "not a directory"), 0);
  CHECK_INT("words for 36", strcmp(open_message(36), "file name too long"), 0);

  /* A name of more than 259 characters: sub/.. repeated, which only a
   * name beyond the limit reaches. */
  host_path(path, folder, "sub");
  CHECK_INT("make sub", host_make_folder(path), 0);
  char name[4 * HOST_PATH_SIZE] = "sub";
  for (int i = 0; i < 60; ++i) strcat(name, "/../sub");
  strcat(name, "/long.dat");
  CHECK_INT("the name is long", strlen(folder) + 1 + strlen(name) > 400, 1);
  CHECK_INT("open a long name", open_long(name, kReplace), 0);
  CHECK_INT("close it", close_program(kStoreUnit, kKeep), 0);
  host_path(path, folder, "sub/long.dat");
  CHECK_INT("the file of the long name", host_file_size(path), 0);
  CHECK_INT("open it again", open_long(name, kMustExist), 0);
  CHECK_INT("close and delete it", close_program(kStoreUnit, kDelete), 0);
  CHECK_INT("the long name's file is gone", host_file_size(path), -1);

  /* A name in UTF-8 is that name on disk. */
  static const char kUtf8Name[] = "caf\xc3\xa9 \xe2\x82\xac.dat";
  host_path(path, folder, kUtf8Name);
  CHECK_INT("open a UTF-8 name", open_long(kUtf8Name, kReplace), 0);
  CHECK_INT("close the UTF-8 name", close_program(kStoreUnit, kKeep), 0);
  CHECK_INT("the UTF-8 name is on disk", host_utf8_file_exists(path), 1);
  CHECK_INT("open the UTF-8 name again", open_long(kUtf8Name, kMustExist), 0);
  CHECK_INT("close and delete the UTF-8 name", close_program(kStoreUnit, kDelete), 0);
  CHECK_INT("the UTF-8 name is gone", host_utf8_file_exists(path), 0);
}

/* Sets an integer, a real, a character scalar and an array element, then
 * detaches, attaches again and reads them back. */
static void test_variables_across_attach(void) {
  char name[16];
  qv_int unit = kStoreUnit, mode, status, type;

  CHECK_INT("open the store", open_store(kStoreUnit, "host.qvs", kReplace, kReadWrite), 0);
  mode = 1;
  qv.qvbkis(&unit, &mode, &status);
  CHECK_INT("attach a new store", status, 0);

  qv_int count = 123456;
  host_fixed(name, sizeof name, "COUNT");
  qv.qvbksi(&unit, name, &count, &status, sizeof name);
  CHECK_INT("set COUNT", status, 0);

  qv_real ratio = 0.375f;
  host_fixed(name, 5, "RATIO");
  qv.qvbksr(&unit, name, &ratio, &status, 5);
  CHECK_INT("set RATIO", status, 0);

  char text[20];
  host_fixed(text, sizeof text, "Hello, world");
  host_fixed(name, 5, "LABEL");
  qv.qvbksc(&unit, name, text, &status, 5, sizeof text);
  CHECK_INT("set LABEL", status, 0);

  qv_int real_type = 4;
  host_fixed(name, sizeof name, "TABLE(4)");
  qv.qvbkdm(&unit, name, &real_type, &status, sizeof name);
  CHECK_INT("declare TABLE(4)", status, 0);
  qv_real element = -2.5f;
  host_fixed(name, 8, "TABLE(3)");
  qv.qvbksr(&unit, name, &element, &status, 8);
  CHECK_INT("set TABLE(3)", status, 0);

  mode = 1;
  qv.qvbkss(&unit, &mode, &status);
  CHECK_INT("detach and keep", status, 0);

  qv_int other = kSecondUnit;
  host_fixed(name, 5, "COUNT");
  qv.qvbkli(&other, name, &count, &type, &status, 5);
  CHECK_INT("a unit that is not attached", status, 84);

  CHECK_INT("open the store again", open_store(kStoreUnit, "host.qvs", kMustExist, kReadWrite), 0);
  mode = 2;
  qv.qvbkis(&unit, &mode, &status);
  CHECK_INT("attach the existing store", status, 0);

  count = 0;
  qv.qvbkli(&unit, name, &count, &type, &status, 5);
  CHECK_INT("read COUNT", status, 0);
  CHECK_INT("COUNT", count, 123456);
  CHECK_INT("COUNT's type", type, 3);

  ratio = 0;
  host_fixed(name, 5, "RATIO");
  qv.qvbklr(&unit, name, &ratio, &type, &status, 5);
  CHECK_INT("read RATIO", status, 0);
  CHECK_BYTES("RATIO", &ratio, &(qv_real){0.375f}, sizeof ratio);
  CHECK_INT("RATIO's type", type, 4);

  /* Exactly the passed length is written: the bytes after it stay. */
  char value[12];
  memset(value, '#', sizeof value);
  host_fixed(name, 5, "LABEL");
  qv.qvbklc(&unit, name, value, &type, &status, 5, 8);
  CHECK_INT("read LABEL", status, 0);
  CHECK_BYTES("LABEL cut to 8 characters", value, "Hello, w####", sizeof value);
  CHECK_INT("LABEL's type", type, 8);

  host_fixed(name, 8, "TABLE(3)");
  qv.qvbklr(&unit, name, &element, &type, &status, 8);
  CHECK_INT("read TABLE(3)", status, 0);
  CHECK_BYTES("TABLE(3)", &element, &(qv_real){-2.5f}, sizeof element);
  qv_int dimension = 0;
  host_fixed(name, 5, "TABLE");
  qv.qvbkdh(&unit, name, &dimension, &type, &status, 5);
  CHECK_INT("describe TABLE", status, 0);
  CHECK_INT("TABLE's dimension", dimension, 4);
  CHECK_INT("TABLE's type", type, 4);

  mode = 2;
  qv.qvbkss(&unit, &mode, &status);
  CHECK_INT("detach and delete", status, 0);
  char path[HOST_PATH_SIZE];
  host_path(path, folder, "host.qvs");
  CHECK_INT("the deleted store is gone", host_file_size(path), -1);
}

/* A store on a read-only open: a write is refused at once, and the
 * detach that would have to write a header says so instead of reporting
 * success. */
static void test_read_only_store(void) {
  qv_int unit = kStoreUnit, mode = 1, status = -1;
  char path[HOST_PATH_SIZE];
  host_path(path, folder, "readonly.qvs");
  host_write_file(path, "");
  CHECK_INT("open read-only", open_store(kStoreUnit, "readonly.qvs", kMustExist, kReadOnly), 0);
  qv.qvbkis(&unit, &mode, &status);
  CHECK_INT("attach a new store", status, 0);
  qv_int value = 7;
  char name[4];
  host_fixed(name, sizeof name, "N");
  qv.qvbksi(&unit, name, &value, &status, sizeof name);
  qv_int set_status = status;
  mode = 1;
  qv.qvbkss(&unit, &mode, &status);
  CHECK_INT("setting is refused", set_status, QV_STATUS_READ_ONLY_STORE);
  CHECK_INT("detaching reports the header it cannot write", status, QV_STATUS_READ_ONLY_STORE);
  CHECK_INT("nothing was written", host_file_size(path), 0);
}

/* One writer per store file: the file attached on one unit is refused on
 * another until the first detach lets go of its lock. */
static void test_store_attached_once(void) {
  qv_int first = kStoreUnit, second = kSecondUnit, mode = 1, status = -1;
  CHECK_INT("open a store", open_store(kStoreUnit, "once.qvs", kReplace, kReadWrite), 0);
  CHECK_INT("open it on another unit", open_store(kSecondUnit, "once.qvs", kMustExist, kReadWrite), 0);
  qv.qvbkis(&first, &mode, &status);
  CHECK_INT("attach it", status, 0);
  qv.qvbkis(&second, &mode, &status);
  CHECK_INT("attach it on the other unit", status, QV_STATUS_ATTACHED_ELSEWHERE);
  qv.qvbkss(&first, &mode, &status);
  CHECK_INT("detach it", status, 0);
  mode = 2;
  qv.qvbkis(&second, &mode, &status);
  CHECK_INT("attach it after the detach", status, 0);
  qv.qvbkss(&second, &mode, &status);
  CHECK_INT("detach and delete it", status, 0);
}

/* A source written with CR LF line ends, as editors on Windows write it,
 * compiles as the same program with LF ends does. */
static void test_source_with_crlf(void) {
  char path[HOST_PATH_SIZE];
  char argument[HOST_PATH_SIZE];
  qv_int unit, opt1, opt2 = kReadWrite, status, lines = 0;

  host_path(path, folder, "crlf.src");
  host_write_file(path, "* a comment\r\nBEGIN\r\n  X = 1\r\n  RUN 'go'\r\nEND\r\n");
  host_fixed(argument, sizeof argument, path);
  unit = kSourceUnit;
  opt1 = kMustExist;
  qv.qvboqu(&unit, argument, &opt1, &opt2, &status, sizeof argument);
  CHECK_INT("open the source", status, 0);

  host_path(path, folder, "crlf.qvi");
  host_fixed(argument, sizeof argument, path);
  unit = kProgramUnit;
  opt1 = kReplace;
  qv.qvboex(&unit, argument, &opt1, &opt2, &status, sizeof argument);
  CHECK_INT("open the intermediate file", status, 0);

  qv_int source = kSourceUnit, program = kProgramUnit;
  qv.qvs1p1(&source, &program, &lines, &status);
  CHECK_INT("compile", status, 0);
  CHECK_INT("lines read", lines, 5);

  qv_int mode = kDelete;
  qv.qvbsqu(&source, &mode, &status);
  CHECK_INT("close and delete the source", status, 0);
  CHECK_INT("close and delete the program", close_program(kProgramUnit, kDelete), 0);
}

/* Two runtimes keep the same unit apart, and the handle statuses. */
static void test_runtimes(void) {
  qv_int handles[2], status = -1, process_wide = 0;
  for (int i = 0; i < 2; ++i) {
    qv.qvxrtn(&handles[i], &status);
    CHECK_INT("make a runtime", status, 0);
    qv.qvxrtu(&handles[i], &status);
    CHECK_INT("make it current", status, 0);
    CHECK_INT("open a store in it", open_store(kStoreUnit, i == 0 ? "rt1.qvs" : "rt2.qvs", kReplace, kReadWrite), 0);
    qv_int unit = kStoreUnit, mode = 1;
    qv.qvbkis(&unit, &mode, &status);
    CHECK_INT("attach it", status, 0);
    char name[4];
    host_fixed(name, sizeof name, "N");
    qv.qvbksi(&unit, name, &handles[i], &status, sizeof name);
    CHECK_INT("set N", status, 0);
  }
  qv.qvxrtd(&handles[1], &status);
  CHECK_INT("a current runtime is not deleted", status, 181);
  for (int i = 0; i < 2; ++i) {
    qv.qvxrtu(&handles[i], &status);
    qv_int unit = kStoreUnit, mode = kDelete, value = 0, type = 0;
    char name[4];
    host_fixed(name, sizeof name, "N");
    qv.qvbkli(&unit, name, &value, &type, &status, sizeof name);
    CHECK_INT("read N", status, 0);
    CHECK_INT("N of this runtime", value, handles[i]);
    qv.qvbkss(&unit, &mode, &status);
    CHECK_INT("detach and delete", status, 0);
  }
  qv.qvxrtu(&process_wide, &status);
  CHECK_INT("back to the process-wide runtime", status, 0);
  qv.qvxrtd(&process_wide, &status);
  CHECK_INT("the process-wide runtime stays", status, 182);
  for (int i = 0; i < 2; ++i) {
    qv.qvxrtd(&handles[i], &status);
    CHECK_INT("delete a runtime", status, 0);
  }
  qv.qvxrtu(&handles[0], &status);
  CHECK_INT("a deleted runtime is gone", status, 180);
}

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  folder = argv[1];
  if (host_make_folder(folder) != 0) {
    fprintf(stderr, "cannot create %s\n", folder);
    return 2;
  }
  if (qv_library_load(&qv) != 0) return 1;
#ifdef _WIN32
  /* Fortran hosts call the trailing-underscore or the upper-case names,
   * which are the same routines. */
  CHECK_INT("gfortran's name exported", qv_library_exports("qvbkos_"), 1);
  CHECK_INT("upper-case name exported", qv_library_exports("QVBKOS"), 1);
  CHECK_INT("the same routine", qv_library_same("qvbkos", "qvbkos_") && qv_library_same("qvbkos", "QVBKOS"), 1);
#endif
  test_opening_and_closing();
  test_same_statuses_everywhere();
  test_variables_across_attach();
  test_read_only_store();
  test_store_attached_once();
  test_source_with_crlf();
  test_runtimes();
  return host_result();
}
