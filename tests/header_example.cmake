# Turns the usage example in a header's leading comment into a program that runs it, so that the example
# has to compile:  cmake -DHEADER=path -DINCLUDE=dir/name.h -DNAMESPACE=ns -DOUTPUT=file.cpp -P this
# The example is every line of the leading `//` comment indented by three spaces after the slashes.

file(READ "${HEADER}" text)
# CMake lists are ;-separated: keep the code's semicolons out of the way while splitting into lines.
string(REPLACE ";" "@SEMICOLON@" text "${text}")
string(REPLACE "\n" ";" lines "${text}")
set(body "")
foreach(line IN LISTS lines)
  if(NOT line MATCHES "^//")
    break()
  endif()
  if(line MATCHES "^//   (.*)$")
    string(APPEND body "  ${CMAKE_MATCH_1}\n")
  endif()
endforeach()
if(body STREQUAL "")
  message(FATAL_ERROR "${HEADER}: no usage example (lines `//   code`) in its leading comment")
endif()
string(REPLACE "@SEMICOLON@" ";" body "${body}")

file(WRITE "${OUTPUT}" "// Generated from ${INCLUDE} by tests/header_example.cmake.
#include \"${INCLUDE}\"

namespace ${NAMESPACE} {
void header_example() {
${body}}
}  // namespace ${NAMESPACE}

int main() { ${NAMESPACE}::header_example(); }
")
