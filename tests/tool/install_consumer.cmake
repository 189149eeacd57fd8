# Installs the build into a fresh prefix and builds a small consumer against
# it, once through find_package and once through pkg-config, and runs both.
#   cmake -DBUILD_DIR=... -DWORK_DIR=... -DCONSUMER_DIR=... -DCXX=... [-DSANITIZE=ON] -P install_consumer.cmake
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
# A library built with the sanitizers needs consumers built with them too.
set(consumer_flags "")
if(SANITIZE)
  set(consumer_flags -fsanitize=address,undefined)
endif()

function(step)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${ARGN}\n${out}\n${err}")
  endif()
  set(step_output "${out}" PARENT_SCOPE)
endfunction()

function(expect_consumer_output text)
  if(NOT text MATCHES "ANSWER = 42\nfour stores are already attached\n")
    message(FATAL_ERROR "unexpected consumer output:\n${text}")
  endif()
endfunction()

step(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
foreach(f lib/libqv.so lib/libqv.so.1 include/qv.h include/qv.hpp include/qv.f90 bin/qv lib/pkgconfig/qv.pc lib/cmake/qv/qvConfig.cmake
        share/man/man1/qv.1 share/bash-completion/completions/qv share/zsh/site-functions/_qv
        share/fish/vendor_completions.d/qv.fish share/doc/qv/LICENSE)
  if(NOT EXISTS ${prefix}/${f})
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()
step(${prefix}/bin/qv --version)

# find_package: CMake records the library's folder in the consumer itself.
step(${CMAKE_COMMAND} -S ${CONSUMER_DIR} -B ${WORK_DIR}/cmake-build -DCMAKE_PREFIX_PATH=${prefix}
     "-DCMAKE_CXX_FLAGS=${consumer_flags}")
step(${CMAKE_COMMAND} --build ${WORK_DIR}/cmake-build)
step(${WORK_DIR}/cmake-build/consumer ${WORK_DIR})
expect_consumer_output("${step_output}")

# pkg-config
set(ENV{PKG_CONFIG_PATH} ${prefix}/lib/pkgconfig)
step(pkg-config --cflags --libs qv)
separate_arguments(flags UNIX_COMMAND "${step_output}")
# The run-time path as docs/host-interface.md gives it: the libdir of qv.pc.
step(pkg-config --variable=libdir qv)
string(STRIP "${step_output}" libdir)
# A clean path, the one the library lies in: the recipe writes it into hosts.
if(NOT libdir STREQUAL "${prefix}/lib")
  message(FATAL_ERROR "qv.pc's libdir is ${libdir}, not ${prefix}/lib")
endif()
step(${CXX} -std=c++20 ${consumer_flags} ${CONSUMER_DIR}/consumer.cpp ${flags} -Wl,-rpath,${libdir} -o ${WORK_DIR}/pc-consumer)
step(${WORK_DIR}/pc-consumer ${WORK_DIR})
expect_consumer_output("${step_output}")
