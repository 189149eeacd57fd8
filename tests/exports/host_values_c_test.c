/* A C host of the extension routines for doubles, complex values, listing
   and status texts (qvxldb, qvxsdb, qvxlcx, qvxscx, qvxvar, qvxmsg), linked
   against libqv.so alone. Each table row is one path: the status it gives
   and the value it leaves. Exits 0 when every row holds. */
#define _POSIX_C_SOURCE 200809L

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "qv.h"
#include "support/scratch_folder.h"

/* The names a Fortran host calls. */
void qvxldb_(const qv_int *unit, const char *name, double *value, qv_int *type, qv_int *status, qv_len name_len);
void qvxmsg_(const char *routine, const qv_int *of_status, char *message, qv_int *status, qv_len routine_len,
             qv_len message_len);

static int failures = 0;

static void expect(int ok, const char *what, const char *name) {
  if (!ok) {
    fprintf(stderr, "failed: %s (%s)\n", what, name);
    ++failures;
  }
}

static const qv_int kUnit = 31, kUnattached = 39;

static void read_double(qv_int unit, const char *name, double *value, qv_int *type, qv_int *status) {
  qvxldb(&unit, name, value, type, status, strlen(name));
}

static void read_complex(qv_int unit, const char *name, double value[2], qv_int *type, qv_int *status) {
  qvxlcx(&unit, name, value, type, status, strlen(name));
}

static qv_int set_double(qv_int unit, const char *name, double value) {
  qv_int status = -1;
  qvxsdb(&unit, name, &value, &status, strlen(name));
  return status;
}

static qv_int set_complex(qv_int unit, const char *name, double re, double im) {
  const double value[2] = {re, im};
  qv_int status = -1;
  qvxscx(&unit, name, value, &status, strlen(name));
  return status;
}

/* The store every table reads and changes. */
static void fill_store(void) {
  const qv_int unit = kUnit, integer = 3, real = 4, dbl = 6, cx = 7, character = 8;
  qv_int status = -1, seven = 7, one = 1;
  qv_real two_and_a_half = 2.5f;
  qvbksi(&unit, "I", &seven, &status, 1);
  expect(status == 0, "qvbksi I", "I");
  qvbksr(&unit, "R", &two_and_a_half, &status, 1);
  expect(status == 0, "qvbksr R", "R");
  expect(set_double(unit, "D", 0.1) == 0, "qvxsdb creates D", "D");
  expect(set_complex(unit, "Z", 1.5, -2) == 0, "qvxscx creates Z", "Z");
  qvbksc(&unit, "T", "text", &status, 1, 4);
  expect(status == 0, "qvbksc T", "T");
  qvbkdm(&unit, "AI(2)", &integer, &status, 5);
  qvbkdm(&unit, "AR(2)", &real, &status, 5);
  qvbkdm(&unit, "AD(3)", &dbl, &status, 5);
  qvbkdm(&unit, "AZ(2)", &cx, &status, 5);
  qvbkdm(&unit, "AT(2)", &character, &status, 5);
  expect(status == 0, "qvbkdm", "AT");
  qvbksi(&unit, "AI(1)", &one, &status, 5);
  expect(set_double(unit, "AD(1)", 0.1) == 0, "qvxsdb AD(1)", "AD(1)");
  expect(set_complex(unit, "AZ(1)", 3, 4) == 0, "qvxscx AZ(1)", "AZ(1)");
}

/* Reading: the same row through qvxldb and qvxlcx. */
static void reading(void) {
  struct {
    const char *name;
    qv_int status, type;
    double value, re, im;
  } const rows[] = {
      {"I", 0, 3, 7, 7, 0},
      {"R", 0, 4, 2.5, 2.5, 0},
      {"D", 0, 6, 0.1, 0.1, 0},            /* exact: the double set */
      {"Z", 0, 7, 1.5, 1.5, -2},           /* qvxldb gives the real part */
      {"AI(1)", 0, 3, 1, 1, 0},
      {"AD(1)", 0, 6, 0.1, 0.1, 0},
      {"AZ(1)", 0, 7, 3, 3, 4},
      {"AD(2)", 9, 0, 0, 0, 0},            /* never assigned */
      {"AR(1)", 9, 0, 0, 0, 0},
      {"AD(4)", 7, 0, 0, 0, 0},            /* beyond the dimension */
      {"AD(0)", 7, 0, 0, 0, 0},
      {"AD", 5, 0, 0, 0, 0},               /* an array without an index */
      {"I(1)", 8, 0, 0, 0, 0},             /* an index to a scalar */
      {"T", 68, 0, 0, 0, 0},               /* character */
      {"AT(1)", 68, 0, 0, 0, 0},
      {"NOPE", 1, 0, 0, 0, 0},
      {"1X", 65, -1, 0, 0, 0},              /* type untouched */
      {"AD(99999999999)", 13, 0, 0, 0, 0}, /* an index no integer holds */
  };
  size_t i;
  for (i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    double value = -1, pair[2] = {-1, -1};
    qv_int type = -1, status = -1;
    read_double(kUnit, rows[i].name, &value, &type, &status);
    expect(status == rows[i].status, "qvxldb status", rows[i].name);
    expect(value == rows[i].value, "qvxldb value", rows[i].name);
    expect(type == rows[i].type, "qvxldb type", rows[i].name);
    type = -1;
    read_complex(kUnit, rows[i].name, pair, &type, &status);
    expect(status == rows[i].status, "qvxlcx status", rows[i].name);
    expect(pair[0] == rows[i].re && pair[1] == rows[i].im, "qvxlcx value", rows[i].name);
    expect(type == rows[i].type, "qvxlcx type", rows[i].name);
  }
  {
    /* A unit that is not attached leaves the value and type alone. */
    double value = -1, pair[2] = {-1, -1};
    qv_int type = -1, status = -1;
    read_double(kUnattached, "D", &value, &type, &status);
    expect(status == 84 && value == -1 && type == -1, "qvxldb 84", "D");
    read_complex(kUnattached, "D", pair, &type, &status);
    expect(status == 84 && pair[0] == -1 && pair[1] == -1 && type == -1, "qvxlcx 84", "D");
  }
  {
    /* The Fortran alias, a name buffer with blanks after the name. */
    const qv_int unit = kUnit;
    double value = -1;
    qv_int type = -1, status = -1;
    qvxldb_(&unit, "D           ", &value, &type, &status, 12);
    expect(status == 0 && value == 0.1 && type == 6, "qvxldb_ on a padded name", "D");
  }
}

/* Setting from a double, then what a read gives back. */
static void setting_doubles(void) {
  struct {
    const char *name;
    double value;
    qv_int status, type; /* type and value read back with qvxldb after the set */
    double read;
  } const rows[] = {
      {"DN", 0.1, 0, 6, 0.1},      /* a new name becomes a double scalar */
      {"DN", 1e300, 0, 6, 1e300},  /* a double takes any double */
      {"AD(3)", 0.1, 0, 6, 0.1},
      {"I", 7.9, 0, 3, 7},         /* truncated */
      {"I", 3e9, 18, 3, 7},        /* beyond the integer limits: unchanged */
      {"R", 1e39, 18, 4, 2.5},
      {"R", 0.1, 0, 4, (double)0.1f},
      {"AI(2)", -2.5, 0, 3, -2},
      {"Z", 1, 17, 7, 1.5},        /* a double to a complex */
      {"AZ(2)", 1, 17, 0, 0},
      {"AD(4)", 1, 49, 0, 0},
      {"NOARRAY(1)", 1, 49, 0, 0},
      {"AD", 1, 42, 0, 0},
      {"T", 1, 43, 0, 0},
      {"I(1)", 1, 44, 0, 0},
      {"AT(1)", 1, 45, 0, 0},
      {"1X", 1, 65, 0, 0},
  };
  size_t i;
  for (i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    double value = -1;
    qv_int type = -1, status = -1;
    expect(set_double(kUnit, rows[i].name, rows[i].value) == rows[i].status, "qvxsdb status", rows[i].name);
    if (rows[i].type == 0) continue;
    read_double(kUnit, rows[i].name, &value, &type, &status);
    expect(status == 0 && type == rows[i].type && value == rows[i].read, "qvxsdb read back", rows[i].name);
  }
  expect(set_double(kUnattached, "D", 1) == 84, "qvxsdb 84", "D");
}

/* Setting from a complex of two doubles, then what qvxlcx gives back. */
static void setting_complex(void) {
  struct {
    const char *name;
    double re, im;
    qv_int status, type;
    double read_re, read_im;
  } const rows[] = {
      {"ZN", 0.1, 0.2, 0, 7, (double)0.1f, (double)0.2f}, /* a new complex scalar, parts rounded to reals */
      {"AZ(2)", 1, 2, 0, 7, 1, 2},
      {"Z", 1e39, 0, 18, 7, 1.5, -2},                      /* a part beyond the real range */
      {"Z", 0, -1e39, 18, 7, 1.5, -2},
      {"I", 3.7, 0, 0, 3, 3, 0},                            /* the real part, truncated */
      {"I", 1, 3e9, 18, 3, 3, 0},                           /* both parts must fit an integer */
      {"R", 2.5, 1, 0, 4, 2.5, 0},
      {"D", 1, 0, 17, 6, 0.1, 0},                           /* a complex to a double */
      {"AZ(3)", 1, 1, 49, 0, 0, 0},
      {"AT(1)", 1, 1, 45, 0, 0, 0},
      {"1X", 1, 1, 65, 0, 0, 0},
  };
  size_t i;
  for (i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    double pair[2] = {-1, -1};
    qv_int type = -1, status = -1;
    expect(set_complex(kUnit, rows[i].name, rows[i].re, rows[i].im) == rows[i].status, "qvxscx status",
           rows[i].name);
    if (rows[i].type == 0) continue;
    read_complex(kUnit, rows[i].name, pair, &type, &status);
    expect(status == 0 && type == rows[i].type && pair[0] == rows[i].read_re && pair[1] == rows[i].read_im,
           "qvxscx read back", rows[i].name);
  }
  /* The store comes first, the parts' range second. */
  expect(set_complex(kUnattached, "Z", 1e39, 0) == 84, "qvxscx 84 before 18", "Z");
}

/* Listing: every variable in order, then 172. */
static void listing(void) {
  static const struct {
    const char *name;
    qv_int dimension, type;
  } expected[] = {
      {"I", 0, 3},  {"R", 0, 4},  {"D", 0, 6},  {"Z", 0, 7},  {"T", 0, 8},  {"AI", 2, 3}, {"AR", 2, 4},
      {"AD", 3, 6}, {"AZ", 2, 7}, {"AT", 2, 8}, {"DN", 0, 6}, {"ZN", 0, 7},
  };
  const qv_int unit = kUnit, unattached = kUnattached;
  const qv_int count = (qv_int)(sizeof expected / sizeof expected[0]);
  qv_int position, dimension, type, status;
  char name[16], short_name[2];
  for (position = 1; position <= count; ++position) {
    char padded[16];
    const char *want = expected[position - 1].name;
    memset(padded, ' ', sizeof padded);
    memcpy(padded, want, strlen(want));
    qvxvar(&unit, &position, name, &dimension, &type, &status, sizeof name);
    expect(status == 0, "qvxvar status", want);
    expect(memcmp(name, padded, sizeof name) == 0, "qvxvar name, blank-padded", want);
    expect(dimension == expected[position - 1].dimension && type == expected[position - 1].type,
           "qvxvar dimension and type", want);
  }
  {
    const qv_int beyond[] = {count + 1, 0, -5};
    size_t i;
    for (i = 0; i < sizeof beyond / sizeof beyond[0]; ++i) {
      dimension = type = -1;
      memset(name, 'x', sizeof name);
      qvxvar(&unit, &beyond[i], name, &dimension, &type, &status, sizeof name);
      expect(status == 172 && dimension == 0 && type == 0, "qvxvar 172", "beyond");
      expect(memcmp(name, "                ", sizeof name) == 0, "qvxvar 172 leaves the name blank", "beyond");
    }
  }
  position = 6;
  qvxvar(&unit, &position, short_name, &dimension, &type, &status, sizeof short_name);
  expect(status == 0 && memcmp(short_name, "AI", 2) == 0, "qvxvar cuts the name to its buffer", "AI");
  dimension = type = -1;
  memset(name, 'x', sizeof name);
  qvxvar(&unattached, &position, name, &dimension, &type, &status, sizeof name);
  expect(status == 84 && dimension == -1 && type == -1 && name[0] == 'x', "qvxvar 84 sets nothing", "AI");
}

/* The words for statuses. */
static void messages(void) {
  struct {
    const char *routine;
    qv_int of_status, status;
    const char *message; /* its beginning; NULL for a blank buffer */
  } const rows[] = {
      {"qvbksi", 42, 0, "a number cannot be assigned to an array"},
      {"QVBKSI_   ", 42, 0, "a number cannot be assigned to an array"}, /* case, alias, blanks */
      {"qvbkis", 80, 0, "four stores are already attached"},
      {"qvxldb", 68, 0, "the variable is of character type"},
      {"qvxsdb", 17, 0, "a double cannot be converted to complex"},
      {"qvxscx", 18, 0, "the value lies outside the range"},
      {"qvxvar", 172, 0, "the store holds no variable at that position"},
      {"qvxmsg", 170, 0, "no routine of the library has that name"},
      {"qva2pk", 151, 0, "the record limit was reached"},
      {"qvbkos", 0, 0, "success"},
      {"qvbkis", 1234, 171, NULL},
      {"qvbkss", 1, 171, NULL},
      {"nosuch", 1, 170, NULL},
      {"", 0, 170, NULL},
  };
  size_t i;
  for (i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
    char message[QV_MESSAGE_LENGTH];
    qv_int status = -1;
    size_t n = rows[i].message ? strlen(rows[i].message) : 0, k;
    int blank_after = 1;
    memset(message, '\1', sizeof message);
    qvxmsg(rows[i].routine, &rows[i].of_status, message, &status, strlen(rows[i].routine), sizeof message);
    expect(status == rows[i].status, "qvxmsg status", rows[i].routine);
    expect(n == 0 || memcmp(message, rows[i].message, n) == 0, "qvxmsg message", rows[i].routine);
    for (k = rows[i].message ? strlen(rows[i].message) : 0; k < sizeof message; ++k)
      if (message[k] == '\1') blank_after = 0;
    expect(blank_after, "qvxmsg fills the whole buffer", rows[i].routine);
  }
  {
    /* A failed open gives the system's words, in the library's lower case;
     * a short buffer is cut. */
    char message[QV_MESSAGE_LENGTH], cut[8];
    const qv_int no_such_file = 2, array_name = 42;
    qv_int status = -1;
    qvxmsg_("qvboqu", &no_such_file, message, &status, 6, sizeof message);
    expect(status == 0 && memcmp(message, "no such file or directory ", 26) == 0, "qvxmsg system words", "qvboqu");
    qvxmsg("qvbksi", &array_name, cut, &status, 6, sizeof cut);
    expect(status == 0 && memcmp(cut, "a number", sizeof cut) == 0, "qvxmsg cuts to the buffer", "qvbksi");
  }
}

/* Every message fits QV_MESSAGE_LENGTH characters. */
static void messages_fit(void) {
  static const char *const routines[] = {"qvbkos", "qvboex", "qvboqu", "qvbsex", "qvbsqu", "qvbkis", "qvbkss",
                                         "qvbkdh", "qvbkdm", "qvbklc", "qvbkli", "qvbklr", "qvbksc", "qvbksi",
                                         "qvbksr", "qvs1p1", "qva2pk", "qvxstp", "qvxldb", "qvxsdb", "qvxlcx",
                                         "qvxscx", "qvxvar", "qvxmsg"};
  size_t r;
  qv_int s;
  for (r = 0; r < sizeof routines / sizeof routines[0]; ++r) {
    for (s = 0; s < 400; ++s) {
      char message[QV_MESSAGE_LENGTH + 8];
      qv_int status = -1;
      qvxmsg(routines[r], &s, message, &status, strlen(routines[r]), sizeof message);
      expect(status == 0 || status == 171, "qvxmsg knows every routine", routines[r]);
      expect(memcmp(message + QV_MESSAGE_LENGTH, "        ", 8) == 0, "message within QV_MESSAGE_LENGTH",
             routines[r]);
    }
  }
}

int main(void) {
  char dir[200], path[256];
  const qv_int unit = kUnit, replace = 3, read_write = 0, attach_new = 1, discard = 2;
  qv_int status = -1;
  if (qv_scratch_folder(dir, sizeof dir, "qv-values-c") == NULL) return 2;
  snprintf(path, sizeof path, "%s/store", dir);
  qvbkos(&unit, path, &replace, &read_write, &status, strlen(path));
  qvbkis(&unit, &attach_new, &status);
  if (status != 0) return 2;

  fill_store();
  reading();
  setting_doubles();
  setting_complex();
  listing();
  messages();
  messages_fit();

  qvbkss(&unit, &discard, &status);
  qv_remove_scratch_folder(dir);
  if (failures != 0) fprintf(stderr, "%d failures\n", failures);
  return failures == 0 ? 0 : 1;
}
