cmake_minimum_required(VERSION 3.25)

# Fails when a name of LISTED (a list of test names) is no test that ctest
# lists in the build folder BUILD_DIR, with the names it does not find.
# Run as a test: cmake -DCTEST=... -DBUILD_DIR=... -DLISTED=... -P this file.
execute_process(COMMAND ${CTEST} -N WORKING_DIRECTORY ${BUILD_DIR}
  OUTPUT_VARIABLE listing RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "ctest -N failed (${result}):\n${listing}")
endif()
string(REGEX MATCHALL "Test +#[0-9]+: [^\n]+" lines "${listing}")
set(known)
foreach(line ${lines})
  string(REGEX REPLACE "^Test +#[0-9]+: " "" name "${line}")
  string(STRIP "${name}" name)
  list(APPEND known "${name}")
endforeach()
set(missing)
foreach(name ${LISTED})
  if(NOT name IN_LIST known)
    list(APPEND missing "${name}")
  endif()
endforeach()
if(missing)
  list(JOIN missing "\n  " text)
  message(FATAL_ERROR "listed as long, but no such test (renamed or removed?):\n  ${text}")
endif()
list(LENGTH LISTED count)
message(STATUS "all ${count} listed tests exist")
