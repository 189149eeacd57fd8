// Runtimes through the C interface: the statuses of qvxrtn, qvxrtu and
// qvxrtd for every kind of handle, what each runtime keeps apart, what a
// deleted runtime leaves on disk, and a call on the shared process-wide
// runtime refused while another thread's call runs on it.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "channels/scratch_dir.h"
#include "host_session.h"
#include "qv.h"
#include "store_calls.h"

extern "C" {
void qvxrtn_(qv_int* handle, qv_int* status);
void qvxrtu_(const qv_int* handle, qv_int* status);
void qvxrtd_(const qv_int* handle, qv_int* status);
}

namespace {

using qv::channels::testing::read_file;
using qv::channels::testing::ScratchDir;
using qv::exports::testing::attach;
using qv::exports::testing::detach;
using qv::exports::testing::HostSession;
using qv::exports::testing::open_store;

constexpr qv_int kNoSuchRuntime = 180;
constexpr qv_int kRuntimeCurrent = 181;
constexpr qv_int kProcessRuntime = 182;

// Units of this file alone on the process-wide runtime.
constexpr qv_int kUnit = 9201;

qv_int make_runtime() {
  qv_int handle = -1, status = -1;
  qvxrtn(&handle, &status);
  EXPECT_EQ(status, 0);
  EXPECT_GT(handle, 0);
  return handle;
}

qv_int use(qv_int handle) {
  qv_int status = -1;
  qvxrtu(&handle, &status);
  return status;
}

qv_int remove(qv_int handle) {
  qv_int status = -1;
  qvxrtd(&handle, &status);
  return status;
}

qv_int set(qv_int unit, const char* name, qv_int value) {
  qv_int status = -1;
  qvbksi(&unit, name, &value, &status, std::strlen(name));
  return status;
}

qv_int get(qv_int unit, const char* name, qv_int& value) {
  qv_int type = 0, status = -1;
  qvbkli(&unit, name, &value, &type, &status, std::strlen(name));
  return status;
}

// Runs work on a thread of its own and waits for it.
template <typename Work>
void on_other_thread(Work work) {
  std::thread thread(work);
  thread.join();
}

TEST(Runtimes, HandlesThatNameNoRuntime) {
  const qv_int deleted = make_runtime();
  ASSERT_EQ(remove(deleted), 0);
  struct Case {
    const char* what;
    qv_int handle;
    qv_int use, remove;
  };
  const Case cases[] = {
      {"deleted", deleted, kNoSuchRuntime, kNoSuchRuntime},
      {"never made", 2147483647, kNoSuchRuntime, kNoSuchRuntime},
      {"negative", -1, kNoSuchRuntime, kNoSuchRuntime},
      {"process-wide", 0, 0, kProcessRuntime},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(use(c.handle), c.use) << c.what;
    EXPECT_EQ(remove(c.handle), c.remove) << c.what;
  }
}

TEST(Runtimes, EachHandleIsNewAndTheFortranNamesWork) {
  qv_int first = 0, second = 0, status = -1;
  qvxrtn_(&first, &status);
  ASSERT_EQ(status, 0);
  qvxrtn_(&second, &status);
  ASSERT_EQ(status, 0);
  EXPECT_GT(first, 0);
  EXPECT_GT(second, first);
  qvxrtu_(&second, &status);
  EXPECT_EQ(status, 0);
  qvxrtu_(&second, &status);  // already current here
  EXPECT_EQ(status, 0);
  qvxrtd_(&second, &status);
  EXPECT_EQ(status, kRuntimeCurrent);  // current in the calling thread
  const qv_int process = 0;
  qvxrtu_(&process, &status);
  EXPECT_EQ(status, 0);
  for (qv_int h : {first, second}) {
    qvxrtd_(&h, &status);
    EXPECT_EQ(status, 0);
  }
  EXPECT_EQ(remove(second), kNoSuchRuntime);
}

TEST(Runtimes, CurrentElsewhereIsRefusedUntilReleased) {
  const qv_int handle = make_runtime();
  // A thread takes the runtime and ends without giving it back.
  on_other_thread([&] { EXPECT_EQ(use(handle), 0); });
  // The thread's end released it: it can be taken here.
  ASSERT_EQ(use(handle), 0);
  on_other_thread([&] {
    EXPECT_EQ(use(handle), kRuntimeCurrent);
    EXPECT_EQ(remove(handle), kRuntimeCurrent);
    // The refusal left the thread on the process-wide runtime.
    qv_int limit = 0, status = -1;
    qvxstp(&limit, &status);
    EXPECT_EQ(status, 0);
  });
  ASSERT_EQ(use(0), 0);
  on_other_thread([&] {
    EXPECT_EQ(use(handle), 0);
    EXPECT_EQ(use(0), 0);
    EXPECT_EQ(remove(handle), 0);
  });
  EXPECT_EQ(use(handle), kNoSuchRuntime);
}

TEST(Runtimes, EachRuntimeHasItsOwnUnitsStoresAndRecordLimit) {
  ScratchDir dir;
  const qv_int a = make_runtime();
  const qv_int b = make_runtime();
  // The same unit number names a different store in each runtime.
  for (qv_int h : {a, b}) {
    ASSERT_EQ(use(h), 0);
    ASSERT_EQ(open_store(kUnit, dir.file("store" + std::to_string(h)), 3), 0);
    ASSERT_EQ(attach(kUnit, 1), 0);
    ASSERT_EQ(set(kUnit, "X", h), 0);
  }
  const qv_int limit = -1;
  qv_int status = -1;
  qvxstp(&limit, &status);  // refused: the limit of b stays 0
  EXPECT_EQ(status, 152);
  for (qv_int h : {a, b}) {
    ASSERT_EQ(use(h), 0);
    qv_int x = 0;
    EXPECT_EQ(get(kUnit, "X", x), 0);
    EXPECT_EQ(x, h);
    EXPECT_EQ(detach(kUnit, 1), 0);
  }
  // The process-wide runtime never saw the unit.
  ASSERT_EQ(use(0), 0);
  qv_int x = 0;
  EXPECT_EQ(get(kUnit, "X", x), 84);
  EXPECT_EQ(remove(a), 0);
  EXPECT_EQ(remove(b), 0);
}

// A runtime deleted with a store attached leaves the file exactly as a
// mode-3 detach of the same work leaves it, and its units free nothing
// and close nothing anywhere else.
TEST(Runtimes, DeleteLeavesAttachedStoresAsAModeThreeDetach) {
  ScratchDir dir;
  auto work = [&](const std::string& path) {
    ASSERT_EQ(open_store(kUnit, path, 3), 0);
    ASSERT_EQ(attach(kUnit, 1), 0);
    ASSERT_EQ(set(kUnit, "KEPT", 1), 0);
    ASSERT_EQ(detach(kUnit, 1), 0);
    ASSERT_EQ(open_store(kUnit, path, 1), 0);
    ASSERT_EQ(attach(kUnit, 2), 0);
    ASSERT_EQ(set(kUnit, "PENDING", 2), 0);
  };
  const qv_int handle = make_runtime();
  ASSERT_EQ(use(handle), 0);
  work(dir.file("deleted"));
  ASSERT_EQ(use(0), 0);
  ASSERT_EQ(remove(handle), 0);

  const qv_int other = make_runtime();
  ASSERT_EQ(use(other), 0);
  work(dir.file("detached"));
  EXPECT_EQ(detach(kUnit, 3), 0);
  ASSERT_EQ(use(0), 0);
  ASSERT_EQ(remove(other), 0);

  EXPECT_EQ(read_file(dir.file("deleted")), read_file(dir.file("detached")));
  // The file is closed: it attaches again, here, with what was detached.
  ASSERT_EQ(open_store(kUnit, dir.file("deleted"), 1), 0);
  ASSERT_EQ(attach(kUnit, 2), 0);
  qv_int kept = 0;
  EXPECT_EQ(get(kUnit, "KEPT", kept), 0);
  EXPECT_EQ(kept, 1);
  EXPECT_EQ(detach(kUnit, 3), 0);
}

// A thread that never chose a runtime shares the process-wide one: while a
// call of one such thread runs (here a program that never ends, run in
// slices), a call from another is refused with 183 and writes nothing but
// its status; a thread on a runtime of its own goes on meanwhile.
TEST(Runtimes, ACallOnTheSharedRuntimeFromASecondThreadIsRefused) {
  std::atomic<bool> started{false}, stop{false};
  std::thread running([&] {
    HostSession host(kUnit, "BEGIN\nI = 0\nWHILE (I < 1) DO\n  J = 1\nENDDO\nEND\n");
    const qv_int slice = 100000;
    qv_int status = -1;
    qvxstp(&slice, &status);
    ASSERT_EQ(status, 0);
    qv_int counter = 0;
    std::string command;
    started = true;
    while (!stop) {
      status = host.step(counter, command);
      // The other thread's calls may hold the runtime for a moment.
      if (status != 151 && status != QV_STATUS_RUNTIME_BUSY) break;
    }
    EXPECT_TRUE(status == 151 || status == QV_STATUS_RUNTIME_BUSY) << status;
    const qv_int none = 0;
    do qvxstp(&none, &status);
    while (status == QV_STATUS_RUNTIME_BUSY);
  });

  // Another thread on the process-wide runtime: refused while the run is
  // inside a call, which is nearly all of the time.
  while (!started) std::this_thread::yield();
  const qv_int unknown_unit = kUnit + 100;
  qv_int status = -1, dimension = 66, type = 55;
  for (int i = 0; i < 20000 && status != QV_STATUS_RUNTIME_BUSY; ++i) {
    std::this_thread::sleep_for(std::chrono::microseconds(100));
    qvbkdh(&unknown_unit, "X", &dimension, &type, &status, 1);
  }
  EXPECT_EQ(status, QV_STATUS_RUNTIME_BUSY);
  EXPECT_EQ(dimension, 66);
  EXPECT_EQ(type, 55);
  on_other_thread([&] {
    const qv_int own = make_runtime();
    ASSERT_EQ(use(own), 0);
    qv_int own_status = -1;
    for (int i = 0; i < 100; ++i) {
      qvbkdh(&unknown_unit, "X", &dimension, &type, &own_status, 1);
      EXPECT_EQ(own_status, 84);
    }
    EXPECT_EQ(use(0), 0);
    EXPECT_EQ(remove(own), 0);
  });
  stop = true;
  running.join();
}

}  // namespace
